#pragma once
// The changes a user can make on an open card, found on the card itself and
// made as the user makes them: a letter typed at the end of a text box (a
// number typed over with the next one), a tick clicked, a drop-down list
// moved to its next value, a counter stepped up, a row of a list with ticks
// ticked or unticked, and a parameter of the parameter list ("lvProperty")
// given another value in its in-place editor. A card of a new record is
// filled as far as it asks, and a card is saved as its Apply (or OK) does.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QString>
#include <QTabWidget>
#include <QTextEdit>
#include <QtTest/QTest>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "forms/buttons.h"
#include "forms/card_frame.h"
#include "forms/controls.h"
#include "forms/finput.h"
#include "forms/parameter_values.h"
#include "forms/parameters.h"
#include "platform/ui/list_view.h"
#include "platform/ui/window_registry.h"

namespace vx::shell::testing {

// One change: the control (its name and index), for a list the row, and
// the page of the card's tabs the control is on.
struct CardEdit {
  QString control;
  int index = -1;
  int row = -1;
  int tab = -1;
  std::string Describe() const {
    return control.toStdString() + (index >= 0 ? "(" + std::to_string(index) + ")" : "") +
           (row >= 0 ? " row " + std::to_string(row) : "") + (tab > 0 ? " on page " + std::to_string(tab + 1) : "");
  }
  bool operator==(const CardEdit& o) const { return control == o.control && index == o.index && row == o.row; }
};

// The card open now, or nullptr.
inline forms::CardFrame* OpenCard() {
  for (QWidget* w : ui::LoadedForms())
    if (auto* card = dynamic_cast<forms::CardFrame*>(w)) return card;
  return nullptr;
}

inline bool Usable(const QWidget* w, const QWidget* card) { return w->isVisibleTo(card) && w->isEnabled(); }

// The changes the open card offers, page by page: each text box,
// multi-line box, tick, drop-down list of more than one value and counter,
// the first row of each list with ticks, and the first, the middle and the
// last row of a parameter list.
inline std::vector<CardEdit> EditsOf(QWidget* card) {
  std::vector<CardEdit> out;
  QTabWidget* tabs = card->findChild<QTabWidget*>();
  for (int tab = tabs ? 0 : -1; tab < (tabs ? tabs->count() : 0); ++tab) {
    if (tabs) {
      tabs->setCurrentIndex(tab);
      QApplication::processEvents();
    }
    auto add = [&](const QWidget* w, int row = -1) {
      const CardEdit e{w->objectName(), ui::ControlIndex(w), row, tab};
      if (std::find(out.begin(), out.end(), e) == out.end()) out.push_back(e);
    };
    for (QWidget* w : card->findChildren<QWidget*>()) {
      if (!Usable(w, card) || w->objectName().isEmpty()) continue;
      const bool inner =
          qobject_cast<QComboBox*>(w->parentWidget()) || qobject_cast<QAbstractSpinBox*>(w->parentWidget());
      if (auto* e = qobject_cast<QLineEdit*>(w)) {
        if (!e->isReadOnly() && !inner) add(w);
      } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
        if (!p->isReadOnly()) add(w);
      } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
        if (!t->isReadOnly()) add(w);
      } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QSpinBox*>(w)) {
        add(w);
      } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        if (c->count() > 1) add(w);
      } else if (auto* l = qobject_cast<ui::ListView*>(w)) {
        if (l->objectName() == QLatin1String("lvProperty")) {
          std::set<int> rows;
          for (int r : {0, l->Count() / 2, l->Count() - 1})
            if (r >= 0) rows.insert(r);
          for (int r : rows) add(w, r);
        } else if (l->CheckBoxes() && l->Count() > 0) {
          add(w, 0);
        }
      }
    }
  }
  if (tabs) tabs->setCurrentIndex(0);
  return out;
}

// A different value for a text: the next number for a number, the text
// with a letter more otherwise.
inline QString AnotherText(const QString& text) {
  bool number = false;
  const long n = text.trimmed().toLong(&number);
  return number ? QString::number(n + 1) : text + QStringLiteral("Z");
}

// Gives the edited parameter of the open card's editor FInput another
// value, and closes the editor.
inline void ChooseAnotherValue(forms::FInput* input) {
  if (input->CB->isVisibleTo(input) && input->CB->count() > 1) {
    input->CB->setCurrentIndex((input->CB->currentIndex() + 1) % input->CB->count());
    input->CB_Click();
  } else if (input->TB->isVisibleTo(input)) {
    input->TB->setText(AnotherText(input->TB->text()));
    input->TB_Change();
  }
  ui::UnloadForm(input);
}

