// The panel card: its window, load, appearance, status, tabs, programming
// menu and help (cfdevice.h). Its save is in cfdevice_apply.cpp.
#include "editors/cfdevice.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <exception>

#include "core/command_registry.h"
#include "core/shared_state.h"
#include "editors/fchoisetype.h"
#include "editors/panel_card_rules.h"
#include "forms/buttons.h"
#include "forms/card_parameters.h"
#include "forms/card_registry.h"
#include "forms/card_widgets.h"
#include "forms/load.h"
#include "forms/parameter_values.h"
#include "forms/parameters.h"
#include "forms/query_list.h"
#include "library/panel_status.h"
#include "model/commands.h"
#include "platform/db/recordset.h"
#include "platform/ui/help.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/twips.h"
#include "tree/context_menu.h"

namespace vx::editors {

namespace {

namespace sel = model::sel;
namespace cls = model::cls;

using namespace forms::widgets;

// Sets the label's WindowText palette role, which is the colour its text is drawn in; the status
// band's colours are all set through this.
void SetColor(QLabel* label, const QColor& color) {
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, color);
  label->setPalette(p);
}

// The code and the type of the panel on screen come from the shared selection's panel column, so
// every query and rule below follows whatever that selection holds when it runs.
std::int32_t Panel() { return core::Shared().CurrentSelection(sel::Code, cls::Panel); }
std::int32_t PanelType() { return core::Shared().CurrentSelection(sel::Type, cls::Panel); }

// A command of the main window, or the tree's "not available yet" message.
void RunOrSayNotAvailable(model::CommandId id, const QString& caption) {
  // RunCommand returning false means no command is registered under the id, and the caption is
  // worked into the tree's message instead.
  if (!core::RunCommand(id)) ui::MsgBox(tree::CommandNotAvailableText(caption), ui::vbInformation);
}

}  // namespace

