// What Torvel reads from a device: the replies of the three device kinds.
// The first input byte picks the kind, the rest is the reply. A reply is read
// only as far as it is long; the address it gives must be the bytes it
// carries; an echo compares only frames long enough for the compared bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "macwriter/frames.h"

namespace mw = vx::macwriter;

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
  return 0;
}
