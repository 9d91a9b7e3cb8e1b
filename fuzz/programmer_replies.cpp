// What the program reads from the USB programmer: identify replies, status
// replies and block replies. The first input byte picks where a signature
// is looked for (block byte 0 when a file is read, 1 when a written file is
// verified, nowhere for a written image without one) and how the rest is
// cut into replies. A reply is read only as far as it
// is long; a block reply gives its 16 bytes only when it is whole and
// checked; a signature found is always a row of the table.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>

#include "model/panel_image_size.h"
#include "programmer/programmer_frame.h"

namespace pg = vx::programmer;

namespace {

void Fail(const char* what) {
  std::fprintf(stderr, "programmer replies: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::optional<std::size_t> signatureAt =
      data[0] % 3 == 2 ? std::nullopt : std::optional<std::size_t>(data[0] % 3);
  std::span<const std::uint8_t> rest(data + 1, size - 1);
  // The whole input as one identify reply.
  const bool identity = pg::IsProgrammerIdentity(rest);
  if (identity && rest.size() < pg::kIdentityMinLength) Fail("an identity shorter than the rule reads");
  // Then as the replies of an exchange, each as long as its first byte says
  // (the programmer's own length), at most 19.
  while (!rest.empty()) {
    std::size_t length = rest[0] % 20;
    if (length == 0) length = 1;
    if (length > rest.size()) length = rest.size();
    const auto reply = rest.first(length);
    const bool checked = pg::ReplyCheckPasses(reply);
    const pg::ReadReply read = pg::ParseReadReply(reply, signatureAt);
    if (read.checked && (!checked || reply.size() != pg::kReadReplyLength)) Fail("an unchecked block reply taken");
    if (!read.block.empty()) {
      if (read.block.size() != pg::kBlockSize || read.endOfFile) Fail("a block that is not 16 bytes of data");
      if (read.block.data() != reply.data() + 2) Fail("a block not taken from bytes 2 to 17");
    }
    if ((read.signature || read.emptySignature) && !signatureAt) Fail("a signature judged where none is looked for");
    if (read.signature) {
      if (pg::FindSignature(read.block[*signatureAt], read.block[*signatureAt + 1]) != read.signature)
        Fail("a foreign signature");
      if (!vx::model::PanelImageSize(read.signature->panelType, vx::model::ImageUse::ProgrammerFile))
        Fail("a signature of a type without a size");
    }
    rest = rest.subspan(length);
  }
  return 0;
}