// Positions and sizes are in twips, the same unit as kWidth and kHeight. The event filters and
// mouse tracking are set up after every widget exists, and DrawSingleBorder and FinishFrame come
// last.
CFDevice::CFDevice() : CardFrame(kFormName, kWidth, kHeight) {
  AddCaptionBand(QRectF(120, 120, 3000, 375), QRectF(3120, 120, 4200, 375), QColor(0, 0, 128));
  LC1->setText(QStringLiteral("ПРИБОР №"));

  FrameDescription = Frame(this, "FrameDescription", QStringLiteral("Характеристика"), 100, 600, 7140, 1035);
  FrameMain = Frame(FrameDescription, "FrameMain", QString(), 60, 260, 7020, 715);
  FrameMain->setFlat(true);
  FrameMain->setStyleSheet(QStringLiteral("QGroupBox#FrameMain { border: 0; }"));
  TBDescript = Control(new TextArea, FrameMain, "TBDescript", 0, 0, 7020, 715);
  TBDescript->setMaxLength(255);
  TBDescript->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  FrProg = Frame(this, "FrProg", QStringLiteral("Программирование прибора"), 100, 1710, 7140, 1695);
  LMessage = Control(new QLabel, FrProg, "LMessage", 120, 270, 6900, 300);
  QFont status = LMessage->font();
  status.setBold(true);
  LMessage->setFont(status);
  L2 = Control(new QLabel(QStringLiteral("Время последнего изменения параметров прибора в базе данных")), FrProg, "L2",
               120, 540, 4940, 420);
  L2->setWordWrap(true);
  LNow1 = Control(new QLabel(QStringLiteral("...")), FrProg, "LNow1", 5100, 600, 1920, 285);
  L3 = Control(new QLabel, FrProg, "L3", 120, 975, 4940, 285);
  LNow2 = Control(new QLabel(QStringLiteral("...")), FrProg, "LNow2", 5100, 975, 1920, 285);
  for (QLabel* l : {L2, L3}) {
    // The captions beside their times.
    QFont small = l->font();
    // L3 gets 7.5 points so the export time's caption fits on its single 285-twip line; L2 wraps
    // over two lines at 8 points.
    small.setPointSizeF(l == L3 ? 7.5 : 8);  // the export's caption on one line
    l->setFont(small);
  }
  for (QLabel* l : {LNow1, LNow2}) {
    l->setAutoFillBackground(true);
    l->setFrameShape(QFrame::StyledPanel);
    l->setAlignment(Qt::AlignCenter);
  }
  bExport = Control(new QPushButton(QStringLiteral("Экспорт параметров")), FrProg, "bExport", 120, 1290, 2400, 330);
  // The export button starts hidden; only SetAppearanceForm and DetermineMessageText show it,
  // depending on the edit state and the programming status.
  bExport->hide();
  LHelp =
      Control(new QLabel(QStringLiteral("Правила программирования прибора")), FrProg, "LHelp", 3000, 1335, 4020, 255);
  LHelp->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  LHelp->setCursor(Qt::PointingHandCursor);
  SetColor(LHelp, QColor(0, 0, 255));
  LHelp->setMouseTracking(true);

  SSTab1 = Control(new QTabWidget, this, "SSTab1", 105, 3465, 7155, 6090);
  const char* const names[4] = {"lvProperty", "ListView1", "ListView2", "ListView3"};
  const QString captions[4] = {QStringLiteral("Параметры"), QStringLiteral("Зоны"), QStringLiteral("Ключи"),
                               QStringLiteral("Выходы  ПЦН")};
  // Even tab widths over the control's width.
  SSTab1->tabBar()->setUsesScrollButtons(false);
  // Scroll buttons are off so the four tabs share the widget's width. At 15 twips a pixel, 7155
  // twips is 477 px, so each tab is 477 / 4 - 6 px wide, leaving room for the tab frames.
  SSTab1->setStyleSheet(QStringLiteral("QTabBar::tab { width: %1px; }").arg(ui::TwipsToPixels(7155) / 4 - 6));
  ui::ListView* lists[4];
  // Tab i holds the list named names[i], so tabs 1 to 3 are ListView1 to ListView3; FillTabList
  // finds a list by that name.
  for (int i = 0; i < 4; ++i) {
    lists[i] = new ui::ListView;
    lists[i]->setObjectName(QString::fromUtf8(names[i]));
    SSTab1->addTab(lists[i], captions[i]);
  }
  lvProperty = lists[0];
  ListView1 = lists[1];
  ListView2 = lists[2];
  ListView3 = lists[3];

  AddStandartButtons(9570, 2340);
  for (QPushButton* b : buttons_) {
    QFont small = b->font();
    small.setPointSizeF(8);
    b->setFont(small);
  }

  // Required fields are checked only once FormLoad has cleared FormLoading, so filling the record
  // in does not trigger the check. Any edit hides the export button.
  connect(TBDescript, &QPlainTextEdit::textChanged, this, [this] {
    if (!core::Shared().FormLoading) forms::CheckRequiredFields();
    bExport->hide();
  });
  connect(SSTab1, &QTabWidget::tabBarClicked, this, [this](int tab) { SSTab1_Click(tab); });
  connect(lvProperty, &QTreeWidget::itemClicked, this, [this] { lvProperty_Click(); });
  connect(bExport, &QPushButton::clicked, this, [this] { bExport_Click(); });
  // Mouse events over the link's neighbours reach eventFilter too, so the link's underline is
  // cleared when the pointer leaves it for any of these widgets.
  for (QWidget* w :
       {static_cast<QWidget*>(this), static_cast<QWidget*>(TBDescript), static_cast<QWidget*>(lvProperty),
        static_cast<QWidget*>(ListView1), static_cast<QWidget*>(ListView2), static_cast<QWidget*>(ListView3),
        static_cast<QWidget*>(LHelp), static_cast<QWidget*>(FrProg), static_cast<QWidget*>(SSTab1),
        static_cast<QWidget*>(LMessage), static_cast<QWidget*>(L2), static_cast<QWidget*>(L3)})
    w->installEventFilter(this);
  // With tracking on, MouseMove arrives without a pressed button, so the underline follows the
  // pointer over these widgets.
  for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(FrProg), static_cast<QWidget*>(SSTab1),
                     static_cast<QWidget*>(LMessage), static_cast<QWidget*>(L2), static_cast<QWidget*>(L3)})
    w->setMouseTracking(true);
  DrawSingleBorder();
  FinishFrame();
}

