/*
 * A pseudo-terminal device of one of three kinds, run on its own thread: Run reads bytes,
 * TakeRequest cuts them into frames and checks their checksums, Answer builds the reply, and Reply
 * finishes it and queues it in due_ with the time it goes out; SendDue writes each answer once its
 * time comes. address_, due_, requests_ and the test's settings are shared with the test's thread
 * under mutex_. A write's new address is stored either when the request is answered or, carried in
 * the queued Due, only when its answer is sent.
 */
#include "device_emulator.h"

#include <unistd.h>

#include <algorithm>

namespace vx::test {

namespace {

using Clock = std::chrono::steady_clock;

// 1-Wire CRC-8: x^8 + x^5 + x^4 + 1, bits taken least significant first.
std::uint8_t OneWireCrc(const DeviceBytes& b, std::size_t n) {
  std::uint8_t crc = 0;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t x = b[i];
    for (int bit = 0; bit < 8; ++bit) {
      // The low bit of crc xor the data bit decides whether the shifted crc takes 0x8C, the
      // reflected form of the polynomial.
      const bool mix = (crc ^ x) & 1;
      crc >>= 1;
      if (mix) crc ^= 0x8C;
      x >>= 1;
    }
  }
  return crc;
}

// Лимвар: the byte sum of the command and data bytes, plus 2.
std::uint8_t LimvarSum(const DeviceBytes& b) {
  unsigned s = 2;
  // Indices 8 to 30: the command byte and the data; index 31 holds this sum, cut to its low byte
  // by the cast.
  for (std::size_t i = 8; i < 31; ++i) s += b[i];
  return static_cast<std::uint8_t>(s);
}

// IP-модем: the complement of the byte sum of all bytes before the last.
std::uint8_t ModemCheck(const DeviceBytes& b) {
  unsigned s = 0;
  for (std::size_t i = 0; i + 1 < b.size(); ++i) s += b[i];
  // Example: a sum of 0x1234 keeps 0x34, giving 0xFF - 0x34 = 0xCB.
  return static_cast<std::uint8_t>(0xFF - (s & 0xFF));
}

// Opens every Limvar frame: TakeRequest checks it on requests and Answer copies it into replies.
constexpr std::uint8_t kPreamble[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};

}  // namespace

DeviceEmulator::DeviceEmulator(EmulatedKind kind, DeviceAddress address) : kind_(kind), address_(address) {
  // Run checks stop_ at least every 20 ms, so the destructor's join returns soon after it sets
  // stop_.
  thread_ = std::thread([this] { Run(); });
}

DeviceEmulator::~DeviceEmulator() {
  stop_ = true;
  thread_.join();
}

DeviceAddress DeviceEmulator::Address() const {
  std::lock_guard lock(mutex_);
  return address_;
}

void DeviceEmulator::SetAddress(const DeviceAddress& address) {
  std::lock_guard lock(mutex_);
  address_ = address;
}

void DeviceEmulator::SetSlowWrite(SlowWrite w) {
  std::lock_guard lock(mutex_);
  slowWrite_ = w;
}

void DeviceEmulator::AnswerNow() {
  std::lock_guard lock(mutex_);
  const auto now = Clock::now();
  for (Due& d : due_) d.at = std::min(d.at, now);
}

void DeviceEmulator::SetBytesBefore(Asked asked, DeviceBytes bytes) {
  std::lock_guard lock(mutex_);
  bytesBefore_[static_cast<std::size_t>(asked)] = std::move(bytes);
}

void DeviceEmulator::SetReplyCode(Asked asked, std::uint8_t code) {
  std::lock_guard lock(mutex_);
  replyCode_[static_cast<std::size_t>(asked)] = code;
}

void DeviceEmulator::Vanish() {
  // Set before the lock so that Run, SendDue and TakeRequest stop at once; unlinking the path
  // makes new opens of the device fail, and clearing due_ drops every answer not yet sent.
  vanished_ = true;
  ::unlink(pty_.DevicePath().c_str());
  std::lock_guard lock(mutex_);
  due_.clear();
}

