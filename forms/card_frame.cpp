/*
 * Builds the frame every card shares and routes its keys by the card's row of CardPolicies, which
 * the constructor binds by form name. A card adds its caption band and standard buttons, then
 * calls FinishFrame, which installs CardKeyFilter on the card and every control, later ones
 * included, so Form_KeyDown and Form_KeyUp see keys before the controls. LoadRecord gates the
 * load, FollowEditState takes or gives back the share of the main window's lock as EditState
 * changes, and FormUnload releases it before the card's CardUnload.
 */
#include "forms/card_frame.h"

#include <QChildEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRectF>
#include <QTextEdit>
#include <QTreeWidget>
#include <exception>
#include <stdexcept>

#include "core/shared_state.h"
#include "forms/buttons.h"
#include "forms/card_widgets.h"
#include "forms/load.h"
#include "forms/parameter_values.h"
#include "platform/ui/help.h"
#include "platform/ui/list_view.h"
#include "platform/ui/twips.h"
#include "platform/ui/window_fit.h"

namespace vx::forms {

const std::vector<CardPolicy>& CardPolicies() {
  using enum EnterKey;
  // A function-local static, so the rows outlive every card and policy_ may hold a reference into
  // them.
  static const std::vector<CardPolicy> policies = {
      // card, F1 page, page on every key, Enter, F1 let go, extra button, view on unload
      {"CFObject", "outline_10.htm", false, Applies, nullptr, "Печать карточки объекта", false},
      {"CFDevice", "outline_13.htm", false, None, nullptr, "Печать карточки прибора", false},
      // The tree sets the partition's page; the card opens it in both files.
      {"CFPartition", nullptr, false, Applies, "Help/HelpFile.chm", nullptr, false},
      {"CFZone", "outline_19.htm", true, Applies, nullptr, nullptr, false},
      {"CFPCN", "outline_21.htm", false, AppliesAndTypes, nullptr, nullptr, false},
      {"CFKey", "outline_20.htm", false, Applies, nullptr, nullptr, false},
      {"CFPersonal", "outline_12.htm", true, AppliesOutsideTextAreas, nullptr, nullptr, false},
      {"CFBlok", "outline_14.htm", true, Applies, nullptr, nullptr, false},
      {"CFGangway", "outline_18.htm", false, Applies, nullptr, nullptr, false},
      {"CFReaction", "outline_23.htm", true, Applies, nullptr, nullptr, true},
      {"CFAppliance", "outline_22.htm", true, Applies, nullptr, nullptr, true},
      {"CFScript", "outline_23.htm", true, Applies, nullptr, nullptr, true},
  };
  return policies;
}

const CardPolicy& CardPolicyOf(const QString& name) {
  for (const CardPolicy& p : CardPolicies())
    if (name == QLatin1String(p.card)) return p;
  // Raised from a CardFrame constructor given a name not in the table, so no card is built without
  // a policy.
  throw std::logic_error("no card policy for " + name.toStdString());
}

// Sees the keys of the card and of every control in it, controls added
// later included, before the controls do.
class CardKeyFilter : public QObject {
 public:
  explicit CardKeyFilter(CardFrame* card) : QObject(card), card_(card) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    // A window of its own inside the card (a dialog, a menu) keeps its keys.
    if (auto* w = qobject_cast<QWidget*>(watched); w && w->window() != card_->window()) return false;
    switch (event->type()) {
      case QEvent::ChildAdded:
        // A widget added later is watched with all its children, so controls made after
        // FinishFrame are seen too.
        if (QObject* child = static_cast<QChildEvent*>(event)->child(); child && child->isWidgetType())
          card_->WatchKeys(static_cast<QWidget*>(child));
        break;
      case QEvent::KeyPress:
        if (card_->Form_KeyDown(static_cast<QKeyEvent*>(event)->key(), watched)) return true;
        break;
      case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Only a real release counts; the releases of auto-repeat are passed on.
        if (!key->isAutoRepeat() && card_->Form_KeyUp(key->key())) return true;
        break;
      }
      default: break;
    }
    return false;
  }

 private:
  CardFrame* card_;
};

namespace {

// A box of several lines, and whether the user may type in it.
bool IsTextArea(const QObject* o, bool* editable) {
  if (auto* p = qobject_cast<const QPlainTextEdit*>(o)) {
    *editable = !p->isReadOnly();
    return true;
  }
  if (auto* t = qobject_cast<const QTextEdit*>(o)) {
    *editable = !t->isReadOnly();
    return true;
  }
  return false;
}

}  // namespace

