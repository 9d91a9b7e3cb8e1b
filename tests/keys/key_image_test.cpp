// The layout of an image on a key: capacities, the pages of
// the 1-Wire writer and of the USB reader.
#include <gtest/gtest.h>

#include <numeric>

#include "keys/key_image.h"
#include "platform/onewire/one_wire.h"

namespace vx::keys {
namespace {

// Each byte is i × 7 + 3 kept to its low 8 bits, so neighbouring bytes differ and a page taken
// from the wrong offset fails the comparisons.
Bytes Image(std::size_t n) {
  Bytes image(n);
  for (std::size_t i = 0; i < n; ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return image;
}

TEST(KeyCapacity, ComesFromTheFamilyDigit) {
  struct Case {
    const char* id;
    int capacity;
  };
  // The capacity follows the identifier's last two characters: 06 gives 512, 08 gives 125, 0A
  // gives 2044 and 0C gives 8188. The foreign, short and empty identifiers give 0.
  for (const Case c : {Case{"5F00000000AB0106", 512}, Case{"5F00000000AB0108", 125}, Case{"5F00000000AB010A", 2044},
                       Case{"5F00000000AB010C", 8188}, Case{"XX00123456789A01", 0}, Case{"1234", 0}, Case{"", 0}})
    EXPECT_EQ(KeyCapacity(c.id), c.capacity) << c.id;
}

TEST(TouchMemoryPackets, CutTheImageIntoNumberedPagesAndATail) {
  struct Case {
    int type;
    int length;
    int lastPage;
    std::size_t lastData;
  };
  // For 2528 bytes, 105 full pages take 105 × 24 = 2520 bytes, and the tail carries the other 8
  // plus a closing 0, hence 9. 2192 leaves 8 after 91 pages, and 1168 leaves 16 after 48.
  const Case cases[] = {{10, 2528, 105, 9}, {8, 2192, 91, 9}, {18, 1168, 48, 17}, {14, 1168, 48, 17}};
  for (const Case& c : cases) {
    const Bytes image = Image(static_cast<std::size_t>(c.length));
    const auto packets = TouchMemoryPackets(image, c.length, c.type);
    ASSERT_EQ(packets.size(), static_cast<std::size_t>(c.lastPage + 1)) << c.type;
    for (int p = 0; p < c.lastPage; ++p) {
      ASSERT_EQ(packets[p].page, p);
      ASSERT_EQ(packets[p].data.size(), 25u);
      EXPECT_TRUE(std::equal(packets[p].data.begin(), packets[p].data.end() - 1, image.begin() + 24 * p));
      // A full page's packet is 24 image bytes followed by the next page's number, while the tail
      // ends in 0.
      EXPECT_EQ(packets[p].data.back(), p + 1);
    }
    EXPECT_EQ(packets.back().data.size(), c.lastData);
    EXPECT_EQ(packets.back().data.back(), 0);
    EXPECT_EQ(packets.back().data.front(), image[static_cast<std::size_t>(24 * c.lastPage)]);
  }
  EXPECT_TRUE(TouchMemoryPackets(Image(2000), 2528, 10).empty()) << "an image shorter than its length";
  // Panel types below 8: one packet of 8 × byte 8 + 16 bytes.
  Bytes small = Image(512);
  // Byte 8 set to 1 asks for 8 × 1 + 16 = 24 bytes, exactly one packet, so the packet is the
  // image's first 24 bytes.
  small[8] = 1;
  const auto one = TouchMemoryPackets(small, 512, 3);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].data, Bytes(small.begin(), small.begin() + 24));
  small[8] = 2;
  EXPECT_TRUE(TouchMemoryPackets(small, 512, 3).empty()) << "32 bytes do not fit a page's packet";
}

TEST(UsbPageBuffer, HoldsThePacketsOrTheLengthHeaderedBlock) {
  const Bytes image = Image(2528);
  const Bytes pages = UsbPageBuffer(image, 2528, 10);
  ASSERT_EQ(pages.size(), 106u * 32);
  EXPECT_EQ(ImageFromPages(pages, 10, 2528), image) << "the key read back gives the image";
  // The builder's buffer is one byte longer than the image: that byte is
  // not written, and the last page holds 8 image bytes and 0.
  Bytes built = image;
  built.push_back(0xEE);
  EXPECT_EQ(UsbPageBuffer(built, 2528, 10), pages);
  // The last page's length byte is 2528 mod 24 + 1 = 9, while a full page such as page 3 carries
  // 25.
  EXPECT_EQ(pages[105 * 32], 9);
  EXPECT_TRUE(UsbPageBuffer(Image(2000), 2528, 10).empty()) << "an image shorter than its length";
  EXPECT_EQ(pages[3 * 32], 25);
  Bytes broken = pages;
  // One flipped bit in page 7's data is enough for the read-back to be refused.
  broken[7 * 32 + 5] ^= 1;
  EXPECT_FALSE(ImageFromPages(broken, 10, 2528));

  struct Case {
    std::size_t n;
    std::size_t block;
    std::size_t pages;
    Bytes head;
  };
  // For panel type 5 the block is a length header, the image and a two-byte check. 200 bytes take
  // a 1-byte header and 203 bytes in 7 pages, while 300 is written as 255 then 45, giving 2 + 300
  // + 2 = 304 bytes in 10 pages. The 512 passed as length neither cuts nor refuses these shorter
  // images.
  for (const Case& c : {Case{200, 203, 7, {200}}, Case{300, 304, 10, {255, 45}}}) {
    const Bytes img = Image(c.n);
    const Bytes buffer = UsbPageBuffer(img, 512, 5);
    ASSERT_EQ(buffer.size(), c.pages * 32) << c.n;
    EXPECT_TRUE(std::equal(c.head.begin(), c.head.end(), buffer.begin()));
    EXPECT_TRUE(std::equal(img.begin(), img.end(), buffer.begin() + static_cast<std::ptrdiff_t>(c.head.size())));
    // The check is the CRC-16 from seed 0 over everything before it, inverted and stored low byte
    // first.
    const std::uint16_t crc = static_cast<std::uint16_t>(~onewire::Crc16(buffer.data(), c.block - 2, 0));
    EXPECT_EQ(buffer[c.block - 2], crc & 0xFF);
    EXPECT_EQ(buffer[c.block - 1], crc >> 8);
    EXPECT_TRUE(std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(c.block), buffer.end(),
                            [](auto b) { return b == 0; }));
  }
  EXPECT_TRUE(UsbPageBuffer({}, 2528, 10).empty());
}

}  // namespace
}  // namespace vx::keys
