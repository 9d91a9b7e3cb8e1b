#pragma once
// Writing a panel image onto a Touch Memory key, through the 1-Wire adapter
// or through the USB reader. Both return 2 when every page was written and
// the panel marked written, 0 otherwise (nothing marked). The window shows
// what happens through KeyWriteView.
#include <cstdint>
#include <functional>
#include <string>

#include "keys/key_image.h"
#include "keys/reader_frames.h"
#include "platform/onewire/one_wire.h"

namespace vx::keys {

struct KeyWriteJob {
  std::string identifier;  // the key's identifier text; its last digit gives the capacity
  Bytes image;             // the panel image
  int exportSize = 0;      // the image length the window set for the panel type
  int panelType = 0;
  std::int32_t panelCode = 0;
};

// What the writer shows and records. Any member may be empty.
struct KeyWriteView {
  std::function<void()> capacityRefused;  // the key is too small
  std::function<void()> writing;          // "Запись данных..."
  std::function<void(int value, int maximum)> progress;
  std::function<void()> failed;     // "Ошибка записи в ключ!", then the prompt
  std::function<void()> succeeded;  // "Запись параметров прошла успешно!"
  // Marks the panel written when it has not changed since its image was
  // built, or tells that it must be programmed again; true when that is
  // done. A failure (false or an error) counts as a failed write.
  std::function<bool(std::int32_t panelCode)> markWritten;
};

// How many times one page is sent to the USB reader before the write fails.
inline constexpr int kUsbPageAttempts = 12;

// The key on the 1-Wire session (found and selected) takes the image.
int WriteKeyTouchMemory(onewire::Adapter& adapter, std::int32_t session, const KeyWriteJob& job,
                        const KeyWriteView& view);

// The USB reader writes the key: WriteStart, every page (each up to
// kUsbPageAttempts times), WriteEnd. `send` sends one command and tells
// whether the reader accepted it.
using UsbSend = std::function<bool(UsbCommand command, std::uint8_t page, const Bytes& pages)>;
int WriteKeyUsbReader(const UsbSend& send, const KeyWriteJob& job, const KeyWriteView& view);

}  // namespace vx::keys