std::vector<DeviceBytes> DeviceEmulator::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

Asked DeviceEmulator::AskedBy(const DeviceBytes& r) const {
  switch (kind_) {
    // Olmin and the modem tell a write from a read by frame length (30 and 74 bytes); Limvar by
    // its command byte.
    case EmulatedKind::Olmin: return r.size() == 30 ? Asked::Write : Asked::Read;
    case EmulatedKind::Limvar:
      return r[8] == 8 ? Asked::Write : r[8] == 1 ? Asked::Start : r[8] == 2 ? Asked::End : Asked::Read;
    case EmulatedKind::IpModem: return r.size() == 74 ? Asked::Write : Asked::Read;
  }
  return Asked::Read;
}

DeviceAddress DeviceEmulator::AddressWrittenBy(const DeviceBytes& r) const {
  // The offsets of the six address bytes in a write request, the same ones Answer reads with take.
  const std::size_t at = kind_ == EmulatedKind::Olmin ? 23 : kind_ == EmulatedKind::Limvar ? 9 : 27;
  DeviceAddress a{};
  std::copy_n(r.begin() + static_cast<std::ptrdiff_t>(at), 6, a.begin());
  return a;
}

bool DeviceEmulator::WriteUnderWay() const {
  // Called only with mutex_ held, from Answer and Reply.
  return std::any_of(due_.begin(), due_.end(), [](const Due& d) { return d.write; });
}

void DeviceEmulator::Run() {
  DeviceBytes buffer;
  while (!stop_) {
    SendDue();
    auto wait = std::chrono::milliseconds(20);
    bool take = true;
    {
      std::lock_guard lock(mutex_);
      if (!due_.empty()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due_.front().at - Clock::now());
        // Waits until the first due answer, within 1 to 20 ms: 5 ms left waits 5 ms, an overdue
        // answer 1 ms.
        wait = std::clamp(left, std::chrono::milliseconds(1), wait);
        // A device that answers in turn takes the next request only once
        // it has answered.
        take = slowWrite_.answersMeanwhile;
      }
    }
    // Not reading leaves later requests in the terminal until the pending answer has gone out.
    if (!take || vanished_) {
      std::this_thread::sleep_for(wait);
      continue;
    }
    DeviceBytes got = pty_.Read(wait);
    buffer.insert(buffer.end(), got.begin(), got.end());
    // TakeRequest returns false on a partial frame, which stays in buffer for the next read; a
    // device that answers in turn stops parsing once an answer is queued.
    while (!buffer.empty() && !vanished_ && TakeRequest(buffer)) {
      std::lock_guard lock(mutex_);
      if (!due_.empty() && !slowWrite_.answersMeanwhile) break;
    }
  }
}

void DeviceEmulator::SendDue() {
  for (;;) {
    DeviceBytes bytes;
    {
      std::lock_guard lock(mutex_);
      // due_ is kept sorted by time, so the front is the earliest answer.
      if (due_.empty() || due_.front().at > Clock::now()) return;
      Due d = std::move(due_.front());
      due_.pop_front();
      // A write whose address is taken as its answer goes out changes the address and counts only
      // here.
      if (d.store) address_ = *d.store, ++writes_;
      bytes = std::move(d.bytes);
    }
    if (vanished_) return;
    pty_.Write(bytes);
    ++answers_;
  }
}

