#include "editors/cfpcn.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <exception>

#include "core/shared_state.h"
#include "editors/card_apply.h"
#include "editors/output_rules.h"
#include "forms/buttons.h"
#include "forms/card_widgets.h"
#include "forms/controls.h"
#include "forms/load.h"
#include "forms/parameter_values.h"
#include "forms/save.h"
#include "library/journal.h"
#include "library/panel_marks.h"
#include "library/selection_context.h"
#include "platform/db/recordset.h"
#include "platform/ui/help.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/twips.h"
#include "tree/tree_engine.h"

namespace vx::editors {

namespace {

using forms::widgets::Control;
using forms::widgets::Frame;

constexpr int kPpuOutput = 8;
constexpr int kRelayOutput = 9;

}  // namespace

CFPCN::CFPCN() {
  setObjectName(QString::fromUtf8(kFormName));
  resize(ui::TwipsToSize(kWidth, kHeight));
  setFocusPolicy(Qt::StrongFocus);

  FrCaption = forms::widgets::CaptionBand(this, kWidth, LC1, LC2, QRectF(120, 120, 1300, 375),
                                           QRectF(1420, 120, 4400, 375), QColor(0, 0, 128));
  LC1->setText(QStringLiteral("ВЫХОД "));

  FrameMain = Frame(this, "FrameMain", QString(), 60, 660, 5880, 1140);
  FrameMain->setFlat(true);
  FrameMain->setStyleSheet(QStringLiteral("QGroupBox#FrameMain { border: 0; }"));
  FrameDescription = Frame(FrameMain, "FrameDescription", QStringLiteral("Характеристика"), 0, 0, 5880, 1120);
  TBDescription = Control(new QPlainTextEdit, FrameDescription, "TBDescription", 120, 300, 5640, 700);
  TBDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  FrameExtention = Frame(this, "FrameExtention", QStringLiteral("Параметры работы выхода"), 60, 1840, 5880, 3220);
  lvProperty = Control(new ui::ListView, FrameExtention, "lvProperty", 120, 300, 5640, 2280);
  Label1 = Control(new QLabel(QStringLiteral("Параметр:")), FrameExtention, "Label1", 120, 2640, 1000, 255);
  LP = Control(new QLabel, FrameExtention, "LP", 1140, 2640, 4620, 255);
  Label2 = Control(new QLabel(QStringLiteral("Значение:")), FrameExtention, "Label2", 120, 2900, 1000, 255);
  LV = Control(new QLabel, FrameExtention, "LV", 1140, 2900, 4620, 255);
  for (QLabel* l : {LP, LV}) {
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
  }

  FrameStandartButton = Frame(this, "FrameStandartButton", QString(), 60, 5100, 5880, 555);
  FrameStandartButton->setFlat(true);
  FrameStandartButton->setStyleSheet(QStringLiteral("QGroupBox { border: 0; }"));
  const QString captions[5] = {QStringLiteral("Отменить"), QStringLiteral("OK"), QStringLiteral("Применить"),
                               QStringLiteral("Редактировать"), QString()};
  const double places[5] = {3960, 0, 1980, 1980, 0};
  for (int i = 0; i < 5; ++i) {
    buttons_[i] = Control(new QPushButton(captions[i]), FrameStandartButton, "StandartButton", places[i], 90, 1900, 375);
    ui::SetControlIndex(buttons_[i], i);
    connect(buttons_[i], &QPushButton::clicked, this, [this, i] { StandartButton_Click(i); });
  }
  buttons_[4]->hide();  // the card has no fifth action

  connect(TBDescription, &QPlainTextEdit::textChanged, this, [] {
    if (!core::Shared().FormLoading) forms::CheckRequiredFields();
  });
  connect(lvProperty, &QTreeWidget::itemClicked, this, [this] { lvProperty_Click(); });
  for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(TBDescription), static_cast<QWidget*>(lvProperty)})
    w->installEventFilter(this);
  ui::MakeMdiChild(this, Qt::FramelessWindowHint);
}

