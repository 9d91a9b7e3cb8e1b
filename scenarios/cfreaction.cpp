/*
 * Card of one reaction zone of a panel. The constructor lays out the name box, a scenarios tab and
 * a loops tab; the scenarios tab holds the scenarios list LVE and the reactions list LVR, and the
 * loops tab holds the loops list LV. It also places the help boxes RTB[1..3] and the add and
 * delete buttons at indexes 2 and 3. FormLoad fills the lists once the record is loaded, and
 * selecting a scenario in LVE refills LVR and the third help text. Each edit runs RunValueEntry
 * and refills what changed. ToApply checks the new names first, then writes the zone's name, its
 * ties to loops and its scenarios' names through forms::ApplyCard. After a successful save,
 * StandartButton_Click reloads the lists from the database.
 */
#include "scenarios/cfreaction.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QTextCursor>
#include <algorithm>
#include <exception>
#include <vector>

#include "core/shared_state.h"
#include "forms/buttons.h"
#include "forms/card_apply.h"
#include "forms/card_registry.h"
#include "forms/card_widgets.h"
#include "forms/controls.h"
#include "forms/load.h"
#include "library/faddscript.h"
#include "library/journal.h"
#include "library/panel_marks.h"
#include "library/selection_context.h"
#include "platform/db/recordset.h"
#include "platform/ui/help.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/rich_text_view.h"
#include "scenarios/scenario_card.h"
#include "scenarios/scenario_model.h"
#include "scenarios/value_entry_modes.h"
#include "tree/tree_engine.h"

