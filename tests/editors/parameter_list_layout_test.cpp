// The parameter lists of the panel, zone, output and key cards show every
// name and every value whole: for a panel of every type and a zone, output
// and key of every type on it, no name is wider than the room its column
// gives it, no value the user can choose wider than the value column's, and
// both columns lie inside the list.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QStyle>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "editors/cfdevice.h"
#include "editors/cfkey.h"
#include "editors/cfpcn.h"
#include "editors/cfzone.h"
#include "forms/parameter_values.h"
#include "forms/parameters.h"
#include "library/panel_image.h"
#include "panel_parts_fixture.h"

namespace vx::editors {
namespace {

namespace cls = model::cls;

class ParameterListLayout : public testing::PanelPartsTest {
 protected:
  // The key card reads its access points through a panel image.
  void SetUp() override {
    PanelPartsTest::SetUp();
    library::SetPanelImageBuilder([](std::int32_t, const library::PanelImageRequest&) {
      return library::PanelImageResult{{1, 2, 3}, {}, {}};
    });
  }
  void TearDown() override {
    library::SetPanelImageBuilder(nullptr);
    PanelPartsTest::TearDown();
  }
  // The room a column gives a text: its width less the margins the list
  // draws a cell's text with.
  static int Room(const ui::ListView* list, int column) {
    const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    return list->columnWidth(column) - 2 * margin;
  }

  std::vector<int> Codes(const std::string& sql) {
    std::vector<int> out;
    for (db::Recordset rs = db().OpenRecordset(sql); !rs.Eof(); rs.MoveNext()) out.push_back(rs[0].ToLong());
    return out;
  }

  // Every row of the card's list: the name fits column 0, every value of
  // the parameter fits column 1, and the two columns need no sideways
  // scrolling. Returns the number of rows looked at.
  int CheckWhole(ui::ListView* list) {
    QApplication::processEvents();
    const QFontMetrics fm(list->font());
    const forms::ParameterSet& set = forms::LoadedParameters();
    EXPECT_LE(list->columnWidth(0) + list->columnWidth(1), list->viewport()->width());
    for (ui::ListItem* row : list->Items()) {
      const QString name = row->Text();
      EXPECT_LE(fm.horizontalAdvance(name), Room(list, 0)) << name.toStdString();
      const int at = row->SubItem(4).toInt();
      EXPECT_TRUE(at >= 1 && at <= set.ParameterCount) << name.toStdString();
      if (at < 1 || at > set.ParameterCount) continue;
      const forms::ParameterInfo& p = set.Parameters[static_cast<std::size_t>(at)];
      for (std::size_t v = 1; v < p.Texts.size(); ++v) {
        const QString value = QString::fromStdString(forms::DisplayText(p.Texts[v]));
        EXPECT_LE(fm.horizontalAdvance(value), Room(list, 1)) << name.toStdString() << " = " << value.toStdString();
      }
    }
    return list->Count();
  }
};

// A card's parameter list and the frame that shows it (none: always shown).
struct Shown {
  ui::ListView* list = nullptr;
  QGroupBox* frame = nullptr;
};

// Writes {code}, {panel} and {type} into an insert.
std::string Fill(std::string sql, int code, int panel, int type) {
  for (const auto& [mark, value] : {std::pair{std::string("{code}"), code}, {"{panel}", panel}, {"{type}", type}})
    for (auto at = sql.find(mark); at != std::string::npos; at = sql.find(mark))
      sql.replace(at, mark.size(), std::to_string(value));
  return sql;
}

TEST_F(ParameterListLayout, EveryCardShowsEveryNameAndValueWholeOnEveryPanelType) {
  const auto opened = [](auto* card) { return card ? Shown{card->lvProperty, card->FrameExtention} : Shown{}; };
  constexpr auto view = model::EditStateKind::StateView;
  // The records of a panel whose cards show parameters, one of every type.
  struct Part {
    const char* what;
    const char* types;
    const char* insert;
    std::function<Shown(int code)> open;
    std::vector<std::pair<int, const char*>> shots;  // type 10 panel: record type, picture
  };
  const std::vector<Part> parts = {
      {"zone",
       "SELECT КОД_ТЗ FROM ТИП_ЗОНЫ ORDER BY 1",
       "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ) "
       "VALUES ({code}, 1, {panel}, {panel}, {type}, {type})",
       [&](int code) { return opened(Open<CFZone>(cls::Zone, code, view)); },
       {{1, "parameters_zone"}}},
      {"output",
       "SELECT КОД_ТИПА_ВЫХОДА FROM ТИП_ВЫХОДА ORDER BY 1",
       "INSERT INTO ВЫХОД (КОД_ВЫХОДА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА) "
       "VALUES ({code}, 1, {panel}, {type}, {type})",
       [&](int code) { return opened(Open<CFPCN>(cls::Output, code, view)); },
       {{1, "parameters_output"}, {9, "parameters_relay"}}},
      {"key",
       "SELECT КОД_ТИПА_КЛЮЧА FROM ТИП_КЛЮЧА ORDER BY 1",
       "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА) "
       "VALUES ({code}, 1, {panel}, {type}, {type})",
       [&](int code) { return opened(Open<CFKey>(cls::Key, code, view)); },
       {{3, "parameters_key"}}},
  };
  const std::vector<int> panelTypes = Codes("SELECT КОД_ТП FROM ТИП_ПРИБОРА ORDER BY КОД_ТП");
  ASSERT_FALSE(panelTypes.empty());
  int rows = 0;
  int lists = 0;
  auto check = [&](const Shown& shown, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_NE(shown.list, nullptr);
    // A record without parameters, or a card that does not show them.
    if (forms::LoadedParameters().ParameterCount == 0 ||
        (shown.frame && !shown.frame->isVisibleTo(shown.frame->window())))
      return;
    rows += CheckWhole(shown.list);
    ++lists;
  };
  for (int type : panelTypes) {
    const int panel = 100 + type;
    const std::string onPanel = "panel type " + std::to_string(type);
    Exec(Fill(
        "INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА) VALUES ({panel}, 1, {type}, {panel})", 0,
        panel, type));
    Exec(Fill(
        "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА, НАИМЕНОВАНИЕ) "
        "VALUES ({panel}, 1, {panel}, 1, 1, 'Склад готовой продукции')",
        0, panel, type));
    CFDevice* device = Open<CFDevice>(cls::Panel, panel, view);
    check(Shown{device ? device->lvProperty : nullptr, nullptr}, onPanel);
    if (type == 10) Shot("parameters_panel");
    ui::UnloadAllForms();
    for (const Part& part : parts) {
      for (int recordType : Codes(part.types)) {
        const int code = 1000 + type * 10 + recordType;
        Exec(Fill(part.insert, code, panel, recordType));
        check(part.open(code), onPanel + ", " + part.what + " type " + std::to_string(recordType));
        for (const auto& [shotType, picture] : part.shots)
          if (type == 10 && recordType == shotType) Shot(picture);
        ui::UnloadAllForms();
      }
    }
  }
  // Every card with parameters was looked at on every panel type.
  EXPECT_GE(lists, static_cast<int>(panelTypes.size()) * 4);
  EXPECT_GT(rows, 0);
}

}  // namespace
}  // namespace vx::editors
