// The device frames: golden bytes of the requests, the check bytes, the
// reading of replies and the echo comparison.
#include <gtest/gtest.h>

#include "macwriter/frames.h"

namespace vx::macwriter {
namespace {

// Joins the parts in the order given; the golden frames below are built this way from a fixed
// head, runs of zeros and a tail.
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Bytes Zeros(int n) { return Bytes(n, 0); }

// The CRC-8 of the 1-Wire bus, bit by bit (not through the table).
std::uint8_t BitwiseCrc8(const Bytes& b, std::size_t n) {
  // Starts at 0 with no final inversion, shifting least significant bit first. Example for the
  // single byte 0x01: the first bit mixes in 0x8C, and the next seven shifts and mixes give 0x5E,
  // which is the table's entry 1 pinned below.
  std::uint8_t crc = 0;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t x = b[i];
    for (int bit = 0; bit < 8; ++bit) {
      // The low bit of the running CRC xor the data bit decides whether the shifted CRC takes the
      // polynomial; the data byte is shifted alongside so its next bit comes to bit 0.
      const bool mix = (crc ^ x) & 1;
      crc >>= 1;
      if (mix) crc ^= 0x8C;
      x >>= 1;
    }
  }
  return crc;
}

TEST(MacFrames, GoldenRequests) {
  const Bytes preamble = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  struct Case {
    const char* name;
    Bytes built, golden;
  };
  // Kind 1 check bytes in the golden frames are 2 plus the command byte, since every other summed
  // byte is zero: command 3 gives 0x05, command 1 gives 0x03 and command 2 gives 0x04.
  const Case cases[] = {
      {"kind 0 read", Kind0ReadRequest(),
       Concat({{0x00, 0x18, 0x00, 0x02}, Zeros(13), {0x04}, Zeros(4), {0x7C, 0x75}})},
      {"kind 1 read", Kind1Command(3), Concat({preamble, {0x03}, Zeros(22), {0x05}})},
      {"kind 1 start", Kind1Command(1), Concat({preamble, {0x01}, Zeros(22), {0x03}})},
      {"kind 1 end", Kind1Command(2), Concat({preamble, {0x02}, Zeros(22), {0x04}})},
      {"kind 2 read", Kind2ReadRequest(), {0x84, 0xFA, 0x01, 0x80}},
  };
  // The case name is streamed with the failure, so a mismatch says which frame was wrong.
  for (const Case& c : cases) EXPECT_EQ(c.built, c.golden) << c.name;
}

TEST(MacFrames, CrcTableIsThePublishedOne) {
  const auto& t = MacCrcTable();
  // The first eight entries are pinned literally; the loop then requires every entry to equal the
  // bitwise CRC of that one byte, so the table and BitwiseCrc8 must agree on all 256 values.
  EXPECT_EQ((Bytes{t.begin(), t.begin() + 8}), (Bytes{0x00, 0x5E, 0xBC, 0xE2, 0x61, 0x3F, 0xDD, 0x83}));
  for (int i = 0; i < 256; ++i) EXPECT_EQ(t[i], BitwiseCrc8({static_cast<std::uint8_t>(i)}, 1)) << i;
}

TEST(MacFrames, Kind0WriteRequestCarriesTheAddressAndACrcOverTheZeroHeader) {
  const MacAddress mac = {0x02, 0xA7, 0xC3, 0x00, 0x01, 0x2F};
  const Bytes f = Kind0WriteRequest(mac);
  // Byte 1 carries the frame length (30 here, against 0x18 = 24 in the read request) and byte 22
  // is 122. Bytes 23 to 28 hold the address, and byte 29 is the CRC over the 29 bytes before it.
  ASSERT_EQ(f.size(), 30u);
  EXPECT_EQ(Bytes(f.begin(), f.begin() + 23), Concat({{0x00, 30, 0x00, 0x02}, Zeros(13), {0x04}, Zeros(4), {122}}));
  EXPECT_EQ(Bytes(f.begin() + 23, f.begin() + 29), Bytes(mac.begin(), mac.end()));
  EXPECT_EQ(f[29], BitwiseCrc8(f, 29));
}

TEST(MacFrames, Kind1FramesBuiltOnTheFrameHeldKeepItsDataBytes) {
  // Each held byte is distinct (0x40 + i), so a byte copied from the wrong position shows up as a
  // mismatch.
  Bytes held(32);
  for (int i = 0; i < 32; ++i) held[i] = static_cast<std::uint8_t>(0x40 + i);
  const MacAddress mac = {1, 2, 3, 4, 5, 6};
  const Bytes w = Kind1WriteAddress(held, mac);
  // Byte 8 is the write command 8, bytes 9 to 14 the address, and bytes 15 to 30 must come
  // unchanged from the held frame.
  EXPECT_EQ(w[8], 8);
  EXPECT_EQ(Bytes(w.begin() + 9, w.begin() + 15), (Bytes{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(Bytes(w.begin() + 15, w.begin() + 31), Bytes(held.begin() + 15, held.begin() + 31));
  // The kind 1 check byte is 2 plus bytes 8 to 30, kept to its low 8 bits.
  unsigned sum = 2;
  for (int i = 8; i <= 30; ++i) sum += w[i];
  EXPECT_EQ(w[31], sum & 0xFF);

  // A command built on the held frame keeps bytes 9 to 30 but always gets the fixed preamble,
  // whatever the held frame's first 8 bytes were.
  const Bytes start = Kind1CommandOn(held, 1);
  EXPECT_EQ(start[8], 1);
  EXPECT_EQ(Bytes(start.begin() + 9, start.begin() + 31), Bytes(held.begin() + 9, held.begin() + 31));
  EXPECT_EQ(Bytes(start.begin(), start.begin() + 8), (Bytes{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}));
  // A shorter frame held (the 4-byte request of another kind) is made whole.
  EXPECT_EQ(Kind1CommandOn({0x84, 0xFA, 0x01, 0x80}, 1).size(), 32u);
}

TEST(MacFrames, Kind2WriteRequestDiffersFromTheReadReplyOnlyWhereItMust) {
  // The read reply is filled with varied bytes and code 1 at byte 2, so any byte the write request
  // changes beyond the allowed ones is caught.
  Bytes reply(74);
  for (int i = 0; i < 74; ++i) reply[i] = static_cast<std::uint8_t>(i * 7 + 3);
  reply[2] = 1;
  const MacAddress mac = {0x02, 0xA7, 0xC3, 0xFF, 0xF0, 0x01};
  const Bytes w = Kind2WriteRequest(reply, mac);
  ASSERT_EQ(w.size(), 74u);
  for (int i = 0; i < 74; ++i) {
    // Only the header byte 0, the code byte 2 (2 for a write), the address bytes 27 to 32 and the
    // check byte 73 may change.
    const bool mayDiffer = i == 0 || i == 2 || (i >= 27 && i <= 32) || i == 73;
    if (!mayDiffer) {
      EXPECT_EQ(w[i], reply[i]) << i;
    }
  }
  EXPECT_EQ(w[0], 0xCA);
  EXPECT_EQ(w[2], 2);
  EXPECT_EQ(Bytes(w.begin() + 27, w.begin() + 33), Bytes(mac.begin(), mac.end()));
  unsigned sum = 0;
  for (int i = 0; i < 73; ++i) sum += w[i];
  // The kind 2 check byte is 255 minus the low byte of the sum of bytes 0 to 72.
  EXPECT_EQ(w[73], 255 - (sum & 0xFF));
}

TEST(MacFrames, HexToByte) {
  // One or two hex digits in either case give their value; an empty string, a space, a non-hex
  // character or three digits all give 0, the same as "00".
  const std::pair<const char*, int> cases[] = {{"", 0},   {"7", 7},   {"c", 12}, {"0A", 10}, {"fF", 255}, {"G1", 0},
                                               {"1G", 0}, {"100", 0}, {"g", 0},  {" 1", 0},  {"00", 0},   {"Ff", 255}};
  for (auto [text, value] : cases) EXPECT_EQ(HexToByte(text), value) << '"' << text << '"';
}

TEST(MacFrames, RepliesAreReadByTheirCodeAndAddressBytes) {
  // A kind 0 read reply has its code at byte 22 and its address at bytes 23 to 28, so it needs 29
  // bytes; the 28-byte reply fails on that.
  Bytes k0(30, 0xEE);
  k0[22] = 125;
  for (int i = 0; i < 6; ++i) k0[23 + i] = static_cast<std::uint8_t>(0x10 + i);
  auto r = DecodeReply(DeviceKind::Olmin, k0);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->code, 125);
  EXPECT_EQ(*r->address, (MacAddress{0x10, 0x11, 0x12, 0x13, 0x14, 0x15}));
  Bytes k0short(28, 0);
  k0short[22] = 125;
  EXPECT_FALSE(DecodeReply(DeviceKind::Olmin, k0short));  // too short for the address
  EXPECT_FALSE(DecodeReply(DeviceKind::Olmin, Bytes(22, 0)));

  // Kind 1 has its code at byte 8 (131 for a read) and the address at bytes 25 to 30.
  Bytes k1(32, 0);
  k1[8] = 131;
  k1[25] = 0x02, k1[30] = 0x99;
  r = DecodeReply(DeviceKind::Limvar, k1);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->code, 131);
  EXPECT_EQ((*r->address)[0], 0x02);
  EXPECT_EQ((*r->address)[5], 0x99);
  EXPECT_FALSE(DecodeReply(DeviceKind::Limvar, Bytes(8, 0)));

  // Kind 2 has its code at byte 2; a read reply (code 1) carries its address at bytes 27 to 32,
  // while a write reply needs only 3 bytes.
  Bytes k2(74, 0);
  k2[2] = 1;
  k2[27] = 0x02;
  r = DecodeReply(DeviceKind::IpModem, k2);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->code, 1);
  EXPECT_EQ((*r->address)[0], 0x02);
  EXPECT_FALSE(DecodeReply(DeviceKind::IpModem, Bytes(20, 1)));  // a read reply without its address
  EXPECT_TRUE(DecodeReply(DeviceKind::IpModem, Bytes(3, 2)));    // a write reply is read by byte 2
}

TEST(MacFrames, EchoIsComparedOnlyOnTheBytesThatCarryTheAddress) {
  const Bytes sent1 = Kind1WriteAddress(Bytes(32, 0), {1, 2, 3, 4, 5, 6});
  Bytes echo = sent1;
  // 136 is a write answer code, yet the echo still matches because kind 1 compares only bytes 9 to
  // 14.
  echo[8] = 136;
  echo[20] = 0x77;  // outside 9-14: ignored
  EXPECT_TRUE(EchoMatches(DeviceKind::Limvar, echo, sent1));
  for (int i = 9; i <= 14; ++i) {
    Bytes bad = echo;
    bad[i] ^= 1;
    EXPECT_FALSE(EchoMatches(DeviceKind::Limvar, bad, sent1)) << i;
  }
  // Kind 2 may differ only in bytes 0, 2 and 73, so bytes far from the address, such as 3, 50 and
  // 72, must match too.
  Bytes reply2(74, 5);
  reply2[2] = 1;
  const Bytes sent2 = Kind2WriteRequest(reply2, {1, 2, 3, 4, 5, 6});
  Bytes echo2 = sent2;
  echo2[0] = 0, echo2[2] = 2, echo2[73] = 0;
  EXPECT_TRUE(EchoMatches(DeviceKind::IpModem, echo2, sent2));
  for (int i : {3, 27, 50, 72}) {
    Bytes bad = echo2;
    bad[i] ^= 0x80;
    EXPECT_FALSE(EchoMatches(DeviceKind::IpModem, bad, sent2)) << i;
  }
  // A write reply while only the read request was sent cannot match.
  EXPECT_FALSE(EchoMatches(DeviceKind::IpModem, echo2, Kind2ReadRequest()));
}

// ---- Replies found in the bytes that came --------------------------------

// Replies as the devices send them, check bytes made here bit by bit (not by
// the program's own functions).
Bytes Kind0Reply(std::uint8_t code, std::uint8_t last = 0x01) {
  // Only the read reply (125) is 30 bytes and carries an address. Every other code gives 24 bytes,
  // with the length at byte 1 and the CRC over the rest in the last byte: Kind0Reply(184) has its
  // CRC at byte 23.
  const std::size_t n = code == 125 ? 30 : 24;
  Bytes r(n, 0);
  r[1] = static_cast<std::uint8_t>(n), r[3] = 2, r[17] = 4, r[22] = code;
  if (code == 125) r[23] = 0x02, r[24] = 0xA7, r[25] = 0xC3, r[28] = last;
  r[n - 1] = BitwiseCrc8(r, n - 1);
  return r;
}
Bytes Kind1Reply(std::uint8_t code, std::uint8_t last = 0x01) {
  // Same layout as a request: preamble, code at byte 8, and an address at bytes 25 to 30 only for
  // the read reply 131, then the sum check at byte 31.
  Bytes r = Concat({{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, code}, Zeros(23)});
  if (code == 131) r[25] = 0x02, r[26] = 0xA7, r[27] = 0xC3, r[30] = last;
  unsigned sum = 2;
  for (int i = 8; i <= 30; ++i) sum += r[i];
  r[31] = static_cast<std::uint8_t>(sum);
  return r;
}
Bytes Kind2Reply(std::uint8_t code, std::uint8_t last = 0x01) {
  Bytes r(74);
  // The filler makes the 74 bytes nonzero, so a reply is recognised by its header 0x48 0xFA, code
  // and check byte, not by zeros.
  for (int i = 0; i < 74; ++i) r[i] = static_cast<std::uint8_t>(i * 13 + 5);
  r[0] = 0x48, r[1] = 0xFA, r[2] = code;
  r[27] = 0x02, r[28] = 0xA7, r[29] = 0xC3, r[32] = last;
  unsigned sum = 0;
  for (int i = 0; i < 73; ++i) sum += r[i];
  r[73] = static_cast<std::uint8_t>(0xFF - (sum & 0xFF));
  return r;
}
Bytes Garbled(Bytes r) {
  // Xor with 0x5A always changes the check byte, leaving the length and code intact, so only the
  // check fails.
  r.back() ^= 0x5A;
  return r;
}
Bytes Head(const Bytes& r, std::size_t n) { return Bytes(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(n)); }
Bytes Tail(const Bytes& r, std::size_t n) { return Bytes(r.end() - static_cast<std::ptrdiff_t>(n), r.end()); }

// Each case: the bytes that came, and the replies taken from them while
// more may come, then once the line is quiet.
struct StreamCase {
  const char* name;
  DeviceKind kind;
  Bytes received;
  std::vector<Bytes> taken;       // in order, the line still open
  std::vector<Bytes> takenQuiet;  // then, the line quiet
  std::size_t left = 0;           // bytes left over at the end
};

// 125, 131 and 1 are the read codes; 184, 136 and 2 the write answers; 56 a kind 0 refusal; 129
// the kind 1 answer to command 1.
TEST(MacFrames, AReplyIsTakenByItsOwnFrameAndStaleBytesBeforeItAreDropped) {
  const Bytes read0 = Kind0Reply(125), written0 = Kind0Reply(184), refused0 = Kind0Reply(56);
  const Bytes read1 = Kind1Reply(131), written1 = Kind1Reply(136), start1 = Kind1Reply(129);
  const Bytes read2 = Kind2Reply(1), written2 = Kind2Reply(2);
  // A tail is dropped as stale, a head is kept as `left` while more may come, and a garbled frame
  // followed by a good one is dropped rather than taken once quiet.
  const StreamCase cases[] = {
      {"kind 0: one read reply", DeviceKind::Olmin, read0, {read0}, {}},
      // A write answered after its press ended, then the next press's read.
      {"kind 0: a late write answer, then the read reply",
       DeviceKind::Olmin,
       Concat({written0, read0}),
       {written0, read0},
       {}},
      {"kind 0: a late refusal, then the read reply",
       DeviceKind::Olmin,
       Concat({refused0, read0}),
       {refused0, read0},
       {}},
      {"kind 0: a late read reply, then the write answer",
       DeviceKind::Olmin,
       Concat({read0, written0}),
       {read0, written0},
       {}},
      {"kind 0: the end of a late answer, then the read reply",
       DeviceKind::Olmin,
       Concat({Tail(written0, 9), read0}),
       {read0},
       {}},
      {"kind 0: the read reply not whole yet", DeviceKind::Olmin, Head(read0, 29), {}, {}, 29},
      {"kind 0: a late answer and the start of the read reply",
       DeviceKind::Olmin,
       Concat({written0, Head(read0, 6)}),
       {written0},
       {},
       6},
      {"kind 0: noise, then the read reply", DeviceKind::Olmin, Concat({{0xFF, 0x00, 0x7D}, read0}), {read0}, {}},
      // A wrong check byte: the reply is taken once the line is quiet.
      {"kind 0: a read reply garbled in its check byte", DeviceKind::Olmin, Garbled(read0), {}, {Garbled(read0)}},
      {"kind 0: a garbled late answer, then the read reply",
       DeviceKind::Olmin,
       Concat({Garbled(written0), read0}),
       {read0},
       {}},
      {"kind 1: a late echo, then the read reply",
       DeviceKind::Limvar,
       Concat({written1, read1}),
       {written1, read1},
       {}},
      {"kind 1: the end of a late echo, then the read reply",
       DeviceKind::Limvar,
       Concat({Tail(written1, 20), read1}),
       {read1},
       {}},
      {"kind 1: a preamble cut short, then the answer to command 1",
       DeviceKind::Limvar,
       Concat({Head(read1, 5), start1}),
       {start1},
       {}},
      {"kind 1: the read reply not whole yet", DeviceKind::Limvar, Head(read1, 31), {}, {}, 31},
      {"kind 1: a read reply garbled in its check byte", DeviceKind::Limvar, Garbled(read1), {}, {Garbled(read1)}},
      {"kind 2: a late write reply, then the read reply",
       DeviceKind::IpModem,
       Concat({written2, read2}),
       {written2, read2},
       {}},
      {"kind 2: the end of a late write reply, then the read reply",
       DeviceKind::IpModem,
       Concat({Tail(written2, 30), read2}),
       {read2},
       {}},
      {"kind 2: the read reply not whole yet", DeviceKind::IpModem, Head(read2, 73), {}, {}, 73},
      {"kind 2: a read reply garbled in its check byte", DeviceKind::IpModem, Garbled(read2), {}, {Garbled(read2)}},
  };
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The same replies whether the bytes come at once or one by one.
    for (const bool byteByByte : {false, true}) {
      Bytes received;
      std::vector<Bytes> taken;
      // Takes replies until TakeReply yields none; TakeReply removes what it consumes from
      // `received`.
      auto takeAll = [&](bool quiet) {
        while (auto r = TakeReply(c.kind, received, quiet)) taken.push_back(*r);
      };
      if (byteByByte) {
        for (std::uint8_t b : c.received) {
          received.push_back(b);
          takeAll(false);
        }
      } else {
        received = c.received;
        takeAll(false);
      }
      EXPECT_EQ(taken, c.taken) << (byteByByte ? "byte by byte" : "at once");
      taken.clear();
      // Only with the line quiet is a whole frame with a bad check byte handed out; afterwards the
      // bytes still held must equal `left`.
      takeAll(true);
      EXPECT_EQ(taken, c.takenQuiet);
      EXPECT_EQ(received.size(), c.left);
    }
  }
}

