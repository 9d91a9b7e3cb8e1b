#include "keys/key_writer.h"

#include <exception>

namespace vx::keys {

namespace {

template <class F, class... A>
void Call(const F& f, A&&... args) {
  if (f) f(std::forward<A>(args)...);
}

bool CapacityFits(const KeyWriteJob& job, const KeyWriteView& view) {
  if (KeyCapacity(job.identifier) < job.exportSize || KeyCapacity(job.identifier) == 0) {
    Call(view.capacityRefused);
    return false;
  }
  Call(view.writing);
  return true;
}

int Finish(const KeyWriteJob& job, const KeyWriteView& view) {
  bool marked = false;
  try {
    marked = view.markWritten ? view.markWritten(job.panelCode) : true;
  } catch (const std::exception&) {
    marked = false;
  }
  if (!marked) {
    Call(view.failed);
    return 0;
  }
  Call(view.succeeded);
  return 2;
}

}  // namespace

int WriteKeyTouchMemory(onewire::Adapter& adapter, std::int32_t session, const KeyWriteJob& job,
                        const KeyWriteView& view) {
  if (!CapacityFits(job, view)) return 0;
  const bool small = job.panelType < 8;
  const int maximum = small || job.exportSize == 0 ? 3 : job.exportSize / 24 + 2;
  Call(view.progress, 0, maximum);
  const std::vector<KeyPacket> packets = TouchMemoryPackets(job.image, job.exportSize, job.panelType);
  if (packets.empty()) {
    // An image that does not fill its length (or a small panel's packet
    // that does not fit a page) is not written.
    Call(view.failed);
    return 0;
  }
  int value = 0;
  for (const KeyPacket& packet : packets) {
    const int size = static_cast<int>(packet.data.size());
    if (adapter.WritePacket(session, packet.page, packet.data.data(), size) != size) {
      if (!small) Call(view.failed);
      return 0;
    }
    Call(view.progress, ++value, maximum);
  }
  if (!small) adapter.EndSession(session);
  const int result = Finish(job, view);
  if (result == 2) Call(view.progress, maximum, maximum);
  return result;
}

int WriteKeyUsbReader(const UsbSend& send, const KeyWriteJob& job, const KeyWriteView& view) {
  if (!CapacityFits(job, view)) return 0;
  const Bytes pages = UsbPageBuffer(job.image, job.exportSize, job.panelType);
  if (pages.empty()) {
    Call(view.failed);
    return 0;
  }
  const int pageCount = static_cast<int>(pages.size() / 32);
  send(UsbCommand::WriteStart, 0, pages);
  const int maximum = pageCount + 4;
  Call(view.progress, 0, maximum);
  int value = 0;
  for (int p = 0; p < pageCount; ++p) {
    int tries = 0;
    while (!send(UsbCommand::WritePage, static_cast<std::uint8_t>(p), pages)) {
      if (++tries >= kUsbPageAttempts) {
        Call(view.failed);
        send(UsbCommand::WriteEnd, 0, pages);
        return 0;
      }
    }
    Call(view.progress, ++value, maximum);
  }
  send(UsbCommand::WriteEnd, 0, pages);
  const int result = Finish(job, view);
  if (result == 2) Call(view.progress, maximum, maximum);
  return result;
}

}  // namespace vx::keys
