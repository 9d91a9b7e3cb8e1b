/*
 * Shows and edits one output of a panel: a description and a list of parameters. FormLoad loads
 * the record through the forms engine, then makes the card show-only for a ППУ output or for an
 * output whose row has a device code. For a ППУ output it also writes the description from panel
 * parameters 1 and 44. SetAppearanceForm builds the caption and hides the parameter frame when
 * nothing was loaded, shrinking the window to fit. ToApply saves through SaveClassForm inside
 * ApplyCard, writes a panel-changed mark and refreshes the output's tree node.
 */
#include "editors/cfpcn.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <exception>

#include "core/shared_state.h"
#include "editors/output_rules.h"
#include "forms/buttons.h"
#include "forms/card_apply.h"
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

using namespace forms::widgets;

// These are output type codes, compared with the selected type and with КОД_ТИПА_ВЫХОДА.
constexpr int kPpuOutput = 8;
constexpr int kRelayOutput = 9;

}  // namespace

CFPCN::CFPCN() : CardFrame(kFormName, kWidth, kHeight) {
  AddCaptionBand(QRectF(120, 120, 1300, 375), QRectF(1420, 120, kWidth - 1600, 375), QColor(0, 0, 128));
  LC1->setText(QStringLiteral("ВЫХОД "));

  FrameMain = Frame(this, "FrameMain", QString(), 60, 660, kWidth - 120, 1140);
  FrameMain->setFlat(true);
  // The style sheet selects only the object named FrameMain, so the frames inside it keep their
  // borders.
  FrameMain->setStyleSheet(QStringLiteral("QGroupBox#FrameMain { border: 0; }"));
  FrameDescription = Frame(FrameMain, "FrameDescription", QStringLiteral("Характеристика"), 0, 0, kWidth - 120, 1120);
  TBDescription = Control(new TextArea, FrameDescription, "TBDescription", 120, 300, kWidth - 360, 700);
  TBDescription->setMaxLength(255);
  TBDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  FrameExtention =
      Frame(this, "FrameExtention", QStringLiteral("Параметры работы выхода"), 60, 1840, kWidth - 120, 3220);
  lvProperty = Control(new ui::ListView, FrameExtention, "lvProperty", 120, 300, kWidth - 360, 2280);
  Label1 = Control(new QLabel(QStringLiteral("Параметр:")), FrameExtention, "Label1", 120, 2640, 1000, 255);
  LP = Control(new QLabel, FrameExtention, "LP", 1140, 2640, kWidth - 1380, 255);
  Label2 = Control(new QLabel(QStringLiteral("Значение:")), FrameExtention, "Label2", 120, 2900, 1000, 255);
  LV = Control(new QLabel, FrameExtention, "LV", 1140, 2900, kWidth - 1380, 255);
  for (QLabel* l : {LP, LV}) {
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
  }

  // 5100 is the button position SetAppearanceForm keeps when parameters are shown; without
  // parameters it moves the buttons up to 1845.
  AddStandartButtons(5100, 1900);

  // Skipped while FormLoading is set; DetermineTriggerText sets the flag around its own write so
  // that write does not run the required-field check.
  connect(TBDescription, &QPlainTextEdit::textChanged, this, [] {
    if (!core::Shared().FormLoading) forms::CheckRequiredFields();
  });
  connect(lvProperty, &QTreeWidget::itemClicked, this, [this] { lvProperty_Click(); });
  DrawSingleBorder();
  FinishFrame();
}

// The fractions become percentages, so 0.52 and 0.47 give 52% and 47%. A list with fewer than two
// columns is left alone.
void CFPCN::SetColumnWidths(double name, double value) {
  if (lvProperty->ColumnCount() < 2) return;
  lvProperty->SetColumnWidthPercent(0, name * 100);
  lvProperty->SetColumnWidthPercent(1, value * 100);
}

void CFPCN::FormLoad() {
  core::SharedState& s = core::Shared();
  if (!LoadRecord()) return;
  SetAppearanceForm();
  // FormLoading is cleared before the ППУ description is written; DetermineTriggerText guards its
  // own write.
  s.FormLoading = false;
  // A ППУ output cannot be edited here: the edit button is hidden, the description is disabled and
  // read-only coloured, and the first button becomes "Закрыть".
  if (s.CurrentSelection(model::sel::Type, model::cls::Output) == kPpuOutput) {
    DetermineTriggerText();
    buttons_[forms::ButtonEdit]->hide();
    FrameMain->setEnabled(false);
    forms::SetBackColor(TBDescription, s.ReadOnlyColor);
    buttons_[0]->setText(QStringLiteral("Закрыть"));
  }
  // These are the default widths; a relay output widens the name column to 70% below.
  SetColumnWidths(0.52, 0.47);
  try {
    vx::db::Recordset rs = s.LocalBase.OpenRecordset("SELECT * FROM ВЫХОД WHERE КОД_ВЫХОДА=?",
                                                     {s.CurrentSelection(model::sel::Code, s.CurrentClassId)});
    // With no output row the default widths stay and the buttons are not changed.
    if (rs.Eof()) return;
    // A device code above 0 hides the edit button as for ППУ, but leaves the description frame as
    // SetAppearanceForm set it.
    if (!rs["КОД_УСТРОЙСТВА"].IsNull() && rs["КОД_УСТРОЙСТВА"].ToLong() > 0) {
      buttons_[forms::ButtonEdit]->hide();
      buttons_[0]->setText(QStringLiteral("Закрыть"));
    }
    if (!rs["КОД_ТИПА_ВЫХОДА"].IsNull() && rs["КОД_ТИПА_ВЫХОДА"].ToLong() == kRelayOutput) SetColumnWidths(0.7, 0.29);
  } catch (const std::exception&) {
    // An output row that cannot be read shows what the load filled.
  }
}

