/*
 * Emulates serial panels on the far side of a pseudo-terminal for tests. The base class runs one
 * reader thread that gathers bytes and splits them into frames by a length byte at an index each
 * subclass gives, or takes everything until the line goes quiet when that index is negative. It
 * passes each frame to the subclass's Answer and writes back any reply. Each Answer records the
 * request under the shared mutex, builds a normal reply, and then asks TakeFault whether a queued
 * misbehaviour should change or suppress it. The type-11 emulator checks a CRC-8 and descrambles,
 * while the type-17 one uses a complemented-sum check byte.
 */
#include "panel_emulators.h"

#include <chrono>

#include "model/check_tables.h"

namespace vx::links::testing {

using namespace std::chrono_literals;

// ---------------------------------------------------------------- base

PanelEmulator::~PanelEmulator() = default;

// Derived constructors call this last, after their own members are set, because Run calls the
// virtual LengthIndex and Answer from the new thread.
void PanelEmulator::Start() {
  thread_ = std::thread([this] { Run(); });
}

// Run tests the flag only between 10 ms reads, so the join waits for at most one read plus any
// answer in progress.
void PanelEmulator::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void PanelEmulator::Misbehave(Misbehaviour m) {
  std::lock_guard lock(mutex_);
  faults_.push_back(m);
}

// Only the first entry matching the command, or one queued with -1 for any command, is used. While
// its `after` is positive, that request is answered well and no later entry is consulted. Example:
// after=1, times=2 gives a good answer first, then the fault twice, then the entry is removed.
std::optional<Fault> PanelEmulator::TakeFault(int command) {
  std::lock_guard lock(mutex_);
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (it->command != -1 && it->command != command) continue;
    if (it->after > 0) {
      --it->after;
      return std::nullopt;
    }
    const Fault f = it->fault;
    // The erase invalidates the iterator, which is safe here only because the function returns
    // right after.
    if (--it->times <= 0) faults_.erase(it);
    return f;
  }
  return std::nullopt;
}

void PanelEmulator::WriteNow(const Bytes& bytes) { pty_.Write(bytes); }

void PanelEmulator::Record(int command, Bytes body) {
  std::lock_guard lock(mutex_);
  requests_.emplace_back(command, std::move(body));
}

std::vector<std::pair<int, Bytes>> PanelEmulator::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// Filters a copy from Requests, so the lock is not held during the loop.
std::vector<Bytes> PanelEmulator::Bodies(int command) const {
  std::vector<Bytes> out;
  for (auto& [c, b] : Requests())
    if (c == command) out.push_back(b);
  return out;
}

int PanelEmulator::Count(int command) const { return static_cast<int>(Bodies(command).size()); }

void PanelEmulator::Run() {
  Bytes buffer;
  while (!stop_) {
    Bytes got = pty_.Read(10ms);
    if (got.empty()) continue;
    buffer.insert(buffer.end(), got.begin(), got.end());
    // A negative index means frames carry no length byte, as for FixedAnswerDevice.
    const int index = LengthIndex();
    if (index < 0) {
      // Whatever came, as one request once the line is quiet.
      for (Bytes more; !(more = pty_.Read(10ms)).empty();) buffer.insert(buffer.end(), more.begin(), more.end());
      if (auto answer = Answer(buffer)) pty_.Write(*answer);
      buffer.clear();
      continue;
    }
    // Several frames may sit in one read. Example with index 1: 30 buffered bytes whose byte 1 is
    // 26 yield one 26-byte frame, and the remaining 4 wait for more input.
    while (static_cast<int>(buffer.size()) > index) {
      const std::size_t length = buffer[static_cast<std::size_t>(index)];
      // A length that cannot even reach past its own byte would never complete a frame, so the
      // buffer is dropped.
      if (length <= static_cast<std::size_t>(index) + 1) {
        buffer.clear();  // not a frame: start afresh
        break;
      }
      if (buffer.size() < length) break;
      const Bytes frame(buffer.begin(), buffer.begin() + static_cast<long>(length));
      buffer.erase(buffer.begin(), buffer.begin() + static_cast<long>(length));
      if (auto answer = Answer(frame)) pty_.Write(*answer);
    }
  }
}

// ---------------------------------------------------------------- type 11

namespace {
constexpr int kHeader = 22;
}

