#pragma once
// The USB programmer's packets. The programmer shows up as a COM port
// (19200 baud, 8N1) and keeps eight numbered files; the program opens one
// file, moves it in 16-byte blocks and closes it. Requests and replies share
// one frame:
//   byte 0        the packet length n, this byte and the check byte included
//   byte 1        request: the command; reply: status (0 done, else refused)
//   bytes 2..n-2  payload / reply data
//   byte n-1      check byte: 255 minus the low 8 bits of the sum of the
//                 bytes before it
// Every function here reads only the bytes it is given: a reply too short
// for what is read from it is refused, never read past.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vx::programmer {

using Bytes = std::vector<std::uint8_t>;

inline constexpr int kBlockSize = 16;
inline constexpr char kLineSettings[] = "19200,n,8,1";

// The programmer's commands.
enum ProgrammerCommand : std::uint8_t {
  ReadBlock = 1,
  WriteBlock = 2,
  OpenForWrite = 4,
  OpenForRead = 5,
  CloseFile = 6,
  IdentifyProgrammer = 8,
};

// 255 minus the low 8 bits of the sum of the bytes.
std::uint8_t SumCheckByte(std::span<const std::uint8_t> bytes);

// The request packet of a command: `file` is the file number of the two
// open commands, `block` the 16 data bytes of WriteBlock (missing bytes are
// sent as 0). Empty for a command that is not one of the programmer's.
Bytes BuildPacket(std::uint8_t command, std::uint8_t file = 0, std::span<const std::uint8_t> block = {});

// The length of the reply a request waits for: 19 for ReadBlock, else 3.
int ReplyLength(std::uint8_t command);

// True when the last byte of the reply is the check byte of those before
// it; false for an empty reply.
bool ReplyCheckPasses(std::span<const std::uint8_t> reply);

// The identity rule of the identify reply: byte 2 is 8, byte 4 'U' and byte
// 6 'S'; or byte 1 is 8 and byte 2 'U'. Bytes 1, 2, 4 and 6 are read in
// either case, so a reply shorter than 7 bytes is not the programmer's.
inline constexpr std::size_t kIdentityMinLength = 7;
bool IsProgrammerIdentity(std::span<const std::uint8_t> reply);

// A ReadBlock reply: 19 bytes, byte 0 = 3 when the file has ended, bytes 2
// to 17 the block.
inline constexpr std::size_t kReadReplyLength = 19;
bool IsEndOfFile(std::span<const std::uint8_t> reply);

// The signatures of the images the programmer holds: two ASCII characters
// at the start of the image, the panel type and the image size.
struct ImageSignature {
  char first;
  char second;
  int panelType;
  int size;
};
// The row of the two characters; nullptr for characters outside the table.
const ImageSignature* FindSignature(std::uint8_t first, std::uint8_t second);

// Where the two signature characters stand in the first block of a file,
// as an index into the block. A file a panel left (files 5 to 8, read for
// import) carries them at bytes 0 and 1, whatever its type. An image the
// program wrote carries them at bytes 1 and 2 (byte 0 is 0) when its panel
// type is one of the table's. A type-17 image carries none: its bytes 1 and
// 2 are the panel's mode and entry delay, 0 being a value of each, so for a
// written type-17 image (and one of a type outside the table) there is
// nothing, and the verification judges it by its every byte alone.
std::optional<std::size_t> SignatureOffset(bool writtenImage, int panelType);

// Whether the verification would refuse an image of the panel type by its
// signature alone, once written: the type's image carries one, and its
// place holds a 0 (or lies beyond the image) or another type's signature.
// Characters outside the table are left to the byte-by-byte comparison, as
// the verification leaves them; a type-17 image is never refused so.
bool SignatureRefused(std::span<const std::uint8_t> image, int panelType);

// What a reply to ReadBlock gives, judged as the exchange judges it: the
// check byte, the end of the file, the signature of a first block at
// `signatureAt` (an index into the block, SignatureOffset; none: no
// signature is looked for).
struct ReadReply {
  bool checked = false;         // length 19 and the check byte passes
  bool endOfFile = false;       // byte 0 is 3
  bool emptySignature = false;  // a signature character looked for is 0
  const ImageSignature* signature = nullptr;
  std::span<const std::uint8_t> block;  // the 16 data bytes (empty unless checked and not the end)
};
ReadReply ParseReadReply(std::span<const std::uint8_t> reply, std::optional<std::size_t> signatureAt);

}  // namespace vx::programmer
