// A compiled help file put under the program folder (Help/Help.chm): the
// first input byte picks what the rest is.
//  - Even: a whole help file, opened by the reader (ChmFile) and as the help
//    window opens it (OpenChmArchive: default page, title), every file it
//    lists read twice, in the directory's order and backwards, and its text
//    decoded as a page. Nothing is raised; a listed file reads the same
//    whatever was read before it (the decoder's place and its kept frames
//    change nothing).
//  - Odd: an LZX stream of the compressed section. The next byte picks the
//    window (2^15 to 2^21), the two after it the length of the last frame;
//    then frames follow, each a 16-bit length and its bytes, decoded in
//    order with a reset every two. A refused frame ends the stream.
//
// The seeds are help files made by Free Pascal's chmcmd and by hand, their
// directories rewritten into chunks of 512 bytes and cut to the runs' input
// size (fuzz/support/help_seeds.py), and LZX streams taken from them.
#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/help.h"
#include "platform/ui/help_chm.h"

using namespace vx::ui;

namespace {

constexpr int kMaxNames = 24;

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "help_file: %s\n", what);
  std::abort();
}

std::unique_ptr<QIODevice> Device(const QByteArray& bytes) {
  auto buffer = std::make_unique<QBuffer>();
  buffer->setData(bytes);
  buffer->open(QIODevice::ReadOnly);
  return buffer;
}

void HelpFile(const QByteArray& bytes) {
  const std::unique_ptr<ChmFile> chm = ChmFile::Open(Device(bytes));
  if (!chm) {
    if (OpenChmArchive(Device(bytes))) Fault("the archive opened a file the reader refused");
    return;
  }
  const QStringList& names = chm->Names();
  const int n = static_cast<int>(std::min<qsizetype>(names.size(), kMaxNames));
  std::vector<std::optional<QByteArray>> first(n);
  for (int i = 0; i < n; ++i) {
    if (!chm->Holds(names[i])) Fault("a listed name is not held");
    first[i] = chm->Read(names[i]);
    if (first[i] && static_cast<std::uint64_t>(first[i]->size()) > ChmFile::kMaxRead) Fault("a read past the limit");
  }
  for (int i = n - 1; i >= 0; --i)
    if (chm->Read(names[i]) != first[i]) Fault("a file read differently the second time");

  const std::unique_ptr<HelpArchive> archive = OpenChmArchive(Device(bytes));
  if (!archive) Fault("the archive refused a file the reader opened");
  (void)archive->DefaultPage();
  (void)archive->Title();
  for (int i = 0; i < n && i < 4; ++i)
    if (first[i]) (void)DecodeHelpText(*first[i]);
}

void LzxStream(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return;
  LzxDecoder decoder(15 + data[0] % 7);
  const std::size_t last = 1 + (data[1] | (data[2] << 8)) % LzxDecoder::kFrameSize;
  data += 3;
  size -= 3;
  std::vector<std::uint8_t> out(LzxDecoder::kFrameSize);
  for (int frame = 0; size >= 2; ++frame) {
    std::size_t length = data[0] | (data[1] << 8);
    data += 2;
    size -= 2;
    length = std::min(length, size);
    const bool isLast = length == size;
    if (frame % 2 == 0) decoder.Reset();
    if (!decoder.DecodeFrame(data, length, out.data(), isLast ? last : out.size())) return;
    data += length;
    size -= length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  try {
    if (data[0] & 1) {
      LzxStream(data + 1, size - 1);
    } else {
      HelpFile(QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1)));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "help_file: raised %s\n", e.what());
    std::abort();
  }
  return 0;
}