// The check starts from zero and takes each byte least significant bit first. Frames carry it in
// their last byte, computed over all the bytes before it.
std::uint8_t OlminEmulator::Crc(const std::uint8_t* bytes, std::size_t count) {
  // Dallas/Maxim CRC-8, bit by bit: x^8 + x^5 + x^4 + 1, reflected 0x8C.
  std::uint8_t crc = 0;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t b = bytes[i];
    for (int bit = 0; bit < 8; ++bit) {
      const bool mix = ((crc ^ b) & 1) != 0;
      crc >>= 1;
      if (mix) crc ^= 0x8C;
      b >>= 1;
    }
  }
  return crc;
}

// The table is filled before Start so the thread never sees it empty. Frame and Answer read
// entries 0 to 99 as a rolling key and 100 to 127 as a fixed key.
OlminEmulator::OlminEmulator(int version, std::uint32_t identity) : version_(version), identity_(identity) {
  const auto& factory = model::ScrambleTableValues();  // the table the panel leaves the factory with
  table_.assign(factory.begin(), factory.end());
  Start();
}

std::vector<std::uint8_t> OlminEmulator::Table() const { return table_; }

void OlminEmulator::SetLog(std::map<int, LogEvent> events, int newest) {
  std::lock_guard lock(logMutex_);
  log_ = std::move(events);
  newest_ = newest;
}

std::vector<int> OlminEmulator::AskedEvents() const {
  std::vector<int> out;
  for (const Bytes& b : Bodies(21))
    if (b.size() >= 3) out.push_back(b[1] | (b[2] << 8));
  return out;
}

// A frame has 22 header bytes, the body, then the start byte, the byte 42 and the CRC, hence body
// plus 25. Example: body {184} gives length 26 with start at 23, 42 at 24 and the CRC at 25.
// Example start with draws_=8: (296+26)%99 = 25.
Bytes OlminEmulator::Frame(Bytes body, bool scramble, int status) const {
  const std::size_t length = body.size() + 25;
  Bytes f(length, 0);
  f[1] = static_cast<std::uint8_t>(length);
  f[3] = static_cast<std::uint8_t>(status);
  std::copy(body.begin(), body.end(), f.begin() + kHeader);
  if (scramble) {
    f[0] = 1;
    const int start = static_cast<int>((draws_ * 37u + length) % 99u);
    f[length - 3] = static_cast<std::uint8_t>(start);
    f[length - 2] = 42;
    for (std::size_t j = 3; j <= length - 4; ++j) f[j] ^= table_[(start + (j - 3)) % 100];
    // The fixed key also covers the start byte, and the CRC is taken over the scrambled bytes.
    for (std::size_t j = 3; j <= length - 3; ++j) f[j] ^= table_[100 + (j - 3) % 28];
  }
  f[length - 1] = Crc(f.data(), length - 1);
  return f;
}