bool DeviceEmulator::TakeRequest(DeviceBytes& buffer) {
  auto drop = [&](std::size_t n) { buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n)); };
  std::size_t length = 0;
  switch (kind_) {
    case EmulatedKind::Olmin:
      // Header 00, total length, 00, 02.
      if (buffer[0] != 0) return drop(1), true;
      if (buffer.size() < 4) return false;
      length = buffer[1];
      if ((length != 24 && length != 30) || buffer[2] != 0 || buffer[3] != 2) return drop(1), true;
      break;
    case EmulatedKind::Limvar: {
      const std::size_t have = std::min<std::size_t>(buffer.size(), 8);
      // Compares only the preamble bytes already present, so a partial preamble waits for more.
      if (!std::equal(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(have), kPreamble))
        return drop(1), true;
      length = 32;
      break;
    }
    case EmulatedKind::IpModem:
      if (buffer[0] == 0x84)
        length = 4;
      else if (buffer[0] == 0xCA)
        length = 74;
      else
        return drop(1), true;
      break;
  }
  // A frame not yet complete stays in the buffer.
  if (buffer.size() < length) return false;
  DeviceBytes request(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length));
  drop(length);
  bool valid = false;
  switch (kind_) {
    case EmulatedKind::Olmin: valid = request.back() == OneWireCrc(request, length - 1); break;
    case EmulatedKind::Limvar: valid = request[31] == LimvarSum(request); break;
    case EmulatedKind::IpModem:
      valid = request.back() == ModemCheck(request) &&
              (length == 74 ? request[2] == 2 : request[1] == 0xFA && request[2] == 1);
      break;
  }
  // A bad frame is consumed and counted, but neither recorded nor answered.
  if (!valid) {
    ++badRequests_;
    return true;
  }
  std::shared_ptr<std::function<void(const DeviceBytes&)>> hook;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    hook = beforeAnswer_;
  }
  // The hook is copied under the lock and called outside it, so it may call members that take
  // mutex_.
  if (hook && *hook) (*hook)(request);
  if (!vanished_) Answer(request);
  return true;
}

void DeviceEmulator::Answer(const DeviceBytes& request) {
  const Misbehaviour m = misbehaviour_;
  // The request is already recorded; Silent only withholds the answer.
  if (m == Misbehaviour::Silent) return;
  std::unique_lock lock(mutex_);
  // A write while another is under way is refused by a device that
  // answers meanwhile.
  const bool refuse = m == Misbehaviour::Refuse || (slowWrite_.answersMeanwhile && WriteUnderWay());
  // A store is put off to the answer's sending only when the device neither takes the address at
  // once nor refuses.
  const bool atOnce = slowWrite_.takesAddressAtOnce || refuse;
  // The write's new address, taken now or as its answer goes out; the
  // address the answer names.
  DeviceAddress named = address_;
  // named takes the new address even when the device forgets it, so the reply names an address the
  // device does not hold.
  auto take = [&](DeviceBytes::const_iterator from) -> std::optional<DeviceAddress> {
    if (refuse) return std::nullopt;
    DeviceAddress a{};
    std::copy(from, from + 6, a.begin());
    named = a;
    if (m == Misbehaviour::Forgets) return std::nullopt;
    if (!atOnce) return a;
    address_ = a;
    ++writes_;
    return std::nullopt;
  };
  switch (kind_) {
    case EmulatedKind::Olmin: {
      // A read is 24 bytes, a write 30: a command in a frame of the other
      // length is not answered.
      const std::uint8_t command = request[22];
      if (command == 124 && request.size() == 24) {
        DeviceBytes r(30, 0);
        r[1] = 30, r[3] = 2, r[17] = 4, r[22] = 125;
        std::copy(address_.begin(), address_.end(), r.begin() + 23);
        lock.unlock();
        // The checksum byte index 29 is filled in by Reply.
        return Reply(r, 29, Asked::Read);
      }
      if (command == 122 && request.size() == 30) {
        const auto store = take(request.begin() + 23);
        DeviceBytes r(24, 0);
        r[1] = 24, r[3] = 2, r[17] = 4, r[22] = refuse ? 56 : 184;
        lock.unlock();
        return Reply(r, 23, Asked::Write, store);
      }
      return;
    }
    case EmulatedKind::Limvar: {
      const std::uint8_t command = request[8];
      DeviceBytes r(32, 0);
      std::copy(kPreamble, kPreamble + 8, r.begin());
      // The reply's command is the request's with the high bit set: 3 becomes 0x83.
      r[8] = static_cast<std::uint8_t>(command | 0x80);
      // Device data the program passes on unread: a serial number.
      for (int i = 15; i < 25; ++i) r[i] = static_cast<std::uint8_t>(0x30 + i);
      if (command == 3) {
        std::copy(address_.begin(), address_.end(), r.begin() + 25);
      } else if (command == 8) {
        const auto store = take(request.begin() + 9);
        // The echo: the address the device holds once the write is done
        // (or says it does).
        std::copy(named.begin(), named.end(), r.begin() + 9);
        lock.unlock();
        return Reply(r, 31, Asked::Write, store);
      } else if (command != 1 && command != 2) {
        // Commands other than 1, 2, 3 and 8 get no answer.
        return;
      }
      lock.unlock();
      return Reply(r, 31, AskedBy(request));
    }
    case EmulatedKind::IpModem: {
      DeviceBytes r(74, 0);
      if (request.size() == 4) {
        r[0] = 0x48, r[1] = 0xFA, r[2] = 1;
        // Settings of the modem the write request must carry back unchanged.
        for (int i = 3; i < 73; ++i) r[i] = static_cast<std::uint8_t>(i * 13 + 5);
        std::copy(address_.begin(), address_.end(), r.begin() + 27);
        lock.unlock();
        return Reply(r, 73, Asked::Read);
      }
      // TakeRequest passes only 4- and 74-byte frames, so this is a write; its answer is the
      // request sent back with bytes 0 and 2 changed and the address named.
      const auto store = take(request.begin() + 27);
      r = request;
      r[0] = 0x48, r[2] = 2;
      std::copy(named.begin(), named.end(), r.begin() + 27);
      lock.unlock();
      return Reply(r, 73, Asked::Write, store);
    }
  }
}

