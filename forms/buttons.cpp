#include "forms/buttons.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <exception>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "forms/card_form.h"
#include "forms/card_frame.h"
#include "forms/controls.h"
#include "forms/current_form.h"
#include "forms/parameters.h"
#include "platform/db/recordset.h"
#include "platform/ui/cursor.h"
#include "platform/ui/focus_return.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"

namespace vx::forms {

namespace {

using model::EditStateKind;

void SetEnabled(QPushButton* b, bool on) {
  if (b) b->setEnabled(on);
}

// Required by its row: a row exists and is not an optional text box.
bool RequiredByRow(const QString& name) {
  core::SharedState& s = core::Shared();
  vx::db::Recordset rs =
      s.LocalBase.OpenRecordset("SELECT ControlType FROM FormControls WHERE FormID=? AND Name=?",
                                {vx::db::Value(forms::CurrentFormId()), vx::db::Value(name.toStdString())});
  return !rs.Eof() && (rs[0].IsNull() || rs[0].ToLong() != ctl::OptionalText);
}

// Swallows the notice a menu gets when its window is disabled or enabled:
// on it a menu would set the enabled state of its own item, and so undo the
// lock of the main window's menus or whatever the tree's menu rules gave.
class MenuEnabledChangeFilter : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    return event->type() == QEvent::EnabledChange || QObject::eventFilter(watched, event);
  }
};

// FMain disabled under the hourglass while a card saves; both restored
// whatever happens. Its menus do not hear of it, so every menu item keeps
// its state (enabled or not, shown or hidden) through the save. Disabling
// the window takes the keyboard focus from the control that had it (the
// field Enter was pressed in); the control gets it back when it is still
// there to take it and nothing else has taken it meanwhile.
class SaveGuard {
 public:
  SaveGuard() : main_(ui::FindForm(QStringLiteral("FMain"))) {
    if (!main_) return;
    for (QMenu* menu : main_->findChildren<QMenu*>()) {
      menu->installEventFilter(&filter_);
      menus_.emplace_back(menu);
    }
    ui::SetWindowEnabled(main_, false);
    ui::SetMousePointer(main_, ui::vbHourglass);
  }
  ~SaveGuard() {
    if (!main_) return;
    ui::SetWindowEnabled(main_, true);
    ui::SetMousePointer(main_, ui::vbDefault);
    for (QMenu* menu : menus_)
      if (menu) menu->removeEventFilter(&filter_);
    focus_.Restore();
  }
  SaveGuard(const SaveGuard&) = delete;
  SaveGuard& operator=(const SaveGuard&) = delete;

 private:
  QPointer<QWidget> main_;
  ui::FocusReturn focus_;
  MenuEnabledChangeFilter filter_;
  std::vector<QPointer<QMenu>> menus_;
};

// The card's ToApply; an error it lets through is shown and counts as no save.
bool Apply(QWidget* form) {
  auto* card = dynamic_cast<CardForm*>(form);
  if (!card) return false;
  SaveGuard guard;
  try {
    return card->ToApply();
  } catch (const std::exception& e) {
    ui::ShowSystemError(e);
    return false;
  }
}

void Appearance(QWidget* form) {
  if (auto* card = dynamic_cast<CardForm*>(form)) card->SetAppearanceForm();
}

QWidget* TreeWindow() {
  const QString name = core::Shared().TreeForm.isEmpty() ? QStringLiteral("FTree") : core::Shared().TreeForm;
  return ui::FindForm(name);
}

void EnableTree(bool on) {
  if (QWidget* tree = TreeWindow()) ui::SetWindowEnabled(tree, on);
}

}  // namespace

QPushButton* StandartButton(const QWidget* window, int index) {
  return ui::FindControl<QPushButton>(window, QStringLiteral("StandartButton"), index);
}

void SetStandartButtons() { SetStandartButtons(forms::CurrentForm()); }

