// The OWFS backend: libowcapi's OW_init/OW_get/OW_put/OW_finish. OWFS keeps
// one bus open per process, so the adapter opens it at the first session of
// a port and reopens it only when a session asks for another port.
#include "platform/onewire/one_wire.h"

#ifdef VX_HAVE_OWFS
#include <owcapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/serial/port_map.h"
#endif

namespace vx::onewire {

#ifdef VX_HAVE_OWFS

namespace {

// Reads the first 16 characters as eight hex pairs, high digit first, in either case. For example,
// "3F" gives 63. Shorter text or any other character fails, and characters after the sixteenth are
// ignored.
bool ParseHexRom(const std::string& text, Rom& rom) {
  if (text.size() < 16) return false;
  for (int i = 0; i < 8; ++i) {
    unsigned value = 0;
    for (int d = 0; d < 2; ++d) {
      const char c = text[static_cast<std::size_t>(i * 2 + d)];
      unsigned digit = 0;
      if (c >= '0' && c <= '9')
        digit = static_cast<unsigned>(c - '0');
      else if (c >= 'A' && c <= 'F')
        digit = static_cast<unsigned>(c - 'A' + 10);
      else if (c >= 'a' && c <= 'f')
        digit = static_cast<unsigned>(c - 'a' + 10);
      else
        return false;
      value = value * 16 + digit;
    }
    rom[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value);
  }
  return true;
}

std::optional<std::string> Get(const std::string& path) {
  char* buffer = nullptr;
  size_t length = 0;
  // The buffer is freed on both paths. On success a null buffer yields an empty string rather than
  // nullopt.
  if (OW_get(path.c_str(), &buffer, &length) < 0) {
    std::free(buffer);
    return std::nullopt;
  }
  std::string text = buffer ? std::string(buffer, length) : std::string();
  std::free(buffer);
  return text;
}

// The device directories of the bus: names "FF.IIIIIIIIIIII/".
std::vector<std::string> Devices() {
  std::vector<std::string> out;
  // The uncached listing makes OWFS search the bus again rather than answer from its cache.
  const auto listing = Get("/uncached/");
  if (!listing) return out;
  std::stringstream ss(*listing);
  std::string entry;
  while (std::getline(ss, entry, ',')) {
    // Keeps only entries of 16 characters with a dot at index 2 and a trailing slash; other
    // directories and files are skipped.
    if (entry.size() == 16 && entry[2] == '.' && entry.back() == '/') out.push_back(entry);
  }
  return out;
}

// Serves one bus and one session at a time. Each StartSession replaces session_, so calls with an
// older handle fail.
class OwfsAdapter : public Adapter {
 public:
  OwfsAdapter(std::string spec, std::map<int, std::string> portMap)
      : spec_(std::move(spec)), map_(std::move(portMap)) {}
  ~OwfsAdapter() override {
    if (open_) OW_finish();
  }

  std::int32_t StartSession(int port, int /*portType*/) override {
    if (port < 1) return 0;
    const std::string device = spec_.empty() ? serial::ComDevicePath(port, map_) : spec_;
    // Opening a bus without an adapter can take OWFS seconds; a device
    // that failed is tried again only after a pause, so that the window's
    // poll does not hold the program at every tick.
    const auto now = std::chrono::steady_clock::now();
    // Only the device that last failed waits out the pause; a different device is tried at once.
    if (!open_ && device == device_ && now < retryAt_) return 0;
    if (!open_ || device != device_) {
      // Switching devices closes the open bus first.
      if (open_) OW_finish();
      open_ = OW_init(device.c_str()) >= 0;
      device_ = device;
      if (!open_) {
        retryAt_ = now + std::chrono::seconds(5);
        return 0;
      }
    }
    session_ = next_++;
    // A new session forgets the last search, so the next Next lists the bus again.
    devices_.clear();
    cursor_ = -1;
    return session_;
  }

  int Setup(std::int32_t session) override {
    if (session != session_ || !open_) return 0;
    // The line counts as ready when the bus root can be listed.
    return Get("/uncached/") ? 1 : 0;
  }

  int Next(std::int32_t session) override {
    if (session != session_ || !open_) return 0;
    // The listing is taken at the session's first Next only. With two devices, Next returns 1, 1
    // and then 0.
    if (cursor_ < 0) devices_ = Devices();
    if (cursor_ + 1 >= static_cast<int>(devices_.size())) return 0;
    ++cursor_;
    return 1;
  }

  int ReadRom(std::int32_t session, Rom& rom) override {
    if (session != session_ || cursor_ < 0) return 0;
    // The device's address file holds its ROM as 16 hex characters.
    const auto address = Get("/" + devices_[static_cast<std::size_t>(cursor_)] + "address");
    return address && ParseHexRom(*address, rom) ? 1 : 0;
  }

  int WritePacket(std::int32_t session, int page, const std::uint8_t* data, int size) override {
    // The page number is not range-checked here.
    if (session != session_ || cursor_ < 0 || size < 0) return -1;
    Bytes packet = EncodePacket(page, data, static_cast<std::size_t>(size));
    if (packet.empty()) return -1;
    const std::string path = "/" + devices_[static_cast<std::size_t>(cursor_)] + "pages/page." + std::to_string(page);
    const ssize_t put = OW_put(path.c_str(), reinterpret_cast<const char*>(packet.data()), packet.size());
    // Succeeds only when OW_put wrote every byte of the packet, without the 0xFF padding
    // MemoryAdapter stores.
    return put == static_cast<ssize_t>(packet.size()) ? size : -1;
  }

  void EndSession(std::int32_t session) override {
    // A stale handle changes nothing. The bus stays open until another device is asked for or the
    // adapter is destroyed.
    if (session == session_) {
      session_ = 0;
      cursor_ = -1;
    }
  }

 private:
  std::string spec_;
  std::map<int, std::string> map_;
  // The last device OW_init was tried on, whether it opened or not, which is the one retryAt_
  // applies to.
  std::string device_;
  bool open_ = false;
  std::int32_t session_ = 0;
  std::int32_t next_ = 1;
  std::vector<std::string> devices_;
  int cursor_ = -1;
  std::chrono::steady_clock::time_point retryAt_{};
};

}  // namespace

bool HaveOwfs() { return true; }

std::unique_ptr<Adapter> MakeOwfsAdapter(std::string deviceSpec, std::map<int, std::string> portMap) {
  return std::make_unique<OwfsAdapter>(std::move(deviceSpec), std::move(portMap));
}

#else

bool HaveOwfs() { return false; }

// Without OWFS the "owfs" settings give no adapter, so AdapterFromSetting returns nullptr for
// them.
std::unique_ptr<Adapter> MakeOwfsAdapter(std::string, std::map<int, std::string>) { return nullptr; }

#endif

}  // namespace vx::onewire