void CFPCN::SetAppearanceForm() {
  core::SharedState& s = core::Shared();
  const bool view = s.EditState == model::EditStateKind::StateView;
  // The description can be edited only while editing and only for an output that is not ППУ.
  FrameMain->setEnabled(!view && s.CurrentSelection(model::sel::Type, model::cls::Output) != kPpuOutput);
  QString type;
  try {
    vx::db::Recordset rs = s.LocalBase.OpenRecordset("SELECT НАИМЕНОВАНИЕ FROM ТИП_ВЫХОДА WHERE КОД_ТИПА_ВЫХОДА=?",
                                                     {s.CurrentSelection(model::sel::Type, s.CurrentClassId)});
    if (!rs.Eof()) type = QString::fromStdString(rs[0].ToText());
  } catch (const std::exception&) {
    // The caption goes without the type's name; it is only shown.
  }
  const std::int32_t n = s.CurrentSelection(model::sel::Number, s.CurrentClassId);
  LC1->setText(QStringLiteral("ВЫХОД "));
  // A type name T with number 3 gives the caption "T 3"; number 0 shows the type name alone.
  LC2->setText(n != 0 ? type + QStringLiteral(" ") + QString::number(n) : type);
  FrCaption->resize(width(), FrCaption->height());
  // Whether any parameters were loaded decides the frame, the button position and the window
  // height: 5700 with parameters, 2490 without.
  const bool parameters = forms::LoadedParameters().ParameterCount != 0;
  FrameExtention->setVisible(parameters);
  FrameStandartButton->move(FrameStandartButton->x(), ui::TwipsToPixels(parameters ? 5100 : 1845));
  const QSize size = ui::TwipsToSize(kWidth, parameters ? kHeight : kShortHeight);
  resize(size);
  // When the card sits in its own window frame, the frame's decoration size (its size minus its
  // content area) is added to the new content size, so the content comes out exactly at the twip
  // size.
  if (QWidget* frame = ui::WindowFrame(this); frame != this)
    frame->resize(frame->size() - frame->contentsRect().size() + size);
  lvProperty->SetHideSelection(view);
}

void CFPCN::DetermineTriggerText() {
  core::SharedState& s = core::Shared();
  const std::int32_t panel = s.CurrentSelection(model::sel::Code, model::cls::Panel);
  // Both panel parameters must be present. PpuTriggerText takes them together with the output
  // number and may give no text, in which case the description is kept.
  const vx::db::Value p1 = forms::GetParametrValue(1, model::cls::Panel, panel);
  const vx::db::Value p44 = forms::GetParametrValue(44, model::cls::Panel, panel);
  if (p1.IsNull() || p44.IsNull()) return;
  const auto text =
      PpuTriggerText(p1.ToLong(), p44.ToLong(), s.CurrentSelection(model::sel::Number, model::cls::Output));
  if (!text) return;
  const bool loading = s.FormLoading;
  // The earlier flag value is restored afterwards, so this works both during load and after it.
  s.FormLoading = true;
  TBDescription->setPlainText(QString::fromStdString(*text));
  s.FormLoading = loading;
}

void CFPCN::lvProperty_Click() {
  ui::ListItem* item = lvProperty->SelectedItem();
  if (!item) return;
  // The name and value are shown even in view; only editing opens the input editor.
  LP->setText(item->Text());
  LV->setText(item->SubItem(1));
  core::SharedState& s = core::Shared();
  if (s.EditState == model::EditStateKind::StateView) return;
  try {
    // Any open "FInput" form is unloaded before a new editor is opened at the clicked row.
    ui::UnloadForm(QStringLiteral("FInput"));
    OpenParametrInputAt(lvProperty, item, 0, 50);
    forms::CheckRequiredFields();
  } catch (const std::exception&) {
    // The editor is not opened; the card goes on.
  }
}

bool CFPCN::ToApply() {
  core::SharedState& s = core::Shared();
  // The new state and the panel are read before the save, which may change the shared selection.
  const bool isNew = s.EditState == model::EditStateKind::StateNew;
  const std::int32_t panel = s.CurrentSelection(model::sel::Code, model::cls::Panel);
  bool marked = false;
  const std::int32_t id = forms::ApplyCard(
      *this,
      {
          .save = [] { return forms::SaveClassForm(model::cls::Output); },
          .afterSave = [&](std::int32_t) { library::CopySelectionState(s.SavedSelection, s.CurrentSelection, true); },
          .mark = [&](std::int32_t) { marked = library::WritePanelChangedMarkOfSave(panel); },
          // A new output's node is added, an edited one's refreshed, every level.
          .afterCommit =
              [&](std::int32_t code) {
                tree::RefreshTree(isNew ? tree::RefreshKind::Insert : tree::RefreshKind::Refresh, model::cls::Output,
                                  code, 1, 0, false);
              },
      });
  if (id == 0) return false;
  // The panel code and whether a mark was written are passed to the mark commit, which runs only
  // after a successful apply.
  library::PanelChangedMarkCommitted(panel, marked);
  return true;
}

}  // namespace vx::editors