namespace vx::scenarios {

namespace {

using model::EditStateKind;
using namespace forms::widgets;

// The panel, the zone and its type are read from the current selection at each call, never cached.
std::int32_t Panel() { return Cell(sel::Code, cls::Panel); }
std::int32_t Zone() { return Cell(sel::Code, cls::ReactionZone); }
std::int32_t ZoneType() { return Cell(sel::Type, cls::ReactionZone); }
bool Viewing() { return core::Shared().EditState == EditStateKind::StateView; }
// A null value reads as empty text, and as 0 in Long.
QString Text(const db::Value& v) { return v.IsNull() ? QString() : QString::fromStdString(v.ToText()); }
std::int32_t Long(const db::Value& v) { return v.IsNull() ? 0 : v.ToLong(); }

// This hint continues the scenario sentence built in ShowHelpText: it closes the quoted name and
// the bold group opened there and resets the colour to 0.
constexpr char kEditHint[] =
    "'.} \\cf0 Для изменения откройте форму в режиме редактирования, дважды щелкните левой клавишей мыши по элементу "
    "списка и в появившейся форме укажите требуемые параметры. Для добавления или удаления элемента списка нажмите "
    "соответствующую кнопку";

// Codes 1 to 5 have names; any other code leaves the type column blank.
QString ZoneTypeText(std::int32_t kind) {
  switch (kind) {
    case 1: return QStringLiteral("Охранный");
    case 2: return QStringLiteral("Пожарный");
    case 3: return QStringLiteral("Точка доступа");
    case 4: return QStringLiteral("Отключен");
    case 5: return QStringLiteral("Температурный датчик");
    default: return {};
  }
}

void SetBack(ui::ListView* list) {
  const core::SharedState& s = core::Shared();
  forms::SetBackColor(list, Viewing() ? s.ReadOnlyColor : s.OptionalColor);
}

// Counts code points rather than UTF-16 units, so a character outside the basic plane counts as
// one; every name length on this card is measured this way.
int Chars(const QString& s) { return static_cast<int>(s.toUcs4().size()); }

}  // namespace

CFReaction::CFReaction() : CardFrame(kFormName, kWidth, kHeight) {
  setAutoFillBackground(true);

  AddCaptionBand(0.45);
  FrMain = Frame(this, "FrMain", QString(), 120, 600, 7155, 975, true);
  FrameName = Frame(FrMain, "FrameName", QStringLiteral("Наименование"), 0, 0, 7155, 840);
  TBName = Control(new QLineEdit, FrameName, "TBName", 200, 360, 6630, 330);
  TBName->installEventFilter(this);  // its focus disables the delete buttons
  TBName->setMaxLength(50);

  SST = Control(new QTabWidget, this, "SST", 120, 1680, 7155, 7845);
  auto* scenariosTab = new QWidget;
  auto* zonesTab = new QWidget;
  SST->addTab(scenariosTab, QStringLiteral("Сценарии"));
  SST->addTab(zonesTab, QStringLiteral("Зона реакции"));
  // The tab's client starts below the tab bar: places are kept relative to
  // the control as designed, less the bar.
  const double bar = 360;
  // The three help boxes, the add buttons and the delete buttons are reached by index (RTB 1–3;
  // bAdd and bDel 2–3). The same index is their control index and the argument of their handlers
  // and of ShowHelpText.
  RTB[2] = Control(new ui::RichTextView, scenariosTab, "RTB", 120, 480 - bar, 6615, 825);
  LVE = Control(new ui::ListView, scenariosTab, "LVE", 120, 1290 - bar, 6615, 1425);
  bAdd[2] = Control(new QPushButton(QStringLiteral("Добавить")), scenariosTab, "bAdd", 120, 2715 - bar, 3375, 375);
  bDel[2] = Control(new QPushButton(QStringLiteral("Удалить")), scenariosTab, "bDel", 3480, 2715 - bar, 3255, 375);
  RTB[3] = Control(new ui::RichTextView, scenariosTab, "RTB", 120, 3090 - bar, 6615, 1500);
  LVR = Control(new ui::ListView, scenariosTab, "LVR", 120, 4600 - bar, 6600, 2650);
  bCopy = Control(new QPushButton(QStringLiteral("Копировать")), scenariosTab, "bCopy", 120, 7320 - bar, 2170, 375);
  bAdd[3] = Control(new QPushButton(QStringLiteral("Добавить")), scenariosTab, "bAdd", 2310, 7320 - bar, 2170, 375);
  bDel[3] = Control(new QPushButton(QStringLiteral("Удалить")), scenariosTab, "bDel", 4500, 7320 - bar, 2205, 375);
  RTB[1] = Control(new ui::RichTextView, zonesTab, "RTB", 120, 480 - bar, 6615, 795);
  LV = Control(new ui::ListView, zonesTab, "LV", 120, 1320 - bar, 6615, 6315 - 200);
  for (int i : {1, 2, 3}) {
    ui::SetControlIndex(RTB[i], i);
    RTB[i]->setReadOnly(true);
  }
  // The third help box stays hidden until ShowHelpText(3) shows it.
  RTB[3]->setVisible(false);
  for (int i : {2, 3}) {
    ui::SetControlIndex(bAdd[i], i);
    ui::SetControlIndex(bDel[i], i);
    // Each delete button stays disabled until an item of its own list is clicked.
    bDel[i]->setEnabled(false);
    connect(bAdd[i], &QPushButton::clicked, this, [this, i] { bAdd_Click(i); });
    connect(bDel[i], &QPushButton::clicked, this, [this, i] { bDel_Click(i); });
  }
  bCopy->setEnabled(false);

  AddStandartButtons(9600);

  connect(bCopy, &QPushButton::clicked, this, &CFReaction::bCopy_Click);
  // Changes made while the form loads are ignored, so filling the box does not run the
  // required-field check early.
  connect(TBName, &QLineEdit::textChanged, this, [] {
    if (!core::Shared().FormLoading) forms::CheckRequiredFields();
  });
  // Switching tabs disables both delete buttons, so no delete acts on a selection in a tab that is
  // not shown.
  connect(SST, &QTabWidget::currentChanged, this, [this](int) {
    bDel[2]->setEnabled(false);
    bDel[3]->setEnabled(false);
  });
  connect(LV, &ui::ListView::ItemCheck, this, [] { forms::CheckRequiredFields(); });
  connect(LVE, &ui::ListView::ItemClick, this, [this] { LVE_ItemClick(); });
  // A press in one list disables the other list's delete button. This leaves deletion to the list
  // that was clicked last.
  connect(LVE, &ui::ListView::MouseDown, this, [this] { bDel[3]->setEnabled(false); });
  connect(LVE, &ui::ListView::DblClick, this, &CFReaction::LVE_DblClick);
  connect(LVR, &ui::ListView::ItemClick, this, [this] { bDel[3]->setEnabled(true); });
  connect(LVR, &ui::ListView::MouseDown, this, [this] { bDel[2]->setEnabled(false); });
  connect(LVR, &ui::ListView::DblClick, this, &CFReaction::LVR_DblClick);
  FinishFrame();
}

void CFReaction::FormLoad() {
  core::SharedState& s = core::Shared();
  // When the record does not load, nothing is filled.
  if (!LoadRecord()) return;
  // The box admits what the zone's column holds and what leaves room for
  // the longest event word in the names of the zone's scenarios.
  try {
    // Example: with a zone column of 50, a scenario column of 60 and a longest event-scenario name
    // of 12 characters, the limit is min(50, 60 − 12) = 48. With no zone width, it is 48 as well.
    int width = library::TextColumnWidth(Db(), "РАЗДЕЛ", "НАИМЕНОВАНИЕ");
    if (const int scenario = library::TextColumnWidth(Db(), "СИТУАЦИЯ", "НАИМЕНОВАНИЕ"); scenario > 0) {
      int longestWord = 0;
      for (std::int32_t event : {3, 4, 24, 33})
        longestWord = std::max(longestWord, Chars(QString::fromStdString(EventScenarioName(event, std::string()))));
      width = width > 0 ? std::min(width, scenario - longestWord) : scenario - longestWord;
    }
    // Without a positive width, the limit of 50 set in the constructor stays.
    if (width > 0) TBName->setMaxLength(width);
  } catch (const std::exception&) {
    // Without the widths the box keeps no limit; the save checks the names' length itself.
  }
  StoredEditsReminded();  // a card opened afresh has stored nothing yet
  // A panel with no known version counts as 0, which gives the layout for versions other than 3
  // and the extra note in the third help text.
  version_ = BiuVersion(Db(), Panel()).value_or(0);
  // SetAppearanceForm reads this cell back as the scenario type for its offered-function and
  // copy-source counts.
  s.CurrentSelection(sel::Code, cls::ScenarioType) = ZoneType();
  FillZoneList();
  // An id of 0 selects the last scenario.
  FillScenarioList(0);
  for (int i : {1, 2, 3}) ShowHelpText(i);
  SetAppearanceForm();
  SST->setCurrentIndex(0);
  // The flag is cleared last, so the name box's changes during loading run no check.
  s.FormLoading = false;
}

// The hidden column 5 holds the scenario id; with no selection, the result is 0.
std::int32_t CFReaction::SelectedScenario() const {
  ui::ListItem* item = LVE->SelectedItem();
  return item ? item->SubItem(5).toInt() : 0;
}

void CFReaction::SetAppearanceForm() {
  const bool v3 = version_ == 3;
  const double bar = 360;
  RTB[3]->setGeometry(ui::TwipsToRect(120, 3090 - bar, 6615, v3 ? 1000 : 1500));
  // Both layouts end at the same bottom. For version 3, LVR's top is 4150 − 360 = 3790 and its
  // height 3100, giving 6890; otherwise the top is 4240 and the height 2650, again 6890.
  LVR->setGeometry(ui::TwipsToRect(120, (v3 ? 4150 : 4600) - bar, 6600, v3 ? 3100 : 2650));
  const bool view = Viewing();
  FrMain->setEnabled(!view);
  // Scenarios can be added or deleted only in editing and for version 3 or later.
  const bool scenarioButtons = !view && version_ >= 3;
  bAdd[2]->setVisible(scenarioButtons);
  bDel[2]->setVisible(scenarioButtons);
  for (QPushButton* b : {bAdd[3], bDel[3], bCopy}) b->setVisible(!view);
  const std::int32_t type = Cell(sel::Code, cls::ScenarioType);
  try {
    // Adding a scenario is possible while any of events 3, 4, 24 or 33 has no scenario in this
    // zone yet.
    bAdd[2]->setEnabled(CountOf(Db(),
                                "Select Count(*) from СОБЫТИЯ_СИСТЕМЫ where КОД_СОБЫТИЯ In (3,4,24,33) and КОД_СОБЫТИЯ "
                                "Not In(Select КОД_СОБЫТИЯ from СИТУАЦИЯ where КОД_РАЗДЕЛА=?)",
                                {Zone()}) != 0);
    // With no scenario selected, the add-reaction button is disabled and the copy button keeps its
    // state.
    if (const std::int32_t scenario = SelectedScenario(); scenario == 0) {
      bAdd[3]->setEnabled(false);
    } else {
      bAdd[3]->setEnabled(CountOf(Db(), OfferedFunctionsSql(Panel(), type, scenario, true, true)) != 0);
      bCopy->setEnabled(CountOf(Db(), CopySourcesSql(scenario, type, Panel(), true)) != 0);
    }
    db::Recordset rs = Db().OpenRecordset("Select * from ТИП_РАЗДЕЛА where КОД_ТИПА_РАЗДЕЛА=?", {ZoneType()});
    // When there is no type row or its subsystem name is null, LC2 keeps its earlier text.
    if (!rs.Eof() && !rs["НАИМЕНОВАНИЕ_ПОДСИСТЕМЫ"].IsNull()) LC2->setText(Text(rs["НАИМЕНОВАНИЕ_ПОДСИСТЕМЫ"]));
  } catch (const std::exception&) {
    // A failing query disables both add buttons; the copy button is left as it was.
    bAdd[2]->setEnabled(false);
    bAdd[3]->setEnabled(false);
  }
  SetBack(LVE);
  SetBack(LVR);
  LC1->setText(QStringLiteral("СЦЕНАРИИ зоны реакции №") + QString::number(Cell(sel::Number, cls::ReactionZone)));
  // The title takes the band but for what the subsystem's name needs, and
  // never less than its whole text; the name stands after it.
  const QRect band = FrCaption->contentsRect();
  const int right = LC2->fontMetrics().horizontalAdvance(LC2->text()) + 16;
  const int title = LC1->fontMetrics().horizontalAdvance(LC1->text()) + 8;
  // Example: band width 600, LC1 at x 10, LC2 text 100 wide gives right = 116. LC1 becomes
  // max(title, 600 − 10 − 116) = 474 wide, ending at 483, so LC2 goes to max(484, 476) = 484.
  LC1->setGeometry(LC1->x(), LC1->y(), std::max(title, band.width() - LC1->x() - right), LC1->height());
  LC2->setGeometry(std::max(LC1->geometry().right() + 1, band.width() - right - 8), LC2->y(), right, LC2->height());
}

void CFReaction::FillZoneList() {
  // The two zero-width columns are hidden. Column 4 records whether the loop was tied to this zone
  // at loading ("Yes"/"No"), and column 5 holds the loop's id.
  forms::ResetList(LV, {{"№", 10}, {"Тип", 20}, {"Текущая_зона", 25}, {"Характеристика", 78}, {"", 0}, {"", 0}});
  const bool view = Viewing();
  LV->SetCheckBoxes(!view);
  SetBack(LV);
  // For each loop of the panel, in number order, the code looks for the zone of this type that
  // holds the loop and checks whether the loop is tied to this zone.
  for (db::Recordset rs = Db().OpenRecordset(
           "SELECT НОМЕР_ЗОНЫ, КОД_ТЗ, КОД_ЗОНЫ, ХАРАКТЕРИСТИКА FROM ЗОНА WHERE КОД_ПРИБОРА=? ORDER BY НОМЕР_ЗОНЫ",
           {Panel()});
       !rs.Eof(); rs.MoveNext()) {
    const std::int32_t z = Long(rs["КОД_ЗОНЫ"]);
    // The reaction zone of this type that holds the loop now, if any.
    db::Recordset holder = Db().OpenRecordset(
        "SELECT * FROM РАЗДЕЛ WHERE КОД_ТИПА_РАЗДЕЛА=? AND КОД_РАЗДЕЛА IN(SELECT КОД_РАЗДЕЛА FROM [Р-З] WHERE "
        "КОД_ЗОНЫ=?)",
        {ZoneType(), z});
    const bool tiedHere =
        CountOf(Db(), "SELECT Count(*) FROM [Р-З] WHERE КОД_ЗОНЫ=? AND КОД_РАЗДЕЛА=?", {z, Zone()}) != 0;
    // In viewing only loops tied to this zone are listed; in editing every loop of the panel is
    // listed, so that it can be ticked.
    if (view && !tiedHere) continue;
    ui::ListItem* item = LV->AddItem(Text(rs["НОМЕР_ЗОНЫ"]));
    item->SetSubItem(1, ZoneTypeText(Long(rs["КОД_ТЗ"])));
    item->SetSubItem(3, Text(rs["ХАРАКТЕРИСТИКА"]));
    item->SetSubItem(4, QStringLiteral("No"));
    item->SetSubItem(5, QString::number(z));
    item->setTextAlignment(2, Qt::AlignCenter);
    // With no holder the current-zone column stays blank; with several holders the first row is
    // shown.
    if (!holder.Eof()) {
      item->SetSubItem(2, Text(holder["НОМЕР_РАЗДЕЛА"]));
      if (Long(holder["КОД_РАЗДЕЛА"]) == Zone()) {
        item->SetSubItem(4, QStringLiteral("Yes"));
        // Only in editing are there checkboxes to tick; ToApply compares each tick against column
        // 4.
        if (!view) item->SetChecked(true);
      }
    }
  }
}

// The selection goes to the first item, replaced by the item whose id equals selectId; an id of 0
// selects the last item. Example: ids 5, 7, 9 with selectId 7 select 7, with 0 select 9, and with
// 8 select 5.
void CFReaction::FillScenarioList(std::int32_t selectId) {
  forms::ResetList(LVE,
                   {{"Событие", 25}, {"Наименование_сценария", 56}, {"Управление", 18}, {"", 0}, {"", 0}, {"", 0}});
  SetBack(LVE);
  ui::ListItem* chosen = nullptr;
  ui::ListItem* last = nullptr;
  for (db::Recordset rs = Db().OpenRecordset(
           "SELECT СОБЫТИЯ_СИСТЕМЫ.НАИМЕНОВАНИЕ as Событие, СИТУАЦИЯ.УПРАВЛЕНИЕ, СИТУАЦИЯ.КОД_РАЗДЕЛА, "
           "СОБЫТИЯ_СИСТЕМЫ.КОД_СОБЫТИЯ, СИТУАЦИЯ.КОД_СИТУАЦИИ, СИТУАЦИЯ.НАИМЕНОВАНИЕ From СИТУАЦИЯ left join "
           "СОБЫТИЯ_СИСТЕМЫ on СОБЫТИЯ_СИСТЕМЫ.КОД_СОБЫТИЯ=СИТУАЦИЯ.КОД_СОБЫТИЯ WHERE КОД_РАЗДЕЛА=? Order By "
           "СИТУАЦИЯ.КОД_СИТУАЦИИ",
           {Zone()});
       !rs.Eof(); rs.MoveNext()) {
    const QString event = Text(rs["Событие"]);
    // A scenario whose event has no name in the events table is listed as an operator command.
    ui::ListItem* item = LVE->AddItem(event.isEmpty() ? QStringLiteral("Команда оператора") : event);
    item->SetSubItem(1, Text(rs["НАИМЕНОВАНИЕ"]));
    item->SetSubItem(2, QString::fromStdString(ControlPermissionText(Long(rs["УПРАВЛЕНИЕ"]))));
    item->SetSubItem(3, QString::number(Long(rs["КОД_РАЗДЕЛА"])));
    item->SetSubItem(4, QString::number(Long(rs["КОД_СОБЫТИЯ"])));
    item->SetSubItem(5, Text(rs["КОД_СИТУАЦИИ"]));
    if (!chosen || Long(rs["КОД_СИТУАЦИИ"]) == selectId) chosen = item;
    last = item;
  }
  if (last && selectId == 0) chosen = last;
  LVE->SetSelectedItem(chosen);
  // An empty list still clears the reactions list (through SelectedScenario returning 0), disables
  // scenario deletion and empties the third help text.
  if (chosen) {
    LVE_ItemClick();
  } else {
    FillReactionList();
    bDel[2]->setEnabled(false);
    ShowHelpText(3);
  }
}

// The help text is rebuilt before the reactions are loaded; both follow the newly selected
// scenario.
void CFReaction::LVE_ItemClick() {
  bDel[2]->setEnabled(true);
  bCopy->setEnabled(true);
  ShowHelpText(3);
  FillReactionList();
}

void CFReaction::FillReactionList() { scenarios::FillReactionList(LVR, SelectedScenario()); }

QString CFReaction::ShowHelpText(int index) {
  // The RTF is built between kRtfHead and kRtfTail. For index 3 with no selection, or with a
  // scenario row that is gone, only the head and the tail remain, which empties the box.
  QString text = QString::fromUtf8(kRtfHead);
  if (index == 1) {
    text += QStringLiteral(
        "{\\b Список шлейфов сигнализации}, на события по которым формируется соответствующий сценарий реакции "
        "прибора. Для изменения списка, откройте форму в режиме редактирования и укажите требуемые ШС, после чего "
        "сохраните изменения");
  } else if (index == 2) {
    // "Cобытия" begins with the Latin C.
    text += QStringLiteral(
        "{\\b Cобытия в зоне реакции}, инициирующие выполнение соответствующего сценария. Выделите строку в "
        "таблице, чтобы просмотреть и/или отредактировать сценарий реакции, выполняемый при возникновении данного "
        "события");
  } else if (index == 3) {
    if (ui::ListItem* item = LVE->SelectedItem()) {
      db::Recordset rs = Db().OpenRecordset("Select * from СИТУАЦИЯ where КОД_СИТУАЦИИ=?", {item->SubItem(5).toInt()});
      if (!rs.Eof()) {
        // Event code 0 marks an operator command and takes the scenario's own name from column 1;
        // otherwise the event's name from the first column is quoted.
        if (Long(rs["КОД_СОБЫТИЯ"]) == 0) {
          text += QStringLiteral("{\\b Сценарий реакции на команду оператора \\cf1 '") +
                  RtfText(item->SubItem(1).toLower()) + QString::fromUtf8(kEditHint);
        } else {
          text += QStringLiteral("{\\b Сценарий реакции на поступление события \\cf1 '") +
                  RtfText(item->Text().toLower()) + QString::fromUtf8(kEditHint);
          if (version_ < 3)
            text += QStringLiteral(
                ". \\par \\cf1 Для данной версии БИУ (v1.1), если устройство задействовано в сценарии, "
                "первоочередное оповещение включается автоматически без задержки");
        }
      }
    }
  }
  text += QString::fromUtf8(kRtfTail);
  // Any other index only returns the text, without showing it.
  if (index >= 1 && index <= 3) {
    RTB[index]->setVisible(true);
    RTB[index]->SetTextRTF(QString());
    RTB[index]->SetTextRTF(text);
    // The cursor is moved to the start, so the box shows the beginning of a long text.
    RTB[index]->moveCursor(QTextCursor::Start);
  }
  return text;
}

bool CFReaction::ToApply() {
  core::SharedState& s = core::Shared();
  if (Viewing()) return false;  // nothing is edited: nothing to write
  db::Database& db = Db();
  const QString name = TBName->text();
  const std::int32_t zone = Zone(), panel = Panel(), type = ZoneType();

  // Every scenario's new name is made and measured before anything is
  // written: a name its column cannot hold refuses the whole save.
  struct Rename {
    std::int32_t scenario;
    QString name;
  };
  std::vector<Rename> renames;
  const int width = library::TextColumnWidth(db, "СИТУАЦИЯ", "НАИМЕНОВАНИЕ");
  int longestWord = 0;
  for (db::Recordset rs = db.OpenRecordset(
           "Select СИТУАЦИЯ.КОД_СОБЫТИЯ, СИТУАЦИЯ.КОД_СИТУАЦИИ from СИТУАЦИЯ where КОД_РАЗДЕЛА=? Order By КОД_СИТУАЦИИ",
           {zone});
       !rs.Eof(); rs.MoveNext()) {
    // Only scenarios whose event has a word are renamed. longestWord is the longest such word plus
    // ", ", used in the refusal box as the room left for the zone's name. Example: a column of 60
    // and a 10-character word give 60 and 60 − 12 = 48.
    const std::string word = EventWord(Long(rs["КОД_СОБЫТИЯ"]));
    if (word.empty()) continue;  // not an event scenario: its name is its own
    const QString renamed = QString::fromStdString(EventScenarioName(Long(rs["КОД_СОБЫТИЯ"]), name.toStdString()));
    longestWord = std::max(longestWord, Chars(QString::fromStdString(word + ", ")));
    renames.push_back({Long(rs["КОД_СИТУАЦИИ"]), renamed});
  }
  bool tiesChanged = false;
  bool marked = false;
  // ApplyCard runs the check before the save; a result of 0 means no save took place, and saved_
  // is left unchanged.
  const std::int32_t saved = forms::ApplyCard(
      *this,
      {
          .requiredFields = false,  // the card's names are measured in its own words
          .check =
              [&] {
                for (const Rename& r : renames)
                  if (width > 0 && Chars(r.name) > width) {
                    ui::MsgBox(
                        QString::fromUtf8(kScenarioNameTooLongText).arg(r.name).arg(width).arg(width - longestWord),
                        ui::vbExclamation);
                    return false;
                  }
                const int zoneWidth = library::TextColumnWidth(db, "РАЗДЕЛ", "НАИМЕНОВАНИЕ");
                if (zoneWidth > 0 && Chars(name) > zoneWidth) {
                  // The zone's own name has no word added, so both numbers in its box are the
                  // column width.
                  ui::MsgBox(QString::fromUtf8(kScenarioNameTooLongText).arg(name).arg(zoneWidth).arg(zoneWidth),
                             ui::vbExclamation);
                  return false;
                }
                return true;
              },
          .save =
              [&] {
                db.Execute("UPDATE РАЗДЕЛ SET НАИМЕНОВАНИЕ=? WHERE КОД_РАЗДЕЛА=?", {name.toStdString(), zone});
                // A card opened as new is journalled as created; otherwise it is journalled as
                // changed.
                library::AddJournalRecord(s.EditState == EditStateKind::StateNew ? library::JournalOperation::Created
                                                                                 : library::JournalOperation::Changed,
                                          zone, cls::ReactionZone, std::string());
                for (ui::ListItem* item : LV->Items()) {
                  const std::int32_t z = item->SubItem(5).toInt();
                  const bool before = item->SubItem(4) == QStringLiteral("Yes");
                  // A newly ticked loop is tied here, and its ties to every other zone of the same
                  // type on this panel are removed. This leaves this zone the only holder of that
                  // type.
                  if (item->Checked() && !before) {
                    db.Execute("INSERT INTO [Р-З] (КОД_ЗОНЫ, КОД_РАЗДЕЛА) VALUES(?,?)", {z, zone});
                    db.Execute(
                        "DELETE * FROM [Р-З] WHERE КОД_ЗОНЫ=? and КОД_РАЗДЕЛА In(SELECT КОД_РАЗДЕЛА FROM РАЗДЕЛ WHERE "
                        "КОД_ТИПА_РАЗДЕЛА=? And КОД_ПРИБОРА=? AND КОД_РАЗДЕЛА<>?)",
                        {z, type, panel, zone});
                    // "разделy" ends in the Latin y, as the journal has always read.
                    library::AddJournalRecord(library::JournalOperation::Changed, z, cls::Zone,
                                              "Назначение зоны разделy: " + name.toStdString());
                    tiesChanged = true;
                  } else if (!item->Checked() && before) {
                    db.Execute("DELETE * FROM [Р-З] WHERE КОД_ЗОНЫ=? and КОД_РАЗДЕЛА=?", {z, zone});
                    library::AddJournalRecord(library::JournalOperation::Changed, z, cls::Zone,
                                              "Открепление зоны от раздела: " + name.toStdString());
                    tiesChanged = true;
                  }
                }
                for (const Rename& r : renames)
                  db.Execute("Update СИТУАЦИЯ set НАИМЕНОВАНИЕ=? where КОД_СИТУАЦИИ=?",
                             {r.name.toStdString(), r.scenario});
                return zone;
              },
          .journal = false,  // the zone and the loops it takes or lets go are journalled with their changes
          .mark =
              [&](std::int32_t) {
                // Ties to loops are bytes of the image, as the card's own
                // edits; the zone's name and its scenarios' are in the
                // settings file.
                marked = tiesChanged || s.PanelChanged || library::TakesSettingsFile(panel);
                if (marked) library::WritePanelChangedMark(panel);
              },
          .afterCommit =
              [&](std::int32_t) { tree::RefreshTree(tree::RefreshKind::Refresh, cls::Panel, panel, 1, 0, false); },
      });
  if (saved == 0) return false;
  // StandartButton_Click reads this to refill the lists after a save.
  saved_ = true;
  library::PanelChangedMarkCommitted(panel, marked);
  StoredEditsReminded();
  return true;
}

void CFReaction::StandartButton_Click(int index) {
  // It is reset before the base handler, so only a save made during this click counts.
  saved_ = false;
  CardFrame::StandartButton_Click(index);
  if (ui::FindForm(QString::fromUtf8(kFormName)) != this) {  // the card has closed
    RemindOfStoredEdits();
    return;
  }
  // Switching to editing refills the zone list, so that it gains checkboxes and the loops not tied
  // here.
  if (index == forms::ButtonEdit) FillZoneList();
  // The lists show the stored ties after a save; a refused one leaves the
  // user's ticks as they are.
  if (index == forms::ButtonApply && saved_) {
    FillZoneList();
    FillScenarioList(0);
  }
}

void CFReaction::bAdd_Click(int index) {
  if (index == 2) {
    // RunValueEntry returns true when something was stored; only then are the lists refilled and
    // the buttons recomputed.
    if (RunValueEntry(0, 0, 0)) {
      FillScenarioList(0);
      // The set of events still without a scenario has changed, so the add buttons' state is
      // recomputed.
      SetAppearanceForm();
      forms::CheckRequiredFields();
    }
  } else if (const std::int32_t scenario = SelectedScenario(); scenario != 0) {
    if (RunValueEntry(1, scenario, 0)) {
      FillReactionList();
      SetAppearanceForm();
      forms::CheckRequiredFields();
    }
  }
}

void CFReaction::LVE_DblClick() {
  const std::int32_t scenario = SelectedScenario();
  // Nothing opens in viewing or without a selected scenario.
  if (Viewing() || scenario == 0) return;
  if (RunValueEntry(0, scenario, 0)) {
    // Refilling with the edited id keeps the same scenario selected.
    FillScenarioList(scenario);
    ShowHelpText(3);
    forms::CheckRequiredFields();
  }
}

void CFReaction::LVR_DblClick() {
  const std::int32_t scenario = SelectedScenario();
  ui::ListItem* reaction = LVR->SelectedItem();
  if (Viewing() || scenario == 0 || !reaction) return;
  // The hidden column 4 of LVR holds the id of the reaction that is edited.
  if (RunValueEntry(1, scenario, reaction->SubItem(4).toInt())) {
    FillReactionList();
    forms::CheckRequiredFields();
  }
}

void CFReaction::bCopy_Click() {
  const std::int32_t scenario = SelectedScenario();
  if (scenario == 0) return;
  if (RunValueEntry(6, scenario, 0)) {
    // After a copy, the scenario it was copied from is selected again.
    FillScenarioList(scenario);
    SetAppearanceForm();
    forms::CheckRequiredFields();
  }
}

void CFReaction::bDel_Click(int index) {
  if (index == 2) {
    if (const std::int32_t scenario = SelectedScenario(); scenario != 0) {
      // Cancel leaves everything as it is. With no scenario selected, the scenario list is still
      // refilled.
      if (ui::MsgBox(QStringLiteral("Вы действительно хотите удалить сценарий?"), ui::vbOKCancel | ui::vbQuestion,
                     QStringLiteral("Удаление сценария")) != ui::vbOK)
        return;
      try {
        StoreMarkingPanel(Panel(), [&] {
          // The scenario's reactions are deleted before the scenario itself, inside one
          // StoreMarkingPanel call for this panel.
          Db().Execute("Delete * from РЕАКЦИЯ where КОД_СИТУАЦИИ=?", {scenario});
          Db().Execute("Delete * from СИТУАЦИЯ where КОД_СИТУАЦИИ=?", {scenario});
        });
      } catch (const std::exception& e) {
        ui::ShowSystemError(e);  // nothing deleted: the card stays as it was
        return;
      }
    }
    FillScenarioList(0);
  } else {
    // When the reaction is not deleted, nothing is refreshed.
    if (!DeleteChosenReaction(LVR)) return;
    FillReactionList();
  }
  SetAppearanceForm();
  forms::CheckRequiredFields();
}

bool CFReaction::eventFilter(QObject* watched, QEvent* event) {
  // Focus in the name box disables both delete buttons. The event is still passed on, not
  // consumed.
  if (event->type() == QEvent::FocusIn && watched == TBName) {
    bDel[2]->setEnabled(false);
    bDel[3]->setEnabled(false);
  }
  return QWidget::eventFilter(watched, event);
}

void RegisterReactionCard() {
  // The card is opened by its form name; each request builds a new CFReaction.
  forms::RegisterCardForm(QString::fromUtf8(CFReaction::kFormName), [] { return new CFReaction; });
}

}  // namespace vx::scenarios
