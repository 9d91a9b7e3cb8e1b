#pragma once
// A small fixture card over the zone table (class 4, form 4) with one
// control of every kind the metadata binds, its Form and FormControls rows,
// and the shipped databases with the tree fixture's configuration.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <string>

#include "core/context_services.h"
#include "core/shared_state.h"
#include "forms/card_form.h"
#include "forms/card_registry.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"
#include "tree/context_services.h"
#include "tree/tree_fixture.h"

namespace vx::forms::testing {

// Every kind of bound control, and a line edit whose row names a kind the
// engine does not know.
class FixtureCard : public QWidget, public ui::FormEvents, public CardForm {
 public:
  FixtureCard() {
    setObjectName("CFZone");
    auto* frame = new QWidget(this);
    frame->setObjectName("FrameMain");
    TBText = Make<QLineEdit>(frame, "TBText");
    TBNumber = Make<QLineEdit>(frame, "TBNumber");
    CBType = Make<QComboBox>(frame, "CBType");
    CBPart = Make<QComboBox>(frame, "CBPart");
    CHK = Make<QCheckBox>(frame, "CHK");
    CHK->setTristate(true);
    LBL = Make<QLabel>(this, "LBL");
    UD = Make<QSpinBox>(this, "UD");
    UD->setRange(0, 10);
    LV = Make<ui::ListView>(this, "LV");
    LVLink = Make<ui::ListView>(this, "LVLink");
    PL = Make<ui::ListView>(this, "lvProperty");
    Odd = Make<QLineEdit>(this, "Odd");
    Odd->setText("-");  // its row makes it required
    for (int i = 0; i < 5; ++i) {
      auto* b = Make<QPushButton>(this, "StandartButton");
      ui::SetControlIndex(b, i);
    }
  }
  void SetAppearanceForm() override { ++appearances; }
  bool ToApply() override {
    ++applies;
    if (applyThrows) throw std::runtime_error("Отказ сохранения");
    return applyResult;
  }

  QLineEdit *TBText, *TBNumber, *Odd;
  QComboBox *CBType, *CBPart;
  QCheckBox* CHK;
  QLabel* LBL;
  QSpinBox* UD;
  ui::ListView *LV, *LVLink, *PL;
  int appearances = 0, applies = 0;
  bool applyResult = true, applyThrows = false;

 private:
  template <class T>
  T* Make(QWidget* parent, const char* name) {
    auto* w = new T(parent);
    w->setObjectName(name);
    return w;
  }
};

class EngineTest : public tree::testing::TreeDbTest {
 protected:
  void SetUp() override {
    TreeDbTest::SetUp();
    tree::InstallContextServices();
    RegisterCardForm("CFZone", [] { return new FixtureCard; });
    // The fixture card stands in for the zone card: its rows replace the shipped ones.
    Exec("DELETE FROM FormControls WHERE FormID=4");
    Exec("DELETE FROM Form WHERE FormID=4");
    Exec(
        "INSERT INTO Form (FormID, Caption, FLeft, FTop, FWidth, FHeight, source) VALUES (4, 'Зона', -1, -1, -1, "
        "-1, 'SELECT * FROM ЗОНА WHERE КОД_ЗОНЫ=?0400')");
    Row(1, "TBText", 1, 100, "ХАРАКТЕРИСТИКА", "SELECT 'по умолчанию' FROM PCNDB", 8);
    Row(2, "TBNumber", 10, 4, "НОМЕР_ЗОНЫ", "SELECT Max(НОМЕР_ЗОНЫ)+1 FROM ЗОНА WHERE КОД_ПРИБОРА=?0200", 0);
    Row(3, "CBType", 2, 4, "КОД_ТЗ", "SELECT НАИМЕНОВАНИЕ, КОД_ТЗ FROM ТИП_ЗОНЫ ORDER BY КОД_ТЗ", 0);
    Row(4, "CBPart", 2, 4, "#[Р-З].КОД_РАЗДЕЛА",
        "SELECT НАИМЕНОВАНИЕ, КОД_РАЗДЕЛА FROM РАЗДЕЛ WHERE КОД_ТИПА_РАЗДЕЛА=1 ORDER BY КОД_РАЗДЕЛА", 0);
    Row(5, "LV", 3, 108, "", "{SELECT НАИМЕНОВАНИЕ AS [Тип], КОД_ТЗ FROM ТИП_ЗОНЫ ORDER BY КОД_ТЗ}70;0", 0);
    Row(6, "LVLink", 4, 108, "",
        "{SELECT НОМЕР_ЗОНЫ AS [№], КОД_ЗОНЫ FROM ЗОНА WHERE КОД_ПРИБОРА=?0200 ORDER BY НОМЕР_ЗОНЫ}50;0", 0);
    Row(7, "lvProperty", 5, 108, "", "", 0);
    Row(8, "CHK", 6, 1, "КРУГЛОСУТОЧНАЯ", "", 0);
    Row(9, "LBL", 7, 100, "КОД_ОБЪЕКТА", "", 0);
    Row(10, "UD", 8, 4, "КОД_БЛОКА", "", 0);
  }
  void TearDown() override {
    ui::UnloadAllForms();
    ClearCardForms();
    TreeDbTest::TearDown();
  }
  void Row(int id, const char* name, int type, int dataType, const char* source, const char* query, int restrictions) {
    db().Execute(
        "INSERT INTO FormControls (FormID, ControlId, Name, ControlType, DataType, Source, Query, Restrictions) "
        "VALUES (4, ?, ?, ?, ?, ?, ?, ?)",
        {db::Value(id), db::Value(name), db::Value(type), db::Value(dataType),
         *source ? db::Value(source) : db::Value(), *query ? db::Value(query) : db::Value(), db::Value(restrictions)});
  }
  // Zone `zone` of panel 1 (site 1, block 1, partition 1) in `state`; 0 for
  // a new zone there.
  void Select(int zone, model::EditStateKind state) {
    auto& s = core::Shared();
    s.CurrentClassId = model::cls::Zone;
    s.CurrentSelection(0, model::cls::Site) = 1;
    s.CurrentSelection(0, model::cls::Panel) = 1;
    s.CurrentSelection(0, model::cls::Block) = 1;
    s.CurrentSelection(0, model::cls::Partition) = 1;
    s.CurrentSelection(0, model::cls::Zone) = zone;
    s.EditState = state;
  }
  // Loads the card as its opener does; the card's own load is this.
  FixtureCard* Open() {
    SelectCardForm();
    auto* card = dynamic_cast<FixtureCard*>(LoadSelectedCard());
    return card;
  }
  ui::MessageBoxScript boxes_;
};

}  // namespace vx::forms::testing