// Replies come from outside: any bytes of any length are read without
// reaching past their end (the sanitizer build watches this).
TEST(MacFrames, RepliesOfAnyLengthAndContentAreReadSafely) {
  // The fixed seed makes every run draw the same bytes; `next` keeps bits 16 to 23 of the new
  // state.
  std::uint32_t seed = 12345;
  auto next = [&] { return static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 16); };
  for (int length = 0; length <= 80; ++length) {
    for (int round = 0; round < 20; ++round) {
      Bytes reply(length);
      for (auto& b : reply) b = next();
      // Every fourth round plants one kind's read code at its code byte, so decoding goes on to
      // read address bytes instead of stopping at the code.
      if (length > 22 && round % 4 == 0) reply[22] = 125;
      if (length > 8 && round % 4 == 1) reply[8] = 131;
      if (length > 2 && round % 4 == 2) reply[2] = 1;
      for (DeviceKind kind : {DeviceKind::Olmin, DeviceKind::Limvar, DeviceKind::IpModem}) {
        const auto r = DecodeReply(kind, reply);
        if (r && r->address) {
          // A loose floor only: the loop mainly exercises the reads themselves on every length
          // from 0 to 80.
          EXPECT_GE(reply.size(), 15u);
        }
        // The result is discarded; comparing against a sent frame half as long exercises frames of
        // unequal lengths.
        EchoMatches(kind, reply, Bytes(length / 2, 0));
      }
    }
  }
}

}  // namespace
}  // namespace vx::macwriter
