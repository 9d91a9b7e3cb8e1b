// Writing a panel image onto a key: through the 1-Wire layer onto an
// in-memory key, and through the emulated USB reader, with pages refused,
// keys too small and a reader unplugged in the middle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keys/key_writer.h"
#include "keys/reader_links.h"
#include "platform/serial/comm_port.h"
#include "reader_emulators.h"

namespace vx::keys {
namespace {

using namespace std::chrono_literals;

// Bytes follow (i × 13 + 5) mod 256, so neighbouring bytes differ and a page written at the wrong
// offset changes the read-back.
Bytes Image(std::size_t n) {
  Bytes image(n);
  for (std::size_t i = 0; i < n; ++i) image[i] = static_cast<std::uint8_t>((i * 13 + 5) & 0xFF);
  return image;
}

// Records each view callback by name in call order, and each panel code passed to markWritten.
// With markFails set, markWritten throws instead, as a lost database would.
struct Record {
  std::vector<std::string> events;
  std::vector<std::int32_t> marked;
  bool markFails = false;
  // The callbacks capture this, so the Record must outlive any call made through the returned
  // view.
  KeyWriteView View() {
    KeyWriteView v;
    v.capacityRefused = [this] { events.push_back("capacity"); };
    v.writing = [this] { events.push_back("writing"); };
    v.failed = [this] { events.push_back("failed"); };
    v.succeeded = [this] { events.push_back("succeeded"); };
    v.markWritten = [this](std::int32_t panel) {
      if (markFails) throw std::runtime_error("database gone");
      marked.push_back(panel);
      return true;
    };
    return v;
  }
};

// Read last byte first in hex, this ROM spells 996655443322110C, the identifier the jobs carry.
const onewire::Rom kKey0C = {0x0C, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x99};

// exportSize always equals the image length here. Panel code 42 is what markWritten must receive
// on success.
KeyWriteJob Job(const std::string& id, int type, std::size_t length) {
  KeyWriteJob job;
  job.identifier = id;
  job.image = Image(length);
  job.exportSize = static_cast<int>(length);
  job.panelType = type;
  job.panelCode = 42;
  return job;
}

struct MemoryKey {
  onewire::MemoryAdapter adapter;
  std::int32_t session = 0;
  explicit MemoryKey(const onewire::Rom& rom) {
    adapter.Touch(1, rom);
    session = adapter.StartSession(1, 1);
    adapter.Setup(session);
    adapter.Next(session);
  }
  Bytes Pages() const {
    Bytes out;
    for (const auto& [page, bytes] : adapter.KeyOn(1)->pages) {
      // Each page starts at offset page × 32, so a page the writer skipped leaves zeros rather
      // than shifting the pages after it.
      out.resize(static_cast<std::size_t>(page) * 32);
      out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
  }
};

TEST(WriteKeyTouchMemory, WritesEveryPageAndMarksThePanel) {
  MemoryKey key(kKey0C);
  Record rec;
  const KeyWriteJob job = Job("996655443322110C", 10, 2528);
  // A result of 2 means the image was written and the panel marked; every failure below returns 0.
  EXPECT_EQ(WriteKeyTouchMemory(key.adapter, key.session, job, rec.View()), 2);
  EXPECT_EQ(key.adapter.KeyOn(1)->pages.size(), 106u);
  EXPECT_EQ(ImageFromPages(key.Pages(), 10, 2528), job.image) << "the key read back gives the image";
  EXPECT_EQ(rec.marked, (std::vector<std::int32_t>{42}));
  EXPECT_EQ(rec.events, (std::vector<std::string>{"writing", "succeeded"}));
  EXPECT_EQ(key.adapter.OpenSessions(), 0) << "the writer ends the session";
}

TEST(WriteKeyTouchMemory, RefusesSmallKeysAndStopsAtARefusedPage) {
  struct Case {
    std::string id;
    int type;
    std::size_t length;
    int failPage;  // -1 none
    bool removeEarly;
    bool markFails;
    int result;
    std::vector<std::string> events;
  };
  // Identifier 9966554433221108 ends in 08, a 125-byte key that cannot hold 512 bytes. The
  // 15-character identifier is refused for the type 8 image but accepted for type 18.
  const Case cases[] = {
      {"99665544332211A", 8, 2192, -1, false, false, 0, {"capacity"}},
      {"99665544332211A", 18, 1168, -1, false, false, 2, {"writing", "succeeded"}},
      {"9966554433221108", 1, 512, -1, false, false, 0, {"capacity"}},
      {"XX00123456789A01", 10, 2528, -1, false, false, 0, {"capacity"}},
      {"996655443322110C", 10, 2528, 7, false, false, 0, {"writing", "failed"}},
      {"996655443322110C", 10, 2528, -1, true, false, 0, {"writing", "failed"}},
      {"996655443322110C", 10, 2528, -1, false, true, 0, {"writing", "failed"}},
  };
  for (const Case& c : cases) {
    MemoryKey key(kKey0C);
    // Page 7 refused, the key gone after 50 writes, or a throwing markWritten each end as writing
    // then failed with result 0. The exception does not escape the writer.
    if (c.failPage >= 0) key.adapter.FailWrites(1, c.failPage);
    if (c.removeEarly) key.adapter.RemoveAfterWrites(1, 50);
    Record rec;
    rec.markFails = c.markFails;
    EXPECT_EQ(WriteKeyTouchMemory(key.adapter, key.session, Job(c.id, c.type, c.length), rec.View()), c.result) << c.id;
    EXPECT_EQ(rec.events, c.events) << c.id << " " << c.type;
    // Nothing is marked unless the write succeeded, and a throwing markWritten records nothing
    // either.
    EXPECT_EQ(rec.marked.empty(), c.result != 2 || c.markFails) << c.id;
  }
}

TEST(WriteKeyUsbReader, RetriesAPageElevenTimesButNotTwelve) {
  for (const int refusals : {11, 12}) {
    int attempts = 0;
    std::vector<UsbCommand> sent;
    const UsbSend send = [&](UsbCommand c, std::uint8_t page, const Bytes&) {
      sent.push_back(c);
      if (c != UsbCommand::WritePage || page != 3) return true;
      // Page 3 is refused until its attempt count exceeds refusals. 11 refusals let the 12th
      // attempt through, while 12 refusals refuse every attempt.
      return ++attempts > refusals;
    };
    Record rec;
    const int result = WriteKeyUsbReader(send, Job("996655443322110C", 10, 2528), rec.View());
    EXPECT_EQ(result, refusals == 11 ? 2 : 0) << refusals;
    // Both runs stop at 12 attempts on page 3: success on the last one, or giving up after it.
    EXPECT_EQ(attempts, refusals == 11 ? 12 : 12) << refusals;
    EXPECT_EQ(sent.front(), UsbCommand::WriteStart);
    EXPECT_EQ(sent.back(), UsbCommand::WriteEnd) << "the end is sent however the write ends";
    EXPECT_EQ(rec.marked.empty(), refusals == 12);
  }
}

class UsbReaderLinkTest : public ::testing::Test {
 protected:
  // Short waits keep the emulated timeouts quick. TearDown restores the defaults because Waits()
  // is a shared setting that would otherwise carry over into later tests.
  void SetUp() override {
    Waits().detect = 300ms;
    Waits().command = 300ms;
    Waits().frameRest = 100ms;
  }
  void TearDown() override { Waits() = ReaderWaits{}; }
  serial::CommPort port;
};

TEST_F(UsbReaderLinkTest, FindsTheReaderOnItsPortOnly) {
  testing::UsbReaderEmulator reader;
  testing::UsbReaderEmulator silent;
  silent.Silent(true);
  testing::UsbReaderEmulator tenBytes;
  tenBytes.AnswerDetectWithTenBytes(true);
  // COM1 answers with ten bytes, COM2 stays silent, COM3 is the reader.
  const serial::PortMap map = {{1, tenBytes.DevicePath()}, {2, silent.DevicePath()}, {3, reader.DevicePath()}};
  // The ten-byte detect answer and the silence are both passed over, and the search leaves the
  // port closed after finding COM3.
  EXPECT_EQ(FindUsbReader(port, 0, map), 3);
  EXPECT_FALSE(port.IsOpen());
  // With only a silent reader and a missing device, 0 means no reader was found.
  EXPECT_EQ(FindUsbReader(port, 4, {{4, silent.DevicePath()}, {5, "/nonexistent/tty"}}), 0);
}

TEST_F(UsbReaderLinkTest, WritesAKeyThroughTheReader) {
  testing::UsbReaderEmulator reader;
  ASSERT_EQ(OpenReaderPort(port, 7, {{7, reader.DevicePath()}}), 0);
  // Page 5 is refused three times, so 106 pages take 106 + 3 attempts. The emulator was given no
  // image length, so it accepts any packet.
  reader.RefusePage(5, 3);
  const UsbSend send = [&](UsbCommand c, std::uint8_t page, const Bytes& pages) {
    return SendUsbReaderCommand(port, c, page, pages);
  };
  Record rec;
  const KeyWriteJob job = Job("996655443322110C", 10, 2528);
  ASSERT_EQ(WriteKeyUsbReader(send, job, rec.View()), 2);
  EXPECT_EQ(reader.BadCrcFrames(), 0);
  EXPECT_EQ(reader.Starts(), 1);
  EXPECT_EQ(reader.Ends(), 1);
  EXPECT_EQ(reader.PageAttempts(), 106 + 3);
  Bytes pages;
  for (const auto& [page, bytes] : reader.Pages()) {
    // The reader's pages must come back contiguous, page n at offset n × 32, for the image to be
    // rebuilt.
    ASSERT_EQ(pages.size(), static_cast<std::size_t>(page) * 32);
    pages.insert(pages.end(), bytes.begin(), bytes.end());
  }
  EXPECT_EQ(ImageFromPages(pages, 10, 2528), job.image);
  EXPECT_EQ(rec.marked, (std::vector<std::int32_t>{42}));
}

TEST_F(UsbReaderLinkTest, AReaderUnpluggedMidWriteLeavesThePanelUnmarked) {
  // A short command wait lets each unanswered page attempt time out quickly.
  Waits().command = 30ms;
  testing::UsbReaderEmulator reader;
  ASSERT_EQ(OpenReaderPort(port, 7, {{7, reader.DevicePath()}}), 0);
  reader.UnplugAfterPages(10);
  const UsbSend send = [&](UsbCommand c, std::uint8_t page, const Bytes& pages) {
    return SendUsbReaderCommand(port, c, page, pages);
  };
  Record rec;
  EXPECT_EQ(WriteKeyUsbReader(send, Job("996655443322110C", 10, 2528), rec.View()), 0);
  EXPECT_EQ(rec.events, (std::vector<std::string>{"writing", "failed"}));
  EXPECT_TRUE(rec.marked.empty());
  // Ten pages are accepted, then page 10 gets kUsbPageAttempts tries with no answer before the
  // writer gives up.
  EXPECT_EQ(reader.PageAttempts(), 10 + kUsbPageAttempts);
}

}  // namespace
}  // namespace vx::keys