std::optional<Bytes> OlminEmulator::Answer(const Bytes& received) {
  Bytes frame = received;
  const std::size_t length = frame.size();
  // A frame shorter than 26 bytes cannot hold the header, a command byte and the three tail bytes.
  if (length < 26 || Crc(frame.data(), length - 1) != frame[length - 1]) return std::nullopt;
  if (frame[0] != 0) {
    // The fixed key comes off first because it also masks the start byte the rolling pass needs.
    for (std::size_t j = 3; j <= length - 2; ++j) frame[j] ^= table_[100 + (j - 3) % 28];
    const int start = frame[length - 3];
    if (start > 99) return std::nullopt;
    for (std::size_t j = 3; j <= length - 4; ++j) frame[j] ^= table_[(start + (j - 3)) % 100];
  }
  const int command = frame[kHeader];
  // body[0] is the command, and the three tail bytes are excluded.
  Bytes body(frame.begin() + kHeader, frame.end() - 3);
  Record(command, body);
  // Only frames that pass the CRC move the scramble start of later answers.
  ++draws_;

  Bytes answer;
  bool scramble = true;
  switch (command) {
    // 13 answer bytes make a 38-byte frame, with the version at frame byte 22+10 = 32.
    case 200:
      answer.assign(13, 0);
      answer[0] = 201;
      answer[10] = static_cast<std::uint8_t>('0' + version_);
      scramble = false;
      break;
    case 120:
      answer.assign(72, 0);
      answer[0] = 121;
      for (int i = 0; i < 4; ++i)
        answer[static_cast<std::size_t>(87 - kHeader + i)] = static_cast<std::uint8_t>(identity_.load() >> (8 * i));
      break;
    case 44:
      if (body.size() >= 22)
        identity_ = static_cast<std::uint32_t>(body[18] | body[19] << 8 | body[20] << 16 |
                                               static_cast<std::uint32_t>(body[21]) << 24);
      answer = {184};
      break;
    case 129:
      // A repeated second half is ignored until a new first half arrives, because pendingHalf_
      // then holds 128 bytes, not 64.
      if (body.size() >= 67 && body[2] == 1) pendingHalf_.assign(body.begin() + 3, body.begin() + 67);
      if (body.size() >= 67 && body[2] == 2 && pendingHalf_.size() == 64) {
        pendingHalf_.insert(pendingHalf_.end(), body.begin() + 3, body.begin() + 67);
        table_ = pendingHalf_;
      }
      answer = {184};
      scramble = false;
      break;
    case 21:
    case 38: {
      // An event record: code, two words, the date, and at frame bytes
      // 37-38 the number of the event given (21) or of the newest (38).
      answer.assign(17, 0);
      answer[0] = 20;
      std::lock_guard lock(logMutex_);
      int number = newest_;
      // Command 38 reports only the newest number, with an all-zero record. A number missing from
      // the log also leaves the record zero (day 0).
      if (command == 21) {
        number = body.size() >= 3 ? body[1] | (body[2] << 8) : 0;
        if (auto it = log_.find(number); it != log_.end()) {
          const LogEvent& e = it->second;
          answer[1] = static_cast<std::uint8_t>(e.code);
          answer[2] = static_cast<std::uint8_t>(e.param);
          answer[3] = static_cast<std::uint8_t>(e.param >> 8);
          answer[4] = static_cast<std::uint8_t>(e.word);
          answer[5] = static_cast<std::uint8_t>(e.word >> 8);
          const int date[] = {e.year, e.month, e.day, e.hour, e.minute, e.second};
          for (int i = 0; i < 6; ++i) answer[static_cast<std::size_t>(6 + i)] = static_cast<std::uint8_t>(date[i]);
        }
      }
      answer[15] = static_cast<std::uint8_t>(number);
      answer[16] = static_cast<std::uint8_t>(number >> 8);
      break;
    }
    default: answer = {184}; break;
  }

  // Faults are taken after recording and after any identity or table change, so even Silence keeps
  // those changes.
  const std::optional<Fault> fault = TakeFault(command);
  if (!fault) return Frame(answer, scramble);
  switch (*fault) {
    case Fault::Silence: return std::nullopt;
    case Fault::BadCheck: {
      Bytes f = Frame(answer, scramble);
      f.back() ^= 0x5A;
      return f;
    }
    case Fault::CutFrame: {
      Bytes f = Frame(answer, scramble);
      // Example: a 26-byte frame is cut to its first 13 bytes, leaving it without a valid CRC.
      f.resize(f.size() / 2);
      return f;
    }
    case Fault::Refusal: return Frame({56}, scramble);
    case Fault::BadStatus: return Frame(answer, scramble, 1);
    case Fault::UnknownCode: return Frame({77}, scramble);
    case Fault::ShortIdentity: {
      Bytes shortAnswer(40, 0);
      shortAnswer[0] = 121;
      return Frame(shortAnswer, scramble);
    }
    case Fault::Acknowledge: return Frame({184}, scramble);
    case Fault::ShortRecord: return Frame({20}, scramble);
    case Fault::LogRecord: {
      Bytes record(17, 0);
      record[0] = 20;
      record[8] = 1;  // day 1
      return Frame(record, scramble);
    }
    // Type 11 has no echo to spoil, so the normal answer goes out.
    case Fault::WrongEcho: break;
  }
  return Frame(answer, scramble);
}

// ---------------------------------------------------------------- type 17

namespace {
// Example: frame {3, 1, x} sums its first two bytes to 4, giving 255-4 = 251.
std::uint8_t SumByte(const Bytes& f) {
  unsigned sum = 0;
  for (std::size_t i = 0; i + 1 < f.size(); ++i) sum += f[i];
  return static_cast<std::uint8_t>((255 - sum % 256) & 0xFF);
}
int FromBcd(std::uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); }
}  // namespace

PeltanEmulator::PeltanEmulator() { Start(); }

std::vector<int> PeltanEmulator::Clock() const {
  std::lock_guard lock(clockMutex_);
  return clock_;
}

void PeltanEmulator::SetLog(std::map<int, LogEvent> events, std::uint32_t counter) {
  std::lock_guard lock(clockMutex_);
  log_ = std::move(events);
  counter_ = counter;
}

std::vector<int> PeltanEmulator::AskedEvents() const {
  std::vector<int> out;
  for (const Bytes& b : Bodies(4))
    if (b.size() >= 8) out.push_back(b[4] | (b[5] << 8) | (b[6] << 16) | (b[7] << 24));
  return out;
}

