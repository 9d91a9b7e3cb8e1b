#pragma once
// The 1-Wire layer: a Touch Memory adapter on a port, driven as sessions.
// A session is started on a port, the adapter and its line are set up, the
// next device on the line is found and selected, its ROM code read, and a
// packet written to one of its 32-byte pages. Results follow the adapter
// library the key window was written for: a session handle of 1 or more,
// 1 for a ready line and a ROM read, 1 or more for a device found, the data
// length for a packet written; anything else is a failure.
//
// Two backends: MemoryAdapter (keys held in memory, for tests, that can be
// touched to the reader, taken away or made to refuse a write) and the OWFS
// adapter (libowcapi, for real adapters on Linux and OWFS's own simulated
// one). AdapterFromSetting picks one by the installation's setting.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vx::onewire {

// A ROM code: element 0 the family code, 1 to 6 the serial number, 7 the CRC.
using Rom = std::array<std::uint8_t, 8>;
using Bytes = std::vector<std::uint8_t>;

inline constexpr int kPageSize = 32;
// The most data bytes one packet holds in a page: a length byte and two CRC
// bytes take the rest.
inline constexpr int kMaxPacketData = kPageSize - 3;

// The 1-Wire CRC-8 (reflected polynomial 0x8C) after one more byte.
std::uint8_t Crc8Step(std::uint8_t data, std::uint8_t crc);
std::uint8_t Crc8(const std::uint8_t* data, std::size_t size, std::uint8_t seed = 0);
// The 1-Wire CRC-16 (reflected polynomial 0xA001) of the bytes, started
// from `seed`.
std::uint16_t Crc16(const std::uint8_t* data, std::size_t size, std::uint16_t seed);

// The page image of one packet: the length byte, the data, and the CRC-16
// of both seeded with the page number, inverted, low byte first. Data longer
// than kMaxPacketData gives an empty result.
Bytes EncodePacket(int page, const std::uint8_t* data, std::size_t size);
// The data of the packet a page holds; nothing when its length or CRC is
// wrong.
std::optional<Bytes> DecodePacket(int page, const Bytes& pageBytes);

class Adapter {
 public:
  virtual ~Adapter() = default;
  // A session on the adapter of `port` (a COM number); 1 or more = success.
  virtual std::int32_t StartSession(int port, int portType) = 0;
  // 1 when the adapter and the line are ready.
  virtual int Setup(std::int32_t session) = 0;
  // Finds and selects the next device on the line; 1 or more = found.
  virtual int Next(std::int32_t session) = 0;
  // Reads the ROM code of the selected device; 1 = read.
  virtual int ReadRom(std::int32_t session, Rom& rom) = 0;
  // Writes one packet of `size` data bytes to page `page` of the selected
  // device; the data length on success, anything else on failure.
  virtual int WritePacket(std::int32_t session, int page, const std::uint8_t* data, int size) = 0;
  virtual void EndSession(std::int32_t session) = 0;
};

// Keys in memory on readers by port. A key has a ROM code and pages; it can
// be touched to a port's reader and taken away, and a page can be made to
// refuse its writes.
class MemoryAdapter : public Adapter {
 public:
  struct Key {
    Rom rom{};
    std::map<int, Bytes> pages;  // page number -> its 32 bytes as written
    int pageCount = 256;
  };

  // A reader on `port` (no reader: sessions start but Setup fails).
  void AttachReader(int port);
  void DetachReader(int port);
  // Puts a key on the reader of `port` (one key a reader) or takes it away.
  void Touch(int port, const Rom& rom, int pageCount = 256);
  void Remove(int port);
  // Writes to `page` of the key on `port` fail until Heal.
  void FailWrites(int port, int page);
  void Heal(int port);
  // Take the key away after `writes` more successful packet writes.
  void RemoveAfterWrites(int port, int writes);

  const Key* KeyOn(int port) const;
  int OpenSessions() const { return static_cast<int>(sessions_.size()); }
  int WriteCount() const { return writes_; }

  std::int32_t StartSession(int port, int portType) override;
  int Setup(std::int32_t session) override;
  int Next(std::int32_t session) override;
  int ReadRom(std::int32_t session, Rom& rom) override;
  int WritePacket(std::int32_t session, int page, const std::uint8_t* data, int size) override;
  void EndSession(std::int32_t session) override;

 private:
  struct Session {
    int port = 0;
    bool selected = false;
  };
  struct Reader {
    std::optional<Key> key;
    std::set<int> failing;
    int removeAfter = -1;
  };
  std::map<int, Reader> readers_;
  std::map<std::int32_t, Session> sessions_;
  std::int32_t nextSession_ = 1;
  int writes_ = 0;
};

// Whether this build has the OWFS backend (libowcapi found at build time).
bool HaveOwfs();

// The OWFS backend. `deviceSpec` is what OWFS opens: empty for the serial
// adapter on the COM port's device file, a text of its own otherwise (for
// instance "--fake=0C" for OWFS's simulated adapter, "localhost:4304" for an
// owserver). nullptr when the build has no OWFS.
std::unique_ptr<Adapter> MakeOwfsAdapter(std::string deviceSpec, std::map<int, std::string> portMap = {});

// The backend the setting names: "memory" a fresh MemoryAdapter; "owfs" the
// OWFS adapter on the COM port's device; "owfs:<spec>" the OWFS adapter on
// <spec>. An unknown setting, or "owfs" in a build without OWFS, gives
// nullptr: no Touch Memory reader.
std::unique_ptr<Adapter> AdapterFromSetting(const std::string& setting, std::map<int, std::string> portMap = {});

// The program's adapter (the key window's Touch Memory reader). At first
// use it is made from the environment's VENTRIX_ONEWIRE (default "owfs");
// tests install their own.
Adapter* ProgramAdapter();
// Installs `adapter` without owning it (tests); nullptr goes back to the
// program's own.
void UseAdapter(Adapter* adapter);

}  // namespace vx::onewire
