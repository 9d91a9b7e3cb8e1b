/*
 * Shows the reminder to reprogram a changed panel and, if the user agrees, runs that panel's
 * programming command later. FormLoad picks the panel (the reminded one, else the selected panel)
 * and its type, and the type decides whether the USB programmer option is enabled. bOK_Click
 * closes the window and queues ProgramRemindedPanel through WhenOperationIsOver.
 * ProgramRemindedPanel maps the panel's programming menu to a command with ReminderProgramming,
 * then runs it with the selection moved to the panel.
 */
#include "shell/freminding.h"

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <functional>

#include "core/command_registry.h"
#include "core/context_services.h"
#include "core/selection_state.h"
#include "core/shared_state.h"
#include "library/exchange_claim.h"
#include "library/panel_marks.h"
#include "platform/db/recordset.h"
#include "platform/ui/fixed_frame.h"
#include "platform/ui/help.h"
#include "platform/ui/message_box.h"
#include "platform/ui/twips.h"
#include "platform/ui/window_fit.h"
#include "shell/key_preview.h"

namespace vx::shell {

namespace {

// Runs `act` from the event loop once the operation that showed the
// reminder is over: no modal window or nested loop up, no card in the
// middle of its button, the main window enabled (a card's save disables
// it). Until then it looks again every 50 ms.
void WhenOperationIsOver(std::function<void()> act) {
  // Even the first check waits for a zero-delay timer, so the reminder's unload and the caller's
  // stack finish first.
  QTimer::singleShot(0, qApp, [act = std::move(act)]() mutable {
    const QWidget* main = ui::FindForm(QStringLiteral("FMain"));
    // A loop level above 1 means a nested event loop is running, such as a modal dialog's exec.
    const bool busy = QThread::currentThread()->loopLevel() > 1 || QApplication::activeModalWidget() ||
                      core::Shared().FormLoading || (main && !main->isEnabled());
    if (!busy) {
      act();
      return;
    }
    // Each retry queues the whole check again with the moved function. There is no retry count, so
    // the action runs whenever all the conditions have cleared.
    QTimer::singleShot(50, qApp, [act = std::move(act)]() mutable { WhenOperationIsOver(std::move(act)); });
  });
}

std::int32_t PanelType(std::int32_t panel) {
  // The lookup may throw; each caller wraps it in try.
  return core::Shared().LocalBase.FirstLong("SELECT КОД_ТП FROM ПРИБОР WHERE КОД_ПРИБОРА=?", {db::Value(panel)});
}

// Each line of the text on one line of the box: the face gets smaller until
// the longest line fits (the designed face is narrower than the ones found
// here, and a word wrapped alone onto a line of its own looks broken).
void FitLines(QPlainTextEdit* edit) {
  // The usable width is the widget's width less both frames, both document margins and two more
  // pixels.
  const int room =
      edit->width() - 2 * edit->frameWidth() - 2 * static_cast<int>(edit->document()->documentMargin()) - 2;
  QFont font = edit->font();
  auto widest = [&] {
    const QFontMetrics fm(font);
    int w = 0;
    for (const QString& line : edit->toPlainText().split(QLatin1Char('\n')))
      w = std::max(w, fm.horizontalAdvance(line.trimmed()));
    return w;
  };
  while (widest() > room && font.pointSizeF() > 6) font.setPointSizeF(font.pointSizeF() - 0.25);
  edit->setFont(font);
}

}  // namespace

std::optional<model::CommandId> ReminderProgramming(bool programmer, const editors::ExportMenuState& menu) {
  namespace command = model::command;
  // The Olmin menu has only the port item, so `programmer` is ignored.
  if (menu.menu == QLatin1String("MExportOlmin")) return command::ProgramOlminThroughPort;
  if (menu.menu == QLatin1String("MExportPeltan"))
    return programmer ? command::ProgramPeltanToProgrammer : command::ProgramPeltanThroughPort;
  // Any menu other than the three named gives no command.
  if (menu.menu != QLatin1String("MExportMerkan")) return std::nullopt;
  // For Merkan the key or programmer item is used only while delivery is enabled; otherwise the
  // file item, if it is shown. Example: delivery disabled and file visible gives
  // ProgramMerkanToFile whatever `programmer` is.
  if (menu.deliveryEnabled) return programmer ? command::ProgramMerkanToProgrammer : command::ProgramMerkanToKey;
  if (menu.fileVisible) return command::ProgramMerkanToFile;
  return std::nullopt;
}

void ProgramRemindedPanel(std::int32_t panel, bool programmer) {
  // 0 means FormLoad found neither a reminded nor a selected panel.
  if (panel == 0) return;
  std::optional<model::CommandId> id;
  try {
    id = ReminderProgramming(programmer, editors::ExportMenuFor(panel, PanelType(panel)));
  } catch (const std::exception& e) {
    ui::ShowSystemError(e);
    return;
  }
  // Nothing runs when the menu offers no way or the command has no active handler.
  if (!id || !core::HasActiveCommand(*id)) return;
  // Refused as from the menu while another exchange runs, before the
  // selection moves.
  if (library::ExchangeUnderWay()) {
    // The check comes before the selection snapshot, so a refusal leaves the user's selection
    // untouched.
    library::RefuseExchange();
    return;
  }
  try {
    // The command programs the current panel: the reminded one for it, the
    // user's selection back after (a run goes on with the panel it took).
    core::SelectionSnapshot kept(core::SnapshotPlace::Own);
    // The snapshot above puts the user's selection back when it leaves scope, which includes the
    // case where RunCommand throws.
    core::SetRecordContext(model::cls::Panel, panel);
    core::RunCommand(*id);
  } catch (const std::exception& e) {
    ui::ShowSystemError(e);
  }
}

FReminding::FReminding()
    : QWidget(ui::FindForm(QStringLiteral("FMain")), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QString::fromUtf8(kFormName));
  setWindowTitle(QStringLiteral("Напоминание пользователю"));
  setFixedSize(ui::TwipsToSize(5010, 1875));