QPushButton* CFPCN::StandartButton(int index) const { return index >= 0 && index < 5 ? buttons_[index] : nullptr; }

void CFPCN::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::Dark));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CFPCN::SetColumnWidths(double name, double value) {
  if (lvProperty->ColumnCount() < 2) return;
  lvProperty->SetColumnWidthPercent(0, name * 100);
  lvProperty->SetColumnWidthPercent(1, value * 100);
}

void CFPCN::FormLoad() {
  core::SharedState& s = core::Shared();
  const bool record =
      s.CurrentSelection(model::sel::Code, s.CurrentClassId) != 0 || s.EditState == model::EditStateKind::StateNew;
  if (!record || !forms::LoadClassForm(s.CurrentClassId)) {
    s.FormLoading = false;
    ui::UnloadForm(this, ui::UnloadMode::FormCode);
    return;
  }
  SetAppearanceForm();
  s.FormLoading = false;
  if (s.CurrentSelection(model::sel::Type, model::cls::Output) == kPpuOutput) {
    DetermineTriggerText();
    buttons_[forms::ButtonEdit]->hide();
    FrameMain->setEnabled(false);
    forms::SetBackColor(TBDescription, s.ReadOnlyColor);
    buttons_[0]->setText(QStringLiteral("Закрыть"));
  }
  SetColumnWidths(0.52, 0.47);
  try {
    vx::db::Recordset rs = s.LocalBase.OpenRecordset("SELECT * FROM ВЫХОД WHERE КОД_ВЫХОДА=" +
                                                     std::to_string(s.CurrentSelection(model::sel::Code, s.CurrentClassId)));
    if (rs.Eof()) return;
    if (!rs["КОД_УСТРОЙСТВА"].IsNull() && rs["КОД_УСТРОЙСТВА"].ToLong() > 0) {
      buttons_[forms::ButtonEdit]->hide();
      buttons_[0]->setText(QStringLiteral("Закрыть"));
    }
    if (!rs["КОД_ТИПА_ВЫХОДА"].IsNull() && rs["КОД_ТИПА_ВЫХОДА"].ToLong() == kRelayOutput) SetColumnWidths(0.7, 0.29);
  } catch (const std::exception&) {
    // An output row that cannot be read shows what the load filled.
  }
}

void CFPCN::FormUnload() {
  core::SharedState& s = core::Shared();
  ui::UnloadForm(QStringLiteral("FInput"));
  if (QWidget* tree = ui::FindForm(s.TreeForm.isEmpty() ? QStringLiteral("FTree") : s.TreeForm))
    ui::SetWindowEnabled(tree, true);
}

void CFPCN::SetAppearanceForm() {
  core::SharedState& s = core::Shared();
  const bool view = s.EditState == model::EditStateKind::StateView;
  FrameMain->setEnabled(!view && s.CurrentSelection(model::sel::Type, model::cls::Output) != kPpuOutput);
  QString type;
  try {
    vx::db::Recordset rs = s.LocalBase.OpenRecordset("SELECT НАИМЕНОВАНИЕ FROM ТИП_ВЫХОДА WHERE КОД_ТИПА_ВЫХОДА=" +
                                                     std::to_string(s.CurrentSelection(model::sel::Type, s.CurrentClassId)));
    if (!rs.Eof()) type = QString::fromStdString(rs[0].ToText());
  } catch (const std::exception&) {
  }
  const std::int32_t n = s.CurrentSelection(model::sel::Number, s.CurrentClassId);
  LC1->setText(QStringLiteral("ВЫХОД "));
  LC2->setText(n != 0 ? type + QStringLiteral(" ") + QString::number(n) : type);
  FrCaption->resize(width(), FrCaption->height());
  const bool parameters = forms::LoadedParameters().ParameterCount != 0;
  FrameExtention->setVisible(parameters);
  FrameStandartButton->move(FrameStandartButton->x(), ui::TwipsToPixels(parameters ? 5100 : 1845));
  const QSize size = ui::TwipsToSize(kWidth, parameters ? kHeight : kShortHeight);
  resize(size);
  if (QWidget* frame = ui::WindowFrame(this); frame != this) frame->resize(frame->size() - frame->contentsRect().size() + size);
  lvProperty->SetHideSelection(view);
}