void DeviceEmulator::Reply(DeviceBytes reply, std::size_t checkAt, Asked asked, std::optional<DeviceAddress> store) {
  std::lock_guard lock(mutex_);
  // A nonzero code set by the test replaces the reply's status byte for that kind of request.
  if (const std::uint8_t code = replyCode_[static_cast<std::size_t>(asked)]) {
    switch (kind_) {
      case EmulatedKind::Olmin: reply[22] = code; break;
      case EmulatedKind::Limvar: reply[8] = code; break;
      case EmulatedKind::IpModem: reply[2] = code; break;
    }
  }
  switch (kind_) {
    // The checksum is computed after the code is set, so the reply stays valid unless BadCheck
    // spoils it.
    case EmulatedKind::Olmin: reply[checkAt] = OneWireCrc(reply, checkAt); break;
    case EmulatedKind::Limvar: reply[checkAt] = LimvarSum(reply); break;
    case EmulatedKind::IpModem: reply[checkAt] = ModemCheck(reply); break;
  }
  if (misbehaviour_ == Misbehaviour::BadCheck) reply[checkAt] ^= 0x5A;
  // Bytes to put before a reply are used once, then cleared.
  if (DeviceBytes& before = bytesBefore_[static_cast<std::size_t>(asked)]; !before.empty()) {
    reply.insert(reply.begin(), before.begin(), before.end());
    before.clear();
  }
  const bool write = asked == Asked::Write;
  // Due at now plus the device's delay, plus the slow write's delay for a write.
  Due d{Clock::now() + delay_.load() + (write ? slowWrite_.delay : std::chrono::milliseconds(0)), std::move(reply),
        store, write};
  // Answers go out in the order of their requests, but for a device that
  // answers other requests while a write runs; a write's answer comes
  // after the one under way.
  auto before = due_.end();
  // For a device answering meanwhile, a new write waits for the last queued write and upper_bound
  // keeps due_ sorted with equal times in arrival order: a read due at 10 ms goes before a write
  // due at 500 ms. Otherwise each answer waits for the last queued one.
  if (slowWrite_.answersMeanwhile) {
    if (write && WriteUnderWay()) {
      const auto last = std::find_if(due_.rbegin(), due_.rend(), [](const Due& x) { return x.write; });
      d.at = std::max(d.at, last->at);
    }
    before = std::upper_bound(due_.begin(), due_.end(), d.at, [](auto at, const Due& x) { return at < x.at; });
  } else if (!due_.empty()) {
    d.at = std::max(d.at, due_.back().at);
  }
  due_.insert(before, std::move(d));
}

}  // namespace vx::test