void CFDevice::FormLoad() {
  core::SharedState& s = core::Shared();
  // The edit state is read before anything runs, so a card that was opened for a new panel takes
  // the new-panel path throughout.
  const bool isNew = s.EditState == model::EditStateKind::StateNew;
  if (s.CurrentClassId != cls::Panel) {
    Withdraw();
    return;
  }
  // When the record cannot be loaded, the flags below are left as they were.
  if (!LoadRecord()) return;
  SetAppearanceForm();
  if (isNew) {
    SetPanelVersionParameter();
  } else {
    // The current block: the panel's first one (a panel without a block
    // leaves it unset).
    vx::db::Recordset block = s.LocalBase.OpenRecordset("SELECT КОД_БЛОКА FROM БЛОК WHERE  КОД_ПРИБОРА=?", {Panel()});
    // The current block becomes the first row the query returns; there is no ORDER BY, so which
    // block that is depends on the database.
    if (!block.Eof() && !block[0].IsNull()) s.CurrentSelection(sel::Code, cls::Block) = block[0].ToLong();
    vx::db::Recordset row =
        s.LocalBase.OpenRecordset("SELECT ВЕРСИЯ, РЕЖИМ FROM ПРИБОР WHERE КОД_ПРИБОРА=?", {Panel()});
    if (!row.Eof()) {
      // A null mode or version is read as 0.
      RegimeDevice = static_cast<std::uint8_t>(row["РЕЖИМ"].IsNull() ? 0 : row["РЕЖИМ"].ToLong());
      DevVer = static_cast<std::uint8_t>(row["ВЕРСИЯ"].IsNull() ? 0 : row["ВЕРСИЯ"].ToLong());
    }
  }
  // Both flags are cleared only after the appearance and the version parameter are set, so those
  // steps do not count as user changes.
  s.PanelChanged = false;
  s.FormLoading = false;
  if (isNew) forms::CheckRequiredFields();
}

// A new panel of type 10 or 11: the display unit's version parameter (45)
// follows the version chosen before the card, and the parameters after it
// are loaded again.
void CFDevice::SetPanelVersionParameter() {
  const std::int32_t type = PanelType();
  if (type != 10 && type != 11) return;
  forms::ParameterSet& set = forms::LoadedParameters();
  // A result of 0 means the parameter is absent, so slot 0 of Parameters is never used as a real
  // parameter here.
  const std::int16_t at = forms::FindParametrIndex(set, 45);
  if (at == 0) return;
  forms::ParameterInfo& p = set.Parameters[static_cast<std::size_t>(at)];
  // The list position depends on the type. For example, type 10 with DevVer 3 selects position 2,
  // while type 11 with DevVer 3 selects position 3. Anything outside 1 to ValueCount leaves the
  // parameter untouched.
  const int index = type == 11 ? DevVer : DevVer - 1;
  if (index < 1 || index > p.ValueCount) return;
  p.CurrentIndex = static_cast<std::int16_t>(index);
  try {
    // The chosen value's code is packed into ParameterData at the parameter's offset, using its
    // type and size.
    model::WriteParametrValue(set.ParameterData, p.Offset, p.TypeValue, p.SizeValue,
                              p.Codes[static_cast<std::size_t>(index)]);
  } catch (const std::exception&) {
    // The field keeps its default.
  }
  // The parameters after 45 are reloaded from the new value, and the list is then redrawn to show
  // them.
  forms::LoadClassParametrs(cls::Panel, 45);
  forms::FillParametrList();
}

void CFDevice::SetAppearanceForm() {
  core::SharedState& s = core::Shared();
  QString name;
  try {
    vx::db::Recordset rs =
        s.LocalBase.OpenRecordset("SELECT НАИМЕНОВАНИЕ FROM ТИП_ПРИБОРА WHERE КОД_ТП=?", {PanelType()});
    if (!rs.Eof()) name = QString::fromStdString(rs[0].ToText()).toUpper();
  } catch (const std::exception&) {
    // The caption goes without the type's name; it is only shown.
  }
  LC2->setText(name);
  // The caption band is stretched to the card's full width after LC2's text changes.
  FrCaption->resize(width(), FrCaption->height());
  LC1->setText(QStringLiteral("ПРИБОР №") + QString::number(s.CurrentSelection(sel::Number, cls::Panel)));
  for (QLabel* l : {LNow1, LNow2}) {
    QPalette p = l->palette();
    p.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
    l->setPalette(p);
  }
  // In view state the description is locked and the status is shown. A new panel has no
  // programming status yet, so the status and the export button stay hidden. In edit state the
  // export button is shown, although DetermineMessageText may hide it again.
  switch (s.EditState) {
    case model::EditStateKind::StateView:
      FrameMain->setEnabled(false);
      LMessage->show();
      DetermineMessageText();
      break;
    case model::EditStateKind::StateNew:
      FrameMain->setEnabled(true);
      bExport->hide();
      LMessage->hide();
      break;
    case model::EditStateKind::StateEdit:
      FrameMain->setEnabled(true);
      bExport->show();
      LMessage->show();
      DetermineMessageText();
      break;
  }
  // In view state the parameter list shows no selection, matching lvProperty_Click ignoring clicks
  // then.
  lvProperty->SetHideSelection(s.EditState == model::EditStateKind::StateView);
  // Tab 2, the keys, is hidden for panel type 17.
  SSTab1->setTabVisible(2, PanelType() != 17);
}