// Makes the change on the open card; false when its control is not there.
inline bool MakeEdit(QWidget* card, const CardEdit& e) {
  if (QTabWidget* tabs = card->findChild<QTabWidget*>(); tabs && e.tab >= 0) {
    tabs->setCurrentIndex(e.tab);
    QApplication::processEvents();
  }
  QWidget* w = nullptr;
  for (QWidget* c : card->findChildren<QWidget*>(e.control))
    if (ui::ControlIndex(c) == e.index) w = c;
  if (!w) return false;
  if (auto* l = qobject_cast<QLineEdit*>(w)) {
    const QString next = AnotherText(l->text());
    if (next.endsWith(QLatin1Char('Z'))) {
      l->end(false);
      QTest::keyClicks(l, QStringLiteral("Z"));
    } else {
      l->selectAll();
      QTest::keyClicks(l, next);
    }
  } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
    p->moveCursor(QTextCursor::End);
    QTest::keyClicks(p, QStringLiteral("Z"));
  } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
    t->moveCursor(QTextCursor::End);
    QTest::keyClicks(t, QStringLiteral("Z"));
  } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
    c->click();
  } else if (auto* c = qobject_cast<QComboBox*>(w)) {
    const int next = (c->currentIndex() + 1) % c->count();
    c->setCurrentIndex(next);
    emit c->activated(next);
  } else if (auto* s = qobject_cast<QSpinBox*>(w)) {
    s->stepUp();
  } else if (auto* l = qobject_cast<ui::ListView*>(w)) {
    ui::ListItem* item = l->Item(e.row);
    if (!item) return false;
    if (l->objectName() != QLatin1String("lvProperty")) {
      item->setData(0, Qt::CheckStateRole, item->Checked() ? Qt::Unchecked : Qt::Checked);
    } else {
      l->SetSelectedItem(item);
      emit l->itemClicked(item, 0);
      QApplication::processEvents();
      if (auto* input = ui::FindForm<forms::FInput>()) ChooseAnotherValue(input);
    }
  }
  QApplication::processEvents();
  return true;
}

// Gives each parameter of the open card without a valid value its first
// one, as a user choosing it in the parameter list; true when any had none.
inline bool FillParameters() {
  bool filled = false;
  forms::ParameterSet& set = forms::LoadedParameters();
  for (int i = 1; i <= set.ParameterCount && i < static_cast<int>(set.Parameters.size()); ++i) {
    if (set.Parameters[static_cast<std::size_t>(i)].CurrentIndex != 0) continue;
    forms::InputContext().InputParametrIndex = i;
    filled = forms::CommitListChoice(1) || forms::CommitText("1") || filled;
  }
  return filled;
}

// Gives each required drop-down list of the card left empty its first
// value; true when any was empty.
inline bool FillRequiredLists(QWidget* card) {
  bool filled = false;
  for (QComboBox* c : card->findChildren<QComboBox*>())
    if (c->isEnabled() && c->currentText().trimmed().isEmpty() && c->count() > 0 &&
        forms::BackColor(c) == core::Shared().RequiredColor) {
      c->setCurrentIndex(0);
      emit c->activated(0);
      filled = true;
    }
  return filled;
}

// Fills what the card of a new record leaves empty: each empty text box
// with "1", each list and parameter without a value with its first one.
inline void FillNew(QWidget* card) {
  FillParameters();
  for (QWidget* w : card->findChildren<QWidget*>()) {
    if (!Usable(w, card)) continue;
    if (auto* l = qobject_cast<QLineEdit*>(w);
        l && !l->isReadOnly() && l->text().isEmpty() && !qobject_cast<QComboBox*>(w->parentWidget()))
      QTest::keyClicks(l, QStringLiteral("1"));
    else if (auto* c = qobject_cast<QComboBox*>(w); c && c->currentIndex() < 0 && c->count() > 0) {
      c->setCurrentIndex(0);
      emit c->activated(0);
    }
  }
  QApplication::processEvents();
}

// Saves the card as its Apply does (its OK where Apply is not offered);
// nothing when neither can be pressed.
inline void SaveCard(forms::CardFrame* card) {
  for (int button : {forms::ButtonApply, forms::ButtonOK}) {
    QPushButton* b = card->StandartButton(button);
    if (b && b->isVisibleTo(card) && b->isEnabled()) {
      card->StandartButton_Click(button);
      QApplication::processEvents();
      return;
    }
  }
}

}  // namespace vx::shell::testing
