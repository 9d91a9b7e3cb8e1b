#pragma once
// The card of each component class, and SelectCardForm, which picks the
// card of CurrentClassId. The map from class to card name is fixed here;
// each card makes itself known (RegisterCardForm) when it is built, and a
// class whose card is not registered opens nothing, as a class without a
// card does.
#include <QString>
#include <functional>

class QWidget;

namespace vx::model {
class SelectionArray;
}

namespace vx::forms {

// The name of the card of a class: 1 "CFObject", 2 "CFDevice" ("FChoiseType"
// when the current panel's type, selection (1, 2), is 0), 3 "CFPartition",
// 4 "CFZone", 5 "CFPCN", 7 "CFKey", 9 "CFPersonal", 19 "CFBlok",
// 20 "CFGangway", 23 "CFReaction", 24 "CFAppliance", 27 "CFScript"; "" for
// every other class.
QString CardFormName(int classId, const model::SelectionArray& selection);

// Makes a card (or the type dialog) loadable by its name. A later
// registration replaces an earlier one.
void RegisterCardForm(const QString& name, std::function<QWidget*()> factory);
bool IsCardFormRegistered(const QString& name);
// Forgets every registration (tests).
void ClearCardForms();

// Clears CurrentForm, then chooses the card of CurrentClassId: CurrentForm
// becomes the card's window (the loaded one, or a new one made by its
// factory and not loaded yet) and CurrentFormId the class (kept as it was
// when the type dialog is chosen). Returns true when a card or the type
// dialog was chosen; false, with CurrentForm empty, for a class without a
// card or whose card is not built into the program.
bool SelectCardForm();

// The card chosen by the last SelectCardForm ("" when none).
QString SelectedCardName();

// Loads the chosen card through the window registry (which runs its load)
// and makes it CurrentForm; nullptr when none is chosen or the card closed
// itself while loading.
QWidget* LoadSelectedCard();

}  // namespace vx::forms