namespace {
// Example: 26 becomes 0x26, and 123 loses its hundreds to become 0x23.
std::uint8_t ToBcd(int v) { return static_cast<std::uint8_t>(((v / 10) % 10) << 4 | (v % 10)); }
}  // namespace

// Byte 0 is the length (LengthIndex 0), byte 1 the command and the last byte the check.
std::optional<Bytes> PeltanEmulator::Answer(const Bytes& frame) {
  if (frame.size() < 3 || SumByte(frame) != frame.back()) return std::nullopt;
  const int command = frame[1];
  const Bytes body(frame.begin() + 2, frame.end() - 1);
  Record(command, body);
  Bytes answer;
  if (command == 1) {
    answer.assign(25, 0);
    answer[0] = 25;
    answer[1] = 0x81;
  } else if (command == 3) {
    // The counter after the echo of the request.
    answer.assign(11, 0);
    answer[0] = 11;
    answer[1] = 131;
    // The echo stops before the request's check byte when the request is short.
    for (std::size_t i = 2; i <= 5 && i < frame.size() - 1; ++i) answer[i] = frame[i];
    std::lock_guard lock(clockMutex_);
    for (int i = 0; i < 4; ++i)
      answer[static_cast<std::size_t>(6 + i)] = static_cast<std::uint8_t>(counter_ >> (8 * i));
  } else if (command == 4) {
    // The event at the position asked: code, zone, the date in BCD.
    answer.assign(14, 0);
    answer[0] = 14;
    answer[1] = 132;
    // The body's bytes 4 to 7 are frame bytes 6 to 9, taken low byte first.
    const int position = body.size() >= 8 ? body[4] | (body[5] << 8) | (body[6] << 16) | (body[7] << 24) : 0;
    std::lock_guard lock(clockMutex_);
    if (auto it = log_.find(position); it != log_.end()) {
      const LogEvent& e = it->second;
      answer[2] = static_cast<std::uint8_t>(e.code);
      answer[3] = static_cast<std::uint8_t>(e.param);
      const int date[] = {e.year, e.month, e.day, e.hour, e.minute, e.second};
      for (int i = 0; i < 6; ++i) answer[static_cast<std::size_t>(7 + i)] = ToBcd(date[i]);
    }
  } else {
    // The generic acknowledgement is 7 bytes with the command's high bit set.
    answer = {7, static_cast<std::uint8_t>(command | 0x80), 0, 0, 0, 0, 0};
    for (std::size_t i = 2; i <= 5 && i < frame.size() - 1; ++i) answer[i] = frame[i];
    if (command == 6 && body.size() >= 10) {
      std::lock_guard lock(clockMutex_);
      clock_.clear();
      // Frame bytes 6 to 11 are read in order second, minute, hour, day, month, year.
      for (std::size_t i = 4; i <= 9; ++i) clock_.push_back(FromBcd(body[i]));
    }
  }
  const std::optional<Fault> fault = TakeFault(command);
  if (fault) {
    switch (*fault) {
      case Fault::Silence: return std::nullopt;
      case Fault::Refusal: answer = {7, 255, 0, 0, 0, 0, 0}; break;
      case Fault::WrongEcho:
        if (answer.size() > 2) answer[2] ^= 1;
        break;
      // The cut answer returns early, so its check byte is never recomputed.
      case Fault::CutFrame: answer.resize(3); return answer;
      case Fault::BadCheck: answer.back() = static_cast<std::uint8_t>(SumByte(answer) ^ 0x33); return answer;
      default: break;
    }
  }
  // Refusal and WrongEcho answers reach here and so still carry a correct check byte.
  answer.back() = SumByte(answer);
  return answer;
}

// ---------------------------------------------------------------- others

FixedAnswerDevice::FixedAnswerDevice(int length, int late, std::chrono::milliseconds lateBy)
    : length_(length), late_(late), lateBy_(lateBy) {
  Start();
}

std::optional<Bytes> FixedAnswerDevice::Answer(const Bytes& frame) {
  // Frame byte 22 is used as the command so misbehaviours can match type-11 style requests.
  Record(frame.size() > 22 ? frame[22] : -1, frame);
  if (length_ <= 0) return std::nullopt;
  if (late_ <= 0) return Bytes(static_cast<std::size_t>(length_), 0x55);
  WriteNow(Bytes(static_cast<std::size_t>(length_), 0x55));
  // Sleeping on the reader thread also delays the reading of anything sent meanwhile.
  std::this_thread::sleep_for(lateBy_);
  return Bytes(static_cast<std::size_t>(late_), 0x55);
}

}  // namespace vx::links::testing
