/*
 * Computes the 1-Wire CRCs, frames data as page packets (a length byte, the data, then an inverted
 * CRC-16 seeded with the page number), and implements the in-memory adapter and the program's
 * choice of adapter. MemoryAdapter keeps readers by port and sessions by handle. StartSession
 * records a port, Next marks the session selected, and ReadRom and WritePacket act only on a
 * selected session whose reader still holds a key. ProgramAdapter builds its own adapter from the
 * environment on first use, and an adapter installed with UseAdapter takes precedence while it is
 * set.
 */
#include "platform/onewire/one_wire.h"

#include <cstdlib>

namespace vx::onewire {

// Shifts the byte in least significant bit first. When the low bits of crc and data differ, the
// shifted crc is XORed with 0x8C. (crc ^ 0x18) >> 1 with the top bit set gives that same value.
std::uint8_t Crc8Step(std::uint8_t data, std::uint8_t crc) {
  for (int bit = 0; bit < 8; ++bit) {
    if ((crc ^ data) & 1)
      crc = static_cast<std::uint8_t>(((crc ^ 0x18) >> 1) | 0x80);
    else
      crc = static_cast<std::uint8_t>(crc >> 1);
    data = static_cast<std::uint8_t>(data >> 1);
  }
  return crc;
}

std::uint8_t Crc8(const std::uint8_t* data, std::size_t size, std::uint8_t seed) {
  std::uint8_t crc = seed;
  // Each byte continues from the previous result, so seeding with an earlier CRC extends it over a
  // following buffer.
  for (std::size_t i = 0; i < size; ++i) crc = Crc8Step(data[i], crc);
  return crc;
}

std::uint16_t Crc16(const std::uint8_t* data, std::size_t size, std::uint16_t seed) {
  std::uint16_t crc = seed;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // A 1 shifted out of the low bit folds in 0xA001. The byte was XORed into the low bits, so it
    // leaves least significant bit first.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

Bytes EncodePacket(int page, const std::uint8_t* data, std::size_t size) {
  // Anything over kMaxPacketData (29 bytes) yields an empty vector, which every caller treats as a
  // refusal.
  if (size > static_cast<std::size_t>(kMaxPacketData)) return {};
  Bytes out;
  // For example, 5 data bytes give 1 + 5 + 2 = 8 bytes.
  out.reserve(size + 3);
  out.push_back(static_cast<std::uint8_t>(size));
  out.insert(out.end(), data, data + size);
  // The CRC covers the length byte and the data, started from the page number. The same bytes
  // copied to another page therefore fail DecodePacket's check.
  const std::uint16_t crc =
      static_cast<std::uint16_t>(~Crc16(out.data(), out.size(), static_cast<std::uint16_t>(page)));
  out.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  out.push_back(static_cast<std::uint8_t>(crc >> 8));
  return out;
}

std::optional<Bytes> DecodePacket(int page, const Bytes& pageBytes) {
  if (pageBytes.empty()) return std::nullopt;
  const std::size_t m = pageBytes[0];
  // The m + 3 bytes must be present to reach both CRC bytes. Anything after them, such as the 0xFF
  // padding of a stored page, is ignored.
  if (m > static_cast<std::size_t>(kMaxPacketData) || pageBytes.size() < m + 3) return std::nullopt;
  const std::uint16_t crc =
      static_cast<std::uint16_t>(~Crc16(pageBytes.data(), m + 1, static_cast<std::uint16_t>(page)));
  if (pageBytes[m + 1] != (crc & 0xFF) || pageBytes[m + 2] != (crc >> 8)) return std::nullopt;
  // A length byte of 0 with a good CRC yields an empty vector, which is distinct from nullopt.
  return Bytes(pageBytes.begin() + 1, pageBytes.begin() + 1 + static_cast<std::ptrdiff_t>(m));
}

// --- MemoryAdapter -----------------------------------------------------------

void MemoryAdapter::AttachReader(int port) { readers_[port]; }
void MemoryAdapter::DetachReader(int port) { readers_.erase(port); }

// Replaces any key already on the reader, dropping its pages, and creates the reader if the port
// had none. It also cancels a pending RemoveAfterWrites countdown, but pages marked by FailWrites
// stay failing.
void MemoryAdapter::Touch(int port, const Rom& rom, int pageCount) {
  Reader& reader = readers_[port];
  Key key;
  key.rom = rom;
  key.pageCount = pageCount;
  reader.key = key;
  reader.removeAfter = -1;
}

void MemoryAdapter::Remove(int port) {
  // Only the key goes: the reader, its failing pages and its countdown remain.
  if (auto it = readers_.find(port); it != readers_.end()) it->second.key.reset();
}

void MemoryAdapter::FailWrites(int port, int page) { readers_[port].failing.insert(page); }
void MemoryAdapter::Heal(int port) { readers_[port].failing.clear(); }
void MemoryAdapter::RemoveAfterWrites(int port, int writes) { readers_[port].removeAfter = writes; }

const MemoryAdapter::Key* MemoryAdapter::KeyOn(int port) const {
  auto it = readers_.find(port);
  return it != readers_.end() && it->second.key ? &*it->second.key : nullptr;
}

std::int32_t MemoryAdapter::StartSession(int port, int /*portType*/) {
  // Ports below 1 give 0, the failure value. Handles count up from 1 and are never reused.
  if (port < 1) return 0;
  const std::int32_t handle = nextSession_++;
  sessions_[handle] = Session{port, false};
  return handle;
}

int MemoryAdapter::Setup(std::int32_t session) {
  auto it = sessions_.find(session);
  // Needs only a reader on the port, whether or not a key is on it.
  return it != sessions_.end() && readers_.count(it->second.port) ? 1 : 0;
}

int MemoryAdapter::Next(std::int32_t session) {
  auto it = sessions_.find(session);
  // A session selects at most one device, since a reader holds one key, so a second Next returns 0
  // as at the end of a search.
  if (it == sessions_.end() || it->second.selected) return 0;
  auto reader = readers_.find(it->second.port);
  if (reader == readers_.end() || !reader->second.key) return 0;
  it->second.selected = true;
  return 1;
}

int MemoryAdapter::ReadRom(std::int32_t session, Rom& rom) {
  auto it = sessions_.find(session);
  if (it == sessions_.end() || !it->second.selected) return 0;
  const Key* key = KeyOn(it->second.port);
  if (!key) return 0;
  rom = key->rom;
  return 1;
}

int MemoryAdapter::WritePacket(std::int32_t session, int page, const std::uint8_t* data, int size) {
  auto it = sessions_.find(session);
  if (it == sessions_.end() || !it->second.selected || size < 0) return -1;
  Reader& reader = readers_[it->second.port];
  // The page must lie in 0..pageCount-1 of the key and must not be marked by FailWrites.
  if (!reader.key || page < 0 || page >= reader.key->pageCount || reader.failing.count(page)) return -1;
  // With RemoveAfterWrites(port, 2), two writes succeed and count the value down to 0. The third
  // write then takes the key away and fails. A value of -1 means no countdown.
  if (reader.removeAfter == 0) {
    reader.key.reset();
    return -1;
  }
  Bytes packet = EncodePacket(page, data, static_cast<std::size_t>(size));
  if (packet.empty()) return -1;
  // Stores a full 32-byte page image, with the unused bytes set to 0xFF.
  packet.resize(kPageSize, 0xFF);
  reader.key->pages[page] = std::move(packet);
  if (reader.removeAfter > 0) --reader.removeAfter;
  ++writes_;
  return size;
}

void MemoryAdapter::EndSession(std::int32_t session) { sessions_.erase(session); }

// --- choice of the backend ----------------------------------------------------

std::unique_ptr<Adapter> AdapterFromSetting(const std::string& setting, std::map<int, std::string> portMap) {
  if (setting == "memory") return std::make_unique<MemoryAdapter>();
  if (setting == "owfs") return MakeOwfsAdapter({}, std::move(portMap));
  // "owfs:" with nothing after it gives an empty spec, which is the same as "owfs".
  if (setting.rfind("owfs:", 0) == 0) return MakeOwfsAdapter(setting.substr(5), std::move(portMap));
  return nullptr;
}

namespace {
// made records that construction was tried, so a setting that gives nullptr is not tried again.
struct ProgramChoice {
  std::unique_ptr<Adapter> owned;
  Adapter* borrowed = nullptr;
  bool made = false;
};
ProgramChoice& Choice() {
  static ProgramChoice choice;
  return choice;
}
}  // namespace

Adapter* ProgramAdapter() {
  ProgramChoice& c = Choice();
  // A borrowed adapter always wins, and the owned one is kept behind it for when the borrowed one
  // is cleared.
  if (c.borrowed) return c.borrowed;
  if (!c.made) {
    c.made = true;
    const char* setting = std::getenv("VENTRIX_ONEWIRE");
    // An unset or empty variable means "owfs".
    c.owned = AdapterFromSetting(setting && *setting ? setting : "owfs");
  }
  return c.owned.get();
}

void UseAdapter(Adapter* adapter) { Choice().borrowed = adapter; }

}  // namespace vx::onewire