void CFDevice::DetermineMessageText() {
  core::SharedState& s = core::Shared();
  // The code is taken from the current class's column, which is the panel's, because FormLoad
  // withdraws the card for any other class.
  const std::optional<ProgrammingStatus> st = PanelProgrammingStatus(s.CurrentSelection(sel::Code, s.CurrentClassId));
  if (!st) return;
  L3->setText(ProgrammingTimeCaption(st->panelType));
  // Empty time texts leave whatever the labels already show, which is "..." at first.
  if (!st->changedText.isEmpty()) LNow1->setText(st->changedText);
  if (!st->writtenText.isEmpty()) LNow2->setText(st->writtenText);
  for (QLabel* l : {LNow1, L2, LNow2, L3}) SetColor(l, Qt::black);
  const bool view = s.EditState == model::EditStateKind::StateView;
  // For a panel that needs programming, the message is dark red and the last-write time and its
  // caption are greyed. The export button is only added here in view state, since edit state has
  // already shown it. Otherwise the message is green, and the button is visible in view state but
  // hidden in edit state.
  if (st->needsProgramming) {
    LMessage->setText(kNotWrittenText);
    SetColor(LMessage, QColor(150, 0, 0));
    SetColor(LNow2, QColor(100, 100, 100));
    SetColor(L3, QColor(100, 100, 100));
    if (view) bExport->show();
  } else {
    LMessage->setText(kProgrammedText);
    SetColor(LMessage, QColor(0, 150, 0));
    bExport->setVisible(view);
  }
}

void CFDevice::SSTab1_Click(int tab) {
  // Tab 0, the parameters, is never refilled from here; only tabs 1 to 3 are queried on a click.
  if (tab < 1 || tab > 3) return;
  try {
    FillTabList(tab);
  } catch (const std::exception& e) {
    ui::ShowSystemError(e);
  }
}

void CFDevice::FillTabList(int tab) {
  // No query for the tab, panel type and mode means the list keeps its rows.
  const std::optional<std::string> query = TabListQuery(tab, Panel(), PanelType(), RegimeDevice);
  if (!query) return;
  std::string filter;
  forms::FillQueryList(*query, QStringLiteral("ListView") + QString::number(tab), 0, filter);
  if (tab != 2) return;
  // The partitions of each key, from its code in the hidden last column.
  const int keyColumn = ListView2->ColumnCount() - 1;
  for (ui::ListItem* row : ListView2->Items()) row->SetSubItem(2, KeyPartitionsText(row->SubItem(keyColumn).toInt()));
}

void CFDevice::lvProperty_Click() {
  core::SharedState& s = core::Shared();
  if (s.EditState == model::EditStateKind::StateView) return;
  try {
    // Any open value input is closed before a new one is opened.
    ui::UnloadForm(QStringLiteral("FInput"));
    ui::ListItem* item = lvProperty->SelectedItem();
    if (!item) return;
    const int id = item->SubItem(3).toInt();
    const std::int32_t type = PanelType();
    switch (id) {
      // Parameter 1 never opens an input. Parameter 45 is locked for type 10 at version 4 and type
      // 11 at version 3. Parameters 29 to 31 open their schedule commands instead of an input.
      case 1: return;
      case 45:
        if ((type == 10 && DevVer == 4) || (type == 11 && DevVer == 3)) return;
        break;
      case 29: RunOrSayNotAvailable(model::command::WeekSchedule, QStringLiteral("недельное")); return;
      case 30: RunOrSayNotAvailable(model::command::ScheduleForDate, QStringLiteral("на дату")); return;
      case 31: RunOrSayNotAvailable(model::command::HolidaySchedule, QStringLiteral("праздничное")); return;
      default: break;
    }
    // A successful input hides the export button, the same as a description edit.
    OpenParametrInputAt(lvProperty, item, 100, -100);
    bExport->hide();
  } catch (const std::exception&) {
    // The click changes nothing.
  }
}

