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
#include <string>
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
    library::SetPanelImageBuilder(
        [](std::int32_t, const library::PanelImageRequest&) { return library::PanelImageResult{{1, 2, 3}, {}, {}}; });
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

TEST_F(ParameterListLayout, EveryCardShowsEveryNameAndValueWholeOnEveryPanelType) {
  const std::vector<int> panelTypes = Codes("SELECT КОД_ТП FROM ТИП_ПРИБОРА ORDER BY КОД_ТП");
  const std::vector<int> zoneTypes = Codes("SELECT КОД_ТЗ FROM ТИП_ЗОНЫ ORDER BY КОД_ТЗ");
  const std::vector<int> outputTypes = Codes("SELECT КОД_ТИПА_ВЫХОДА FROM ТИП_ВЫХОДА ORDER BY КОД_ТИПА_ВЫХОДА");
  const std::vector<int> keyTypes = Codes("SELECT КОД_ТИПА_КЛЮЧА FROM ТИП_КЛЮЧА ORDER BY КОД_ТИПА_КЛЮЧА");
  ASSERT_FALSE(panelTypes.empty());
  int rows = 0;
  int lists = 0;
  auto check = [&](ui::ListView* list, QGroupBox* frame, const std::string& what) {
    SCOPED_TRACE(what);
    // A record without parameters, or a card that does not show them.
    if (!list || forms::LoadedParameters().ParameterCount == 0 || (frame && !frame->isVisibleTo(frame->window())))
      return;
    rows += CheckWhole(list);
    ++lists;
  };
  for (int type : panelTypes) {
    const std::string t = std::to_string(type);
    const std::string panel = std::to_string(100 + type);
    Exec("INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА) VALUES (" + panel + ", 1, " + t + ", " +
         panel + ")");
    Exec("INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА, НАИМЕНОВАНИЕ) "
         "VALUES (" + panel + ", 1, " + panel + ", 1, 1, 'Склад готовой продукции')");
    CFDevice* device = Open<CFDevice>(cls::Panel, 100 + type, model::EditStateKind::StateView);
    ASSERT_NE(device, nullptr);
    check(device->lvProperty, nullptr, "panel type " + t);
    if (type == 10) Shot("parameters_panel");
    ui::UnloadAllForms();
    for (int z : zoneTypes) {
      const std::string code = std::to_string(1000 + type * 10 + z);
      Exec("INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ) VALUES (" + code +
           ", 1, " + panel + ", " + panel + ", " + std::to_string(z) + ", " + std::to_string(z) + ")");
      CFZone* card = Open<CFZone>(cls::Zone, std::stoi(code), model::EditStateKind::StateView);
      ASSERT_NE(card, nullptr);
      check(card->lvProperty, card->FrameExtention, "panel type " + t + ", zone type " + std::to_string(z));
      if (type == 10 && z == 1) Shot("parameters_zone");
      ui::UnloadAllForms();
    }
    for (int o : outputTypes) {
      const std::string code = std::to_string(1000 + type * 10 + o);
      Exec("INSERT INTO ВЫХОД (КОД_ВЫХОДА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА) VALUES (" + code +
           ", 1, " + panel + ", " + std::to_string(o) + ", " + std::to_string(o) + ")");
      CFPCN* card = Open<CFPCN>(cls::Output, std::stoi(code), model::EditStateKind::StateView);
      ASSERT_NE(card, nullptr);
      check(card->lvProperty, card->FrameExtention, "panel type " + t + ", output type " + std::to_string(o));
      if (type == 10 && (o == 1 || o == 9)) Shot(o == 1 ? "parameters_output" : "parameters_relay");
      ui::UnloadAllForms();
    }
    for (int k : keyTypes) {
      const std::string code = std::to_string(1000 + type * 10 + k);
      Exec("INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА) VALUES (" + code +
           ", 1, " + panel + ", " + std::to_string(k) + ", " + std::to_string(k) + ")");
      CFKey* card = Open<CFKey>(cls::Key, std::stoi(code), model::EditStateKind::StateView);
      ASSERT_NE(card, nullptr);
      check(card->lvProperty, card->FrameExtention, "panel type " + t + ", key type " + std::to_string(k));
      if (type == 10 && k == 3) Shot("parameters_key");
      ui::UnloadAllForms();
    }
  }
  // Every card with parameters was looked at on every panel type.
  EXPECT_GE(lists, static_cast<int>(panelTypes.size()) * 4);
  EXPECT_GT(rows, 0);
}

}  // namespace
}  // namespace vx::editors