void SetStandartButtons(QWidget* form) {
  core::SharedState& s = core::Shared();
  if (!form) return;
  auto b = [form](int i) { return StandartButton(form, i); };
  switch (s.EditState) {
    case EditStateKind::StateView:
      if (b(0)) b(0)->setText(QStringLiteral("Закрыть"));
      if (b(1)) b(1)->setVisible(false);
      if (b(2)) b(2)->setVisible(false);
      if (b(3)) b(3)->setVisible(true);
      if (b(4)) b(4)->setVisible(!b(4)->text().isEmpty());
      break;
    case EditStateKind::StateNew:
    case EditStateKind::StateEdit:
      if (b(0)) b(0)->setText(QStringLiteral("Закрыть"));
      for (int i : {1, 2})
        if (b(i)) {
          b(i)->setVisible(true);
          b(i)->setEnabled(false);
        }
      if (b(3)) b(3)->setVisible(false);
      if (b(4)) b(4)->setVisible(false);
      break;
    default: return;
  }
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString CleanTypedText(const QString& text) {
  QString out = text;
  out.replace(QLatin1Char('\''), QLatin1Char(' '));
  out.replace(QLatin1Char(';'), QLatin1Char(' '));
  return out;
}

bool CheckRequiredFields() {
  if (core::Shared().FormLoading) return true;
  return CheckRequiredFields(forms::CurrentForm());
}

bool CheckRequiredFields(QWidget* form) {
  core::SharedState& s = core::Shared();
  if (!form) return true;
  auto refuse = [form] {
    SetEnabled(StandartButton(form, 2), false);
    SetEnabled(StandartButton(form, 1), false);
    return false;
  };
  for (QWidget* w : ControlCollection(form)) {
    if (w == form) continue;
    const bool box = IsTextBox(w);
    auto* combo = qobject_cast<QComboBox*>(w);
    if (!box && !combo) continue;
    if (!OwnVisible(w) || !OwnEnabled(w) || (box && IsLocked(w))) continue;
    if (box) {
      const QString text = TextOf(w);
      if (text.trimmed().isEmpty()) {
        try {
          if (RequiredByRow(w->objectName())) return refuse();
        } catch (const std::exception&) {
          // no metadata to say so: the field may stay empty
        }
      } else if (text.contains(QLatin1Char('\'')) || text.contains(QLatin1Char(';'))) {
        const int caret = SelStart(w);
        const QString clean = CleanTypedText(text);
        SetTextOf(w, clean);
        if (caret <= clean.size()) SetSelStart(w, caret);
      }
    } else if (BackColor(combo) == s.RequiredColor && combo->currentText().trimmed().isEmpty()) {
      return refuse();
    }
  }
  const ParameterSet& p = LoadedParameters();
  for (int i = 1; i <= p.ParameterCount && i < static_cast<int>(p.Parameters.size()); ++i)
    if (p.Parameters[static_cast<size_t>(i)].CurrentIndex == 0) {
      if (auto* b0 = StandartButton(form, 0)) b0->setText(QStringLiteral("Закрыть"));
      SetEnabled(StandartButton(form, 1), false);
      SetEnabled(StandartButton(form, 2), false);
      return true;
    }
  if (auto* b0 = StandartButton(form, 0)) b0->setText(QStringLiteral("Отменить"));
  SetEnabled(StandartButton(form, 1), true);
  SetEnabled(StandartButton(form, 2), true);
  return true;
}

void ExecuteStandartButton(int index) { ExecuteStandartButton(forms::CurrentForm(), index); }

void ExecuteStandartButton(QWidget* card, int index) {
  core::SharedState& s = core::Shared();
  s.FormLoading = true;
  QPointer<QWidget> form = card;
  switch (index) {
    case ButtonClose: {
      EnableTree(true);
      for (QWidget* w : ui::LoadedForms()) {
        const QString name = ui::FormName(w);
        if (name == QLatin1String("FFind")) {
          ui::WindowFrame(w)->show();
        } else if (name != QLatin1String("FMain") && name != QLatin1String("FTree") &&
                   name != QLatin1String("FSubstrate") && name != s.TreeForm) {
          ui::UnloadForm(w, ui::UnloadMode::FormCode);
        }
      }
      forms::SetCurrentForm(nullptr);
      break;
    }
    case ButtonOK: {
      QPushButton* apply = form ? StandartButton(form, ButtonApply) : nullptr;
      if (apply && apply->isEnabled()) {
        if (!Apply(form)) break;
      }
      if (form) ui::UnloadForm(form.data(), ui::UnloadMode::FormCode);
      forms::SetCurrentForm(nullptr);
      break;
    }
    case ButtonApply: {
      if (!form) break;
      SetEnabled(StandartButton(form, ButtonOK), false);
      if (Apply(form)) {
        s.EditState = EditStateKind::StateEdit;
        SetStandartButtons(form);
        SetEnabled(StandartButton(form, ButtonOK), true);
        SetEnabled(StandartButton(form, ButtonApply), false);
        s.FormLoading = true;
        if (form) Appearance(form);
      }
      if (form) SetEnabled(StandartButton(form, ButtonOK), true);
      break;
    }
    case ButtonEdit: {
      s.EditState = EditStateKind::StateEdit;
      s.CurrentCommand = model::cmd::Edit;
      SetStandartButtons(form);
      EnableTree(false);
      ColorFormControls();
      if (form) Appearance(form);
      break;
    }
    default: break;
  }
  // A card still loaded keeps the main window locked as long as it edits.
  if (auto* frame = dynamic_cast<CardFrame*>(form.data())) frame->FollowEditState();
  try {
    ui::UnloadForm(QStringLiteral("FInput"), ui::UnloadMode::FormCode);
  } catch (const std::exception&) {
    // an editor that cannot close is left
  }
  s.FormLoading = false;
  s.PanelChanged = false;
}

}  // namespace vx::forms
