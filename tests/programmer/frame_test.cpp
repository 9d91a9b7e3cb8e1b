// The programmer's packets as they go on the wire, and the reading of its
// replies: check byte, identity, end of file and image signatures.
#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "programmer/programmer_frame.h"

namespace vx::programmer {
namespace {

TEST(ProgrammerFrame, RequestsGoOutByteForByte) {
  struct Case {
    std::uint8_t command, file;
    Bytes expected;
  };
  const Bytes zeros(16, 0);
  Bytes write0{0x13, 0x02};
  write0.insert(write0.end(), 16, 0);
  write0.push_back(0xEA);
  for (const Case& c : {
           Case{IdentifyProgrammer, 0, {0x03, 0x08, 0xF4}},
           Case{OpenForWrite, 1, {0x04, 0x04, 0x01, 0xF6}},
           Case{OpenForWrite, 4, {0x04, 0x04, 0x04, 0xF3}},
           Case{OpenForRead, 5, {0x04, 0x05, 0x05, 0xF1}},
           Case{CloseFile, 0, {0x03, 0x06, 0xF6}},
           Case{ReadBlock, 0, {0x03, 0x01, 0xFB}},
           Case{WriteBlock, 0, write0},
           Case{3, 0, {}},
           Case{0, 0, {}},
       })
    EXPECT_EQ(BuildPacket(c.command, c.file, c.command == WriteBlock ? zeros : Bytes{}), c.expected) << int(c.command);
}

TEST(ProgrammerFrame, AWriteCarriesItsBlockAndAShortBlockIsPaddedWithZeros) {
  const Bytes block{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const Bytes p = BuildPacket(WriteBlock, 0, block);
  ASSERT_EQ(p.size(), 19u);
  EXPECT_TRUE(std::equal(block.begin(), block.end(), p.begin() + 2));
  EXPECT_TRUE(ReplyCheckPasses(p));
  const Bytes shortOne = BuildPacket(WriteBlock, 0, Bytes{0xAA});
  EXPECT_EQ(shortOne[2], 0xAA);
  EXPECT_EQ(shortOne[3], 0);
  EXPECT_EQ(ReplyLength(ReadBlock), 19);
  for (std::uint8_t c : {WriteBlock, OpenForWrite, OpenForRead, CloseFile}) EXPECT_EQ(ReplyLength(c), 3);
}

TEST(ProgrammerFrame, RepliesPassTheCheckOnlyWithTheirCheckByte) {
  struct Case {
    Bytes reply;
    bool passes;
  };
  for (const Case& c : {Case{{0x03, 0x00, 0xFC}, true}, Case{{0x03, 0x01, 0xFB}, true}, Case{{0x03, 0x00, 0xFB}, false},
                        Case{{}, false}, Case{{0xFE}, false}, Case{{0x00}, false}})
    EXPECT_EQ(ReplyCheckPasses(c.reply), c.passes);
}

TEST(ProgrammerFrame, TheIdentityRuleNeverReadsPastAShortReply) {
  struct Case {
    Bytes reply;
    bool programmer;
  };
  for (const Case& c : {
           Case{{9, 0, 8, 1, 'U', 2, 'S', 3, 0}, true},
           Case{{9, 8, 'U', 0, 0, 0, 0}, true},  // second form, whatever follows
           Case{{9, 8, 'U', 0, 0, 0, 0, 7, 7, 7, 7}, true},
           Case{{9, 8, 'U', 0, 0, 0}, false},  // six bytes: too short to test
           Case{{9, 8, 'U'}, false},
           Case{{3, 0, 8, 1, 'U', 2, 'T'}, false},
           Case{{3, 0, 8, 1, 'V', 2, 'S'}, false},
           Case{{3, 7, 'U', 1, 'U', 2, 'X'}, false},
           Case{{}, false},
       })
    EXPECT_EQ(IsProgrammerIdentity(c.reply), c.programmer) << c.reply.size();
}

TEST(ProgrammerFrame, SignaturesNameTypeAndSize) {
  struct Case {
    char a, b;
    int type, size;
  };
  for (const Case& c : {Case{'1', '6', 8, 2192}, Case{'2', '4', 9, 2192}, Case{'M', 'D', 10, 2528},
                        Case{'M', '3', 10, 2682}, Case{'M', 'G', 22, 2682}, Case{'C', '3', 13, 1168},
                        Case{'C', '5', 14, 1168}, Case{'C', '6', 15, 1168}, Case{'C', '8', 16, 1168}}) {
    const ImageSignature* s = FindSignature(static_cast<std::uint8_t>(c.a), static_cast<std::uint8_t>(c.b));
    ASSERT_NE(s, nullptr) << c.a << c.b;
    EXPECT_EQ(s->panelType, c.type);
    EXPECT_EQ(s->size, c.size);
  }
  EXPECT_EQ(FindSignature('6', '1'), nullptr);
  EXPECT_EQ(FindSignature('Z', 'Z'), nullptr);
}

// A file a panel left is signed at its bytes 0 and 1 whatever its type; an
// image the program wrote at bytes 1 and 2 when its type is one of the
// table's, and a type-17 image nowhere.
TEST(ProgrammerFrame, TheSignatureStandsWhereTheFileKindAndThePanelTypePutIt) {
  const std::set<int> signed_ = {8, 9, 10, 13, 14, 15, 16, 22};
  for (int type = 0; type <= 64; ++type) {
    SCOPED_TRACE(type);
    EXPECT_EQ(SignatureOffset(false, type), std::optional<std::size_t>(0));
    EXPECT_EQ(SignatureOffset(true, type),
              signed_.count(type) ? std::optional<std::size_t>(1) : std::optional<std::size_t>());
  }
  EXPECT_EQ(SignatureOffset(true, 17), std::nullopt);
}

// An image goes to the programmer only when its verification could take
// its signature: a 0 where its type carries one, or another type's
// signature, is refused; characters outside the table are left to the
// comparison; a type-17 image carries none, and the zeros of its mode and
// entry delay are values.
TEST(ProgrammerFrame, AnImageIsRefusedBeforeItIsWrittenOnlyForASignatureItsVerificationRefuses) {
  struct Case {
    int type;
    Bytes start;
    bool refused;
  };
  for (const Case& c : {
           Case{8, {0, '1', '6', 5}, false},
           Case{9, {0, '2', '4', 5}, false},
           Case{10, {0, 'M', 'D', 5}, false},
           Case{22, {0, 'M', 'G', 5}, false},
           Case{13, {0, 'C', '3', 5}, false},
           Case{14, {0, 'C', '5', 5}, false},
           Case{15, {0, 'C', '6', 5}, false},
           Case{16, {0, 'C', '8', 5}, false},
           Case{8, {0, 0, 0, 5}, true},
           Case{8, {0, '1', 0, 5}, true},
           Case{13, {0, 0, '3', 5}, true},
           Case{8, {0, '2', '4', 5}, true},   // another type's
           Case{10, {0, 'M', 'G', 5}, true},  // another type's
           Case{22, {0, 'M', '3', 5}, true},  // a type-10 panel's file signature
           Case{16, {'C', '8', 0, 5}, true},  // a panel's file, one byte early
           Case{8, {0, 'Z', 'Z', 5}, false},  // outside the table: the comparison judges
           Case{8, {0, 10, 17, 5}, false},
           Case{8, {0, '1'}, true},  // too short to hold it
           Case{8, {}, true},
           Case{17, {9, 0, 30, 30}, false},
           Case{17, {9, 0, 0, 0}, false},
           Case{17, {0, 0, 0, 0}, false},
           Case{17, {0, '1', '6', 0}, false},
           Case{17, {}, false},
       }) {
    EXPECT_EQ(SignatureRefused(c.start, c.type), c.refused) << c.type << " " << c.start.size();
  }
}

Bytes ReadReplyOf(std::uint8_t first, std::initializer_list<std::uint8_t> data) {
  Bytes r(19, 0);
  r[0] = first;
  std::size_t i = 2;
  for (std::uint8_t b : data) r[i++] = b;
  r[18] = SumCheckByte(std::span(r).first(18));
  return r;
}

TEST(ProgrammerFrame, AReadReplyIsJudgedWithoutReadingPastIt) {
  {
    const ReadReply r = ParseReadReply(ReadReplyOf(19, {'C', '5', 1}), 0);
    EXPECT_TRUE(r.checked);
    EXPECT_FALSE(r.endOfFile);
    ASSERT_NE(r.signature, nullptr);
    EXPECT_EQ(r.signature->panelType, 14);
    EXPECT_EQ(r.block.size(), 16u);
  }
  {
    // While a written file is verified the signature stands one byte later.
    const ReadReply r = ParseReadReply(ReadReplyOf(19, {0, '1', '6'}), 1);
    ASSERT_NE(r.signature, nullptr);
    EXPECT_EQ(r.signature->panelType, 8);
  }
  EXPECT_TRUE(ParseReadReply(ReadReplyOf(19, {0, '6'}), 0).emptySignature);
  EXPECT_EQ(ParseReadReply(ReadReplyOf(19, {'Z', 'Z'}), 0).signature, nullptr);
  EXPECT_TRUE(ParseReadReply(ReadReplyOf(3, {'C', '5'}), 0).endOfFile);
  EXPECT_TRUE(ParseReadReply(ReadReplyOf(3, {}), 0).block.empty());
  Bytes broken = ReadReplyOf(19, {'C', '5'});
  broken[18] ^= 1;
  EXPECT_FALSE(ParseReadReply(broken, 0).checked);
  EXPECT_FALSE(ParseReadReply(Bytes{3, 0, 0xFC}, 0).checked);
  EXPECT_TRUE(ParseReadReply(ReadReplyOf(19, {'C', '5'}), 15).emptySignature);  // past the data: none
  {
    // A written type-17 image: no signature is looked for, its zeros are data.
    const Bytes reply = ReadReplyOf(19, {9, 0, 30, 30});
    const ReadReply r = ParseReadReply(reply, std::nullopt);
    EXPECT_TRUE(r.checked);
    EXPECT_FALSE(r.emptySignature);
    EXPECT_EQ(r.signature, nullptr);
    ASSERT_EQ(r.block.size(), 16u);
    EXPECT_EQ(r.block[0], 9);
  }
}

}  // namespace
}  // namespace vx::programmer