void CFDevice::bExport_Click() {
  const ExportMenuState state = ExportMenuFor(Panel(), PanelType());
  if (state.menu.isEmpty()) return;
  QWidget* main = ui::FindForm(QStringLiteral("FMain"));
  QMenu* menu = main ? main->findChild<QMenu*>(state.menu) : nullptr;
  // The menu is remembered even when it is null, so CardUnload only hides a menu that was actually
  // found.
  lastMenu_ = menu;
  if (!menu) return;
  // An item runs only what its owner has registered: until then it stays
  // disabled whatever the panel allows.
  auto item = [menu](model::CommandId id) -> QAction* {
    for (QAction* a : menu->actions())
      if (a->objectName() == QString::fromUtf8(id.name.data(), static_cast<int>(id.name.size()))) return a;
    return nullptr;
  };
  // In the menu with this name, the two delivery items also depend on the panel's state, and the
  // file item's visibility comes from the state. In every other menu, only the three port and
  // programmer items are touched, each enabled by its registration alone.
  if (state.menu == QLatin1String("MExportMerkan")) {
    for (model::CommandId id : {model::command::ProgramMerkanToKey, model::command::ProgramMerkanToProgrammer})
      if (QAction* a = item(id)) a->setEnabled(state.deliveryEnabled && core::HasActiveCommand(id));
    if (QAction* a = item(model::command::ProgramMerkanToFile)) {
      a->setVisible(state.fileVisible);
      a->setEnabled(core::HasActiveCommand(model::command::ProgramMerkanToFile));
    }
  } else {
    for (QAction* a : menu->actions()) {
      const std::string name = a->objectName().toStdString();
      for (model::CommandId id : {model::command::ProgramOlminThroughPort, model::command::ProgramPeltanThroughPort,
                                  model::command::ProgramPeltanToProgrammer})
        if (name == id.name) a->setEnabled(core::HasActiveCommand(id));
    }
  }
  // bExport is a child of FrProg, so its geometry is mapped to the screen from FrProg's
  // coordinates; the menu opens at the button's top-left corner.
  const QPoint at = FrProg->mapToGlobal(bExport->geometry().topLeft());
  menu->popup(at);
}

void CFDevice::LHelp_Click() { ui::ShowHelp(this, QStringLiteral("Help/Help.chm"), PanelHelpPage(PanelType())); }

void CFDevice::SetLinkUnderline(bool on) {
  QFont f = LHelp->font();
  // The font is only reset when the underline actually changes, since every mouse move over the
  // filtered widgets calls this.
  if (f.underline() == on) return;
  f.setUnderline(on);
  LHelp->setFont(f);
}

void CFDevice::StandartButton_Click(int index) {
  // The print command runs for the current class, so that class is set to the panel first. All
  // other buttons go to the base card.
  if (index == forms::ButtonExtra) {
    // The card of the panel on screen, printed by the reports' command.
    core::SharedState& s = core::Shared();
    s.CurrentClassId = cls::Panel;
    RunOrSayNotAvailable(model::command::Context(model::cmd::Print), QStringLiteral("Печать"));
    return;
  }
  CardFrame::StandartButton_Click(index);
}

void CFDevice::CardUnload() {
  // The last popped-up programming menu is hidden when the card unloads.
  if (lastMenu_) lastMenu_->hide();
}

bool CFDevice::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseMove:
    // Entering or moving over any filtered widget underlines the link only when that widget is
    // LHelp itself.
    case QEvent::Enter: SetLinkUnderline(watched == LHelp); break;
    case QEvent::MouseButtonRelease:
      if (watched == LHelp) {
        LHelp_Click();
        // A release on the link opens the help page and consumes the event.
        return true;
      }
      break;
    default: break;
  }
  return QWidget::eventFilter(watched, event);
}

void RegisterPanelCards() {
  forms::RegisterCardForm(QString::fromUtf8(CFDevice::kFormName), [] { return new CFDevice; });
  // The choose-type dialog is registered together with the panel card.
  RegisterChoiseType();
  // A panel programmed from outside its card (over the COM port) shows its
  // new status in the open card at once.
  library::SetPanelStatusRefresh([] {
    // The refresh only reaches an open panel card; with none open it does nothing.
    if (CFDevice* card = ui::FindForm<CFDevice>()) card->DetermineMessageText();
  });
}

}  // namespace vx::editors
