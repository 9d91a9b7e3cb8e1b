// The images of full panels of every type, every command of their family
// and the single-key record of some of their keys, compared with digests
// recorded from a builder that read every slot's values with a query of its
// own: however the builder reads the configuration, no byte may change.
// VX_PRINT_IMAGE_DIGESTS=1 prints the table for the images as built.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "image/full_panels.h"
#include "image/image_fixture.h"

namespace vx::image {
namespace {

using testing::FullPanelCode;
using testing::FullPanelWriter;

struct Digest {
  int panel;
  int command;
  int key;  // 0: no key selected
  std::size_t size;
  const char* fnv;
};

// Recorded from the builder that ran one query per slot and source.
const Digest kDigests[] = {
#include "image/full_panel_digests.inc"
};

std::string Fnv1a(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::uint8_t b : bytes) {
    h ^= b;
    h *= 1099511628211ull;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

class FullPanelDigests : public testing::ImageDbTest {
 protected:
  void SetUp() override {
    ImageDbTest::SetUp();
    FullPanelWriter writer(db());
    for (int type : {8, 9, 10, 11, 13, 14, 15, 16, 17, 22}) writer.Write(FullPanelWriter::ShapeOf(type));
    writer.WriteDuplicates(kDuplicates);
  }

  // The commands of a panel's family, in CommandID order.
  std::vector<int> Commands(int panel) {
    std::vector<int> ids;
    db::Recordset rs = db().OpenRecordset(
        "SELECT CommandID FROM ExportCommand WHERE ArrayID=(SELECT ArrayID FROM ТИП_ПРИБОРА WHERE "
        "КОД_ТП=(SELECT КОД_ТП FROM ПРИБОР WHERE КОД_ПРИБОРА=?)) ORDER BY CommandID",
        {db::Value(panel)});
    for (; !rs.Eof(); rs.MoveNext()) ids.push_back(rs[0].ToLong());
    return ids;
  }

  // Key codes of a panel whose single-key record is built: all keys of
  // type 11, a few of every other.
  std::vector<int> Keys(int panel) {
    std::vector<int> codes;
    db::Recordset rs =
        db().OpenRecordset("SELECT КОД_КЛЮЧА FROM КЛЮЧИ WHERE КОД_ПРИБОРА=? ORDER BY КОД_КЛЮЧА", {db::Value(panel)});
    for (int i = 0; !rs.Eof(); rs.MoveNext(), ++i)
      if (panel == FullPanelCode(11) || i % 37 == 0) codes.push_back(rs[0].ToLong());
    return codes;
  }

  static constexpr int kDuplicates = 208;
};

TEST_F(FullPanelDigests, EveryImageIsAsRecorded) {
  std::vector<Digest> built;
  std::vector<std::string> texts;
  for (int panel : {108, 109, 110, 111, 113, 114, 115, 116, 117, 122, kDuplicates}) {
    for (int command : Commands(panel)) built.push_back({panel, command, 0, 0, nullptr});
    for (int key : Keys(panel)) built.push_back({panel, 46, key, 0, nullptr});
  }
  for (Digest& d : built) {
    const auto r = Build(d.command, d.panel, d.key);
    ASSERT_TRUE(r.ok()) << "panel " << d.panel << ", command " << d.command << ", key " << d.key << ": " << r.error;
    d.size = r.bytes.size();
    texts.push_back(Fnv1a(r.bytes));
  }
  if (std::getenv("VX_PRINT_IMAGE_DIGESTS")) {
    for (std::size_t i = 0; i < built.size(); ++i)
      std::printf("    {%d, %d, %d, %zu, \"%s\"},\n", built[i].panel, built[i].command, built[i].key, built[i].size,
                  texts[i].c_str());
  }
  ASSERT_EQ(built.size(), std::size(kDigests));
  for (std::size_t i = 0; i < built.size(); ++i) {
    const Digest& want = kDigests[i];
    SCOPED_TRACE("panel " + std::to_string(want.panel) + ", command " + std::to_string(want.command) + ", key " +
                 std::to_string(want.key));
    ASSERT_EQ(built[i].panel, want.panel);
    ASSERT_EQ(built[i].command, want.command);
    ASSERT_EQ(built[i].key, want.key);
    EXPECT_EQ(built[i].size, want.size);
    EXPECT_EQ(texts[i], want.fnv);
  }
}

}  // namespace
}  // namespace vx::image