CardFrame::CardFrame(const char* formName, double width, double height)
    : policy_(CardPolicyOf(QString::fromUtf8(formName))), width_(width) {
  setObjectName(QString::fromUtf8(formName));
  resize(ui::TwipsToSize(width, height));
  setFocusPolicy(Qt::StrongFocus);
}

void CardFrame::AddCaptionBand(double split) { FrCaption = widgets::CaptionBand(this, width_, LC1, LC2, split); }

void CardFrame::AddCaptionBand(const QRectF& lc1At, const QRectF& lc2At, const QColor& color) {
  FrCaption = widgets::CaptionBand(this, width_, LC1, LC2, lc1At, lc2At, color);
}

void CardFrame::AddStandartButtons(double top, double buttonWidth) {
  auto click = [this](int i) { StandartButton_Click(i); };
  FrameStandartButton = widgets::StandartButtons(this, top, width_, buttons_, click);
  if (buttonWidth > 0) {
    // Buttons of the designed width: 0 right, 1 and 4 left, 2 and 3 between.
    const double row = width_ - 120;
    // Example: width_ 6000 and buttonWidth 1500 give row 5880, button 0 at 4380, buttons 2 and 3
    // at 2190, buttons 1 and 4 at 0, each 90 twips down and 375 high.
    const double places[5] = {row - buttonWidth, 0, (row - buttonWidth) / 2, (row - buttonWidth) / 2, 0};
    for (int i = 0; i < 5; ++i) buttons_[i]->setGeometry(ui::TwipsToRect(places[i], 90, buttonWidth, 375));
  }
  if (policy_.extraButton) buttons_[ButtonExtra]->setText(QString::fromUtf8(policy_.extraButton));
  ui::SetCancelButton(this, buttons_[ButtonClose]);
}

void CardFrame::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  // Drawn over the base painting, the rectangle shrunk by one pixel right and below so both edges
  // fall inside the widget.
  if (!singleBorder_) return;
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::Dark));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CardFrame::OpenParametrInputAt(QTreeWidget* list, QTreeWidgetItem* item, double indent, double widen) {
  const QRect cell = list->visualItemRect(item);
  const int nameWidth = list->columnWidth(0);
  // Inside an MDI area the cell is mapped into the area's top-level window and the viewport's
  // offset there is subtracted, giving coordinates within the viewport; with no area both are
  // taken in the card's window and the origin is zero.
  QWidget* area = ui::MdiArea() ? ui::MdiArea()->viewport() : window();
  const QPoint at = list->viewport()->mapTo(area == window() ? window() : area->window(), cell.topLeft());
  const QPoint origin = area == window() ? QPoint() : area->mapTo(area->window(), QPoint());
  ParametrInputContext& c = InputContext();
  // The editor starts after column 0's width plus indent and spans the rest of the viewport plus
  // widen, all in twips.
  c.InputLeft = ui::PixelsToTwips(at.x() - origin.x() + nameWidth) + indent;
  c.InputTop = ui::PixelsToTwips(at.y() - origin.y());
  c.InputWidth = ui::PixelsToTwips(list->viewport()->width() - nameWidth) + widen;
  OpenParametrInput();
}

void ResetList(ui::ListView* list, std::initializer_list<ListColumn> columns) {
  list->ClearItems();
  list->ClearColumns();
  for (const ListColumn& c : columns) list->AddColumn(QString::fromUtf8(c.header), c.percent);
}

std::int32_t& CardFrame::Sel(int slot, int classId) { return core::Shared().CurrentSelection(slot, classId); }

bool CardFrame::ClickParametrList(ui::ListView* list, double indent, double widen) {
  // Viewing returns before the editor is closed; otherwise it is closed even when no row is
  // chosen.
  if (core::Shared().EditState == model::EditStateKind::StateView) return false;
  ui::UnloadForm(QStringLiteral("FInput"));
  ui::ListItem* item = list->SelectedItem();
  if (!item) return false;
  try {
    OpenParametrInputAt(list, item, indent, widen);
  } catch (const std::exception&) {
    // No editor: the row keeps its value and the card goes on.
  }
  return true;
}