void CFPCN::DetermineTriggerText() {
  core::SharedState& s = core::Shared();
  const std::int32_t panel = s.CurrentSelection(model::sel::Code, model::cls::Panel);
  const vx::db::Value p1 = forms::GetParametrValue(1, model::cls::Panel, panel);
  const vx::db::Value p44 = forms::GetParametrValue(44, model::cls::Panel, panel);
  if (p1.IsNull() || p44.IsNull()) return;
  const auto text = PpuTriggerText(p1.ToLong(), p44.ToLong(), s.CurrentSelection(model::sel::Number, model::cls::Output));
  if (!text) return;
  const bool loading = s.FormLoading;
  s.FormLoading = true;
  TBDescription->setPlainText(QString::fromStdString(*text));
  s.FormLoading = loading;
}

void CFPCN::lvProperty_Click() {
  ui::ListItem* item = lvProperty->SelectedItem();
  if (!item) return;
  LP->setText(item->Text());
  LV->setText(item->SubItem(1));
  core::SharedState& s = core::Shared();
  if (s.EditState == model::EditStateKind::StateView) return;
  try {
    ui::UnloadForm(QStringLiteral("FInput"));
    // The value cell of the row, in twips of the main window's client area.
    const QRect cell = lvProperty->visualItemRect(item);
    const int nameWidth = lvProperty->columnWidth(0);
    QWidget* area = ui::MdiArea() ? ui::MdiArea()->viewport() : window();
    const QPoint at = lvProperty->viewport()->mapTo(area == window() ? window() : area->window(), cell.topLeft());
    const QPoint origin = area == window() ? QPoint() : area->mapTo(area->window(), QPoint());
    forms::ParametrInputContext& c = forms::InputContext();
    c.InputLeft = ui::PixelsToTwips(at.x() - origin.x() + nameWidth);
    c.InputTop = ui::PixelsToTwips(at.y() - origin.y());
    c.InputWidth = ui::PixelsToTwips(lvProperty->viewport()->width() - nameWidth) + 50;
    forms::OpenParametrInput();
    forms::CheckRequiredFields();
  } catch (const std::exception&) {
    // The editor is not opened; the card goes on.
  }
}

bool CFPCN::ToApply() {
  core::SharedState& s = core::Shared();
  const std::int32_t id = ApplyCard(model::cls::Output, {
    .save = [] { return forms::SaveClassForm(model::cls::Output); },
    .afterSave = [&](std::int32_t) { library::CopySelectionState(s.SavedSelection, s.CurrentSelection, true); },
  });
  if (id == 0) return false;
  library::MarkPanelChanged(s.CurrentSelection(model::sel::Code, model::cls::Panel));
  return true;
}

void CFPCN::StandartButton_Click(int index) { forms::ExecuteStandartButton(index); }

bool CFPCN::Form_KeyDown(int key) {
  if (key == Qt::Key_F1) {
    core::Shared().HelpTopic = "outline_21.htm";
    ui::ShowHelp(this, QStringLiteral("Help/Help.chm"), QStringLiteral("outline_21.htm"));
    return true;
  }
  return false;
}

bool CFPCN::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_F1 && Form_KeyDown(key)) return true;
    // Enter applies while Apply is enabled, and still reaches the box.
    if (forms::widgets::EnterPressesApply(key, buttons_[forms::ButtonApply]))
      StandartButton_Click(forms::ButtonApply);
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace vx::editors
