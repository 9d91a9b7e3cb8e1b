#pragma once
// The one apply step of every card: what the card's ToApply runs to save
// it. It decides in one place what happens around the card's own
// statements: the required fields (checked once), the card's own refusals,
// one transaction holding every change, the journal row and the panel's
// changed mark, the record's code in the selection, the rollback and the
// message of a failure, and the selection put back afterwards.
#include <QWidget>
#include <cstdint>
#include <functional>

namespace vx::forms {

struct ApplySteps {
  // The required fields of the card are checked first ("Поля зеленого
  // цвета обязательны для заполнения!" when one is empty). A card that
  // refuses its own empty fields in its own words sets it false.
  bool requiredFields = true;
  // The card's own refusals and questions, before anything is written;
  // false saves nothing (the card has said why).
  std::function<bool()> check = {};
  // The card's statements: the record's code, or 0 when nothing was saved
  // (the card has said why). Inside the transaction.
  std::function<std::int32_t()> save = {};
  // After the code is in the selection, inside the transaction, before the
  // journal row: the card's further changes (links, numbering, rows of
  // its own journal).
  std::function<void(std::int32_t code)> afterSave = {};
  // The journal row "added" (StateNew) or "changed" of the current record
  // of the current class, inside the transaction after the card's own
  // changes. A card that journals in its own terms (in afterSave or save)
  // sets it false.
  bool journal = true;
  // The changed mark of the panel the save changed, last inside the
  // transaction (the card writes it through library/panel_marks.h), so that
  // the save and its mark are committed together or not at all; the card
  // tells of the mark and reminds once ApplyCard has given the code.
  std::function<void(std::int32_t code)> mark = {};
  // After the commit, with the selection as the save left it: the tree
  // follows the record. A failure here leaves the save done.
  std::function<void(std::int32_t code)> afterCommit = {};
};

// Saves `card`. Nothing is changed when it refuses: the card, its fields
// and the selection stay as the user left them. A failure rolls every
// change back, the selection is as it was, and the error is shown ("Ошибка
// системы"). The selection is put back after a save too, with the record's
// code in it. Gives the code, 0 when nothing was saved.
std::int32_t ApplyCard(QWidget& card, const ApplySteps& steps);

// The required-field check of a save of `card`: false, after the engine's
// message, when a required field is empty.
bool RequiredFieldsFilled(QWidget& card);

}  // namespace vx::forms