void CardFrame::FinishFrame() {
  // Made first, since WatchKeys does nothing without it; as a child of the card it goes with the
  // card.
  keyFilter_ = new CardKeyFilter(this);
  WatchKeys(this);
  ui::MakeMdiChild(this, Qt::FramelessWindowHint);
}

void CardFrame::WatchKeys(QWidget* w) {
  QObject* filter = keyFilter_;
  if (!filter) return;
  w->removeEventFilter(filter);
  w->installEventFilter(filter);
  for (QWidget* child : w->findChildren<QWidget*>()) {
    child->removeEventFilter(filter);
    child->installEventFilter(filter);
  }
}

void CardFrame::StandartButton_Click(int index) { ExecuteStandartButton(this, index); }

bool CardFrame::Form_KeyDown(int key, QObject* at) {
  core::SharedState& s = core::Shared();
  // With no page in the policy, HelpTopic stays as it was set elsewhere (CFPartition).
  if (policy_.helpTopic && (policy_.topicOnEveryKey || key == Qt::Key_F1)) s.HelpTopic = policy_.helpTopic;
  if (key == Qt::Key_F1) {
    ui::ShowHelp(this, QStringLiteral("Help/Help.chm"), QString::fromStdString(s.HelpTopic));
    return true;
  }
  if ((key != Qt::Key_Return && key != Qt::Key_Enter) || policy_.enter == EnterKey::None) return false;
  QPushButton* apply = buttons_[ButtonApply];
  // Enter is left to the control while Apply is missing, disabled or hidden.
  if (!apply || !apply->isEnabled() || apply->isHidden()) return false;
  bool editable = false;
  const bool area = IsTextArea(at ? at : this, &editable);
  if (area && policy_.enter == EnterKey::AppliesOutsideTextAreas) return false;
  StandartButton_Click(ButtonApply);
  // One Apply per Enter: the key goes on only into a box that takes it.
  return !(area && editable && policy_.enter == EnterKey::AppliesAndTypes);
}

bool CardFrame::Form_KeyUp(int key) {
  // Only for a policy with releaseHelpFile (CFPartition); the press has already shown
  // Help/Help.chm at the same topic.
  if (key != Qt::Key_F1 || !policy_.releaseHelpFile) return false;
  ui::ShowHelp(this, QString::fromUtf8(policy_.releaseHelpFile), QString::fromStdString(core::Shared().HelpTopic));
  return true;
}

bool CardFrame::LoadRecord() {
  core::SharedState& s = core::Shared();
  // A new record has code 0 yet may load; a zero code outside StateNew means there is nothing to
  // show.
  const bool record =
      s.CurrentSelection(model::sel::Code, s.CurrentClassId) != 0 || s.EditState == model::EditStateKind::StateNew;
  if (record && LoadClassForm(s.CurrentClassId)) {
    FollowEditState();
    return true;
  }
  // Also reached when LoadClassForm fails, so a failed load clears FormLoading and unloads the
  // card.
  Withdraw();
  return false;
}

void CardFrame::Withdraw() {
  core::Shared().FormLoading = false;
  ui::UnloadForm(this, ui::UnloadMode::FormCode);
}

void CardFrame::FormUnload() {
  core::SharedState& s = core::Shared();
  try {
    ui::UnloadForm(QStringLiteral("FInput"));
  } catch (const std::exception&) {
    // an editor that cannot close is left
  }
  // Only CFReaction, CFAppliance and CFScript set viewOnUnload.
  if (policy_.viewOnUnload) s.EditState = model::EditStateKind::StateView;
  // An empty TreeForm means the window FTree.
  if (QWidget* tree = ui::FindForm(s.TreeForm.isEmpty() ? QStringLiteral("FTree") : s.TreeForm))
    ui::SetWindowEnabled(tree, true);
  // Marked before the release so FollowEditState, called afterwards, never takes the share again;
  // the card's own unload runs last.
  unloaded_ = true;
  editLock_.Release();
  CardUnload();
}

void CardFrame::FollowEditState() {
  if (unloaded_ || core::Shared().EditState == model::EditStateKind::StateView) {
    editLock_.Release();
    return;
  }
  // A share already held is kept, so repeated calls in edit mode take one share only.
  if (editLock_) return;
  try {
    // A failure leaves the card without a share, and the next call in edit mode tries again.
    editLock_ = core::HoldMainWindow();
  } catch (const std::exception&) {
    // no main window to hold
  }
}

}  // namespace vx::forms