  Text1 = new QPlainTextEdit(this);
  Text1->setObjectName(QStringLiteral("Text1"));
  Text1->setFrameShape(QFrame::NoFrame);
  Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QPalette face = Text1->palette();
  // The text box takes the button colour as its base, so it looks like part of the window rather
  // than an input field.
  face.setColor(QPalette::Base, face.color(QPalette::Button));
  Text1->setPalette(face);
  QFont small = Text1->font();
  small.setPointSizeF(8);
  Text1->setFont(small);
  Text1->setPlainText(
      QStringLiteral("Настройки прибора были изменены. Необходимо произвести \n"
                     "его перепрограммирование.\n"
                     "Сделать это сейчас?               \n"));
  Text1->setGeometry(ui::TwipsToRect(90, 60, 4830, 870));
  // FitLines runs after the geometry is set because it measures against the widget's width.
  FitLines(Text1);

  Check1 = new QCheckBox(QStringLiteral("Не показывать больше это сообщение"), this);
  Check1->setObjectName(QStringLiteral("Check1"));
  Check1->setGeometry(ui::TwipsToRect(120, 960, 4770, 285));
  connect(Check1, &QCheckBox::clicked, this, &FReminding::Check1_Click);

  bOK = new QPushButton(QStringLiteral("ДА"), this);
  bOK->setObjectName(QStringLiteral("bOK"));
  bOK->setGeometry(ui::TwipsToRect(120, 1380, 1455, 390));
  connect(bOK, &QPushButton::clicked, this, &FReminding::bOK_Click);

  bCancel = new QPushButton(QStringLiteral("НЕТ"), this);
  ui::SetCancelButton(this, bCancel);
  bCancel->setObjectName(QStringLiteral("bCancel"));
  bCancel->setGeometry(ui::TwipsToRect(3435, 1380, 1455, 390));
  connect(bCancel, &QPushButton::clicked, this, &FReminding::bCancel_Click);

  Option1 = new QRadioButton(QStringLiteral("Ключ ТМ"), this);
  Option1->setObjectName(QStringLiteral("Option1"));
  // Auto-exclusivity is off; Option1_Click and Option2_Click keep exactly one option checked by
  // hand.
  Option1->setAutoExclusive(false);
  Option1->setChecked(true);
  Option1->setGeometry(ui::TwipsToRect(1695, 1380, 1620, 195));
  // Both options stay hidden. Option1 starts checked, so bOK_Click passes `programmer` as false
  // unless Option2 has been checked.
  Option1->hide();
  connect(Option1, &QRadioButton::clicked, this, &FReminding::Option1_Click);

  Option2 = new QRadioButton(QStringLiteral("USB-программатор"), this);
  Option2->setObjectName(QStringLiteral("Option2"));
  Option2->setAutoExclusive(false);
  Option2->setGeometry(ui::TwipsToRect(1695, 1575, 1620, 195));
  Option2->hide();
  connect(Option2, &QRadioButton::clicked, this, &FReminding::Option2_Click);

  InstallKeyUpPreview(this, [this](QKeyEvent* key) {
    if (key->key() != Qt::Key_F1) return false;
    ShowHelp();
    return true;
  });
  ui::MakeFixedFrame(this);
}

void FReminding::FormLoad() {
  const core::SharedState& s = core::Shared();
  const bool selected = s.CurrentSelection.Contains(model::sel::Type, model::cls::Panel);
  // Without a reminded panel the selected panel's type is used; with neither, the type is 0, which
  // disables Option2.
  int panelType = selected ? s.CurrentSelection(model::sel::Type, model::cls::Panel) : 0;
  panel_ = library::RemindedPanel();
  if (panel_ != 0) {
    try {
      // The reminded panel's own type replaces the selection's; if the lookup throws, the
      // selection's type stays.
      panelType = PanelType(panel_);
    } catch (const std::exception&) {
      // the current panel's type stands
    }
  } else if (selected) {
    panel_ = s.CurrentSelection(model::sel::Code, model::cls::Panel);
  }
  if (panelType < 8) Option2->setEnabled(false);
  Text1->setReadOnly(true);
  ui::CenterOnScreen(this);
}

// Any check state other than Unchecked counts as ticked.
void FReminding::Check1_Click() { core::Shared().ReminderSetting = Check1->checkState() != Qt::Unchecked; }

void FReminding::bOK_Click() {
  // The panel and the option are copied before the unload, because the lambda runs after this
  // window is gone.
  const std::int32_t panel = panel_;
  const bool programmer = Option2->isChecked();
  ui::UnloadForm(this);
  WhenOperationIsOver([panel, programmer] { ProgramRemindedPanel(panel, programmer); });
}

void FReminding::bCancel_Click() { ui::UnloadForm(this); }

void FReminding::Option1_Click() {
  Option1->setChecked(true);
  Option2->setChecked(false);
}

void FReminding::Option2_Click() {
  Option2->setChecked(true);
  Option1->setChecked(false);
}

void FReminding::ShowHelp() {
  core::Shared().HelpTopic = "outline_32.htm";
  ui::ShowHelp(this, QStringLiteral("Help/HelpFile.chm"), QString::fromStdString(core::Shared().HelpTopic));
}

}  // namespace vx::shell
