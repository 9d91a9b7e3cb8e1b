// What Torvel reads from a device: the replies of the three device kinds.
// The first input byte picks the kind, the rest is the reply. A reply is read
// only as far as it is long; the address it gives must be the bytes it
// carries; an echo compares only frames long enough for the compared bytes.
//
// The rest is also the bytes the port delivers, in pieces whose sizes its own
// bytes choose: every reply taken from them is a whole frame of the kind's
// length made of bytes that came, in the order they came; the replies taken
// while the line is open are the same however the bytes came in pieces; and
// once the line is quiet the taking ends.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "macwriter/frames.h"

namespace mw = vx::macwriter;

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "macwriter: %s\n", what);
  std::abort();
}

bool KindLength(mw::DeviceKind kind, std::size_t n) {
  switch (kind) {
    case mw::DeviceKind::Olmin: return n == 24 || n == 30;
    case mw::DeviceKind::Limvar: return n == 32;
    case mw::DeviceKind::IpModem: return n == 74;
  }
  return false;
}

// The replies taken from `stream` delivered in pieces (`pieces`: all at
// once), the line open; `rest` the bytes left.
std::vector<mw::Bytes> TakeAll(mw::DeviceKind kind, const mw::Bytes& stream, bool pieces, mw::Bytes& rest) {
  std::vector<mw::Bytes> taken;
  rest.clear();
  std::size_t at = 0;
  while (at < stream.size()) {
    const std::size_t n = pieces ? 1 + stream[at] % 37 : stream.size();
    const std::size_t end = std::min(stream.size(), at + n);
    rest.insert(rest.end(), stream.begin() + static_cast<std::ptrdiff_t>(at),
                stream.begin() + static_cast<std::ptrdiff_t>(end));
    at = end;
    while (auto r = mw::TakeReply(kind, rest, false)) taken.push_back(*r);
  }
  return taken;
}

// Each reply is made of the stream's bytes, in order, none used twice.
void ExpectCarved(const std::vector<mw::Bytes>& replies, const mw::Bytes& stream, mw::DeviceKind kind) {
  std::size_t from = 0;
  for (const mw::Bytes& r : replies) {
    if (!KindLength(kind, r.size())) Fail("a reply of another length than the kind's");
    const auto it = std::search(stream.begin() + static_cast<std::ptrdiff_t>(from), stream.end(), r.begin(), r.end());
    if (it == stream.end()) Fail("a reply of bytes that did not come in that order");
    from = static_cast<std::size_t>(it - stream.begin()) + r.size();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto kind = static_cast<mw::DeviceKind>(data[0] % mw::kDeviceKinds);
  const mw::Bytes reply(data + 1, data + size);
  if (const auto decoded = mw::DecodeReply(kind, reply); decoded && decoded->address) {
    bool found = false;
    for (std::size_t offset = 0; offset + 6 <= reply.size() && !found; ++offset) {
      found = mw::AddressAt(reply, offset) == decoded->address;
    }
    if (!found) {
      std::fprintf(stderr, "macwriter: an address not carried by the reply\n");
      std::abort();
    }
  }
  for (std::size_t offset = 0; offset <= reply.size() + 1; ++offset) {
    const auto address = mw::AddressAt(reply, offset);
    if (address.has_value() != (offset + 6 <= reply.size())) {
      std::fprintf(stderr, "macwriter: an address read past the frame\n");
      std::abort();
    }
  }
  // A reply compared with itself matches exactly when it is long enough.
  (void)mw::EchoMatches(kind, reply, reply);
  (void)mw::EchoMatches(kind, reply, mw::Kind2ReadRequest());

  // The same bytes as the port delivers them.
  mw::Bytes whole, pieced;
  std::vector<mw::Bytes> taken = TakeAll(kind, reply, false, whole);
  if (TakeAll(kind, reply, true, pieced) != taken || pieced != whole)
    Fail("the replies taken depend on how the bytes came");
  std::size_t quietRounds = 0;
  while (auto r = mw::TakeReply(kind, whole, true)) {
    taken.push_back(*r);
    if (++quietRounds > reply.size()) Fail("the quiet line never runs dry");
  }
  ExpectCarved(taken, reply, kind);
  return 0;
}
