#pragma once
// The compiled HTML help format (".chm", an ITSF file) read without trusting
// it. The header, the directory of files (the listing chunks) and the two
// content sections (section 0 stored as it is, section 1 compressed with
// LZX in 32 KiB frames and described by its control data and reset table)
// are checked against the size of the file before anything is allocated or
// read: a file whose header, directory or sections do not fit it, or whose
// directory gives any file a place outside its section, is refused whole.
// A file inside the help file comes out whole or not at all.
//
// The help window (help.h) reads its pages, pictures and style sheets
// through ChmFile; nothing here throws, and nothing reads past what it was
// given.
#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vx::ui {

// The LZX decompressor of the compressed section: frames of 32 KiB decoded
// in order from a reset point on, each from its own compressed bytes (the
// stream restarts its bit reader at every frame). Matches never reach back
// before the last reset, nor past their block or the 32 KiB of their frame;
// the stream's last frame may be shorter than the 32 KiB its compressor
// filled.
class LzxDecoder {
 public:
  static constexpr std::size_t kFrameSize = 0x8000;

  // `windowBits` from 15 to 21; anything else makes a decoder that decodes
  // nothing.
  explicit LzxDecoder(int windowBits);

  // Starts a new stream (the section's reset points).
  void Reset();
  // Decodes the next frame, `outSize` bytes (at most kFrameSize; only the
  // last frame of a stream is shorter), from the frame's compressed bytes.
  // False when the bytes are no valid stream here: then the decoder decodes
  // nothing more until Reset.
  bool DecodeFrame(const std::uint8_t* in, std::size_t inSize, std::uint8_t* out, std::size_t outSize);

 private:
  class Bits;
  struct Tree {
    std::vector<std::uint16_t> symbols;  // by code length, then by symbol
    std::uint16_t counts[17] = {};       // codes of each length
    bool Build(const std::uint8_t* lengths, int n);
    int Decode(Bits& bits) const;  // -1: no symbol has the code read
  };

  bool ReadBlockHeader(Bits& bits);
  bool ReadLengths(Bits& bits, std::uint8_t* lengths, int first, int last);
  bool DecodeRun(Bits& bits, std::uint32_t run, std::uint32_t room, std::uint32_t* produced);
  void TranslateCalls(std::uint8_t* out, std::size_t size);

  int slots_ = 0;  // position slots of the window; 0: no valid window
  std::uint32_t windowSize_ = 0;
  std::vector<std::uint8_t> window_;
  std::uint32_t windowPos_ = 0;
  std::uint64_t sinceReset_ = 0;  // bytes decoded since the reset
  bool failed_ = false;

  // A table's last run of lengths may go on past its end, by 50 entries at
  // most (a run is 51 entries at most): the tables keep spare entries for it.
  static constexpr int kSpareLengths = 50;

  std::uint32_t r0_ = 1, r1_ = 1, r2_ = 1;
  std::uint8_t mainLengths_[256 + 50 * 8 + kSpareLengths] = {};
  std::uint8_t lengthLengths_[249 + kSpareLengths] = {};
  std::uint8_t alignedLengths_[8] = {};
  Tree main_, length_, aligned_;

  int blockType_ = 0;
  std::uint32_t blockLength_ = 0, blockRemaining_ = 0;
  bool headerRead_ = false;

  bool intelStarted_ = false;
  std::uint32_t intelFileSize_ = 0;
  std::int64_t intelPos_ = 0;
  std::uint32_t framesSinceReset_ = 0;
};

// One compiled help file. Not for several threads at once.
class ChmFile {
 public:
  // The largest file inside a help file that is read (a help page, a picture
  // or a style sheet is far smaller); a larger one reads as nothing.
  static constexpr std::uint64_t kMaxRead = std::uint64_t(64) << 20;

  // Reads the header and the whole directory of the help file on `device`
  // (open for reading, seekable) and checks them; nullptr when the bytes are
  // no compiled help file or a damaged one. The device is kept, and closed
  // with the ChmFile (or at once when it is refused).
  static std::unique_ptr<ChmFile> Open(std::unique_ptr<QIODevice> device);
  ~ChmFile();
  ChmFile(const ChmFile&) = delete;
  ChmFile& operator=(const ChmFile&) = delete;

  // Whether the directory lists `path` (from the root: "/outline_10.htm";
  // letter case does not matter).
  bool Holds(const QString& path) const;
  // The bytes of the file at `path`; nothing when the directory does not
  // list it, when it lies in a section this reader does not know, when it
  // is larger than kMaxRead, or when its bytes cannot be read or
  // decompressed (a damaged help file).
  std::optional<QByteArray> Read(const QString& path) const;
  // Every name the directory lists, in its order.
  const QStringList& Names() const { return names_; }

 private:
  struct Entry {
    std::uint64_t section = 0, offset = 0, length = 0;
  };
  // The compressed section: where its frames lie in the content file.
  struct Compressed {
    std::uint64_t contentStart = 0;  // in the file
    std::uint64_t length = 0;        // decompressed
    std::uint64_t resetFrames = 0;   // frames between two resets
    int windowBits = 0;
    std::vector<std::uint64_t> frameStarts;  // one more than there are frames
  };

  explicit ChmFile(std::unique_ptr<QIODevice> device);
  bool ReadDirectory();
  bool ReadListingChunk(const QByteArray& chunk, std::int64_t* next);
  bool SetUpCompressed();
  const Entry* Find(const QString& path) const;
  std::optional<QByteArray> At(std::uint64_t offset, std::uint64_t length) const;
  std::optional<QByteArray> Decompress(std::uint64_t offset, std::uint64_t length) const;
  const QByteArray* Frame(std::uint64_t frame) const;

  std::unique_ptr<QIODevice> device_;
  std::uint64_t size_ = 0;
  std::uint64_t dataOffset_ = 0;
  QHash<QString, Entry> entries_;  // by the name in lower case
  QStringList names_;
  std::optional<Compressed> compressed_;

  // The decoder goes on from the last frame it decoded; a few frames are
  // kept for the pages and pictures that share them.
  mutable std::unique_ptr<LzxDecoder> decoder_;
  mutable std::uint64_t decoderNext_ = 0;  // the frame the decoder decodes next
  mutable std::vector<std::pair<std::uint64_t, QByteArray>> frames_;
};

}  // namespace vx::ui
