#pragma once
// The window the forms engine works on: the card chosen last (or the search
// window while it is open), and the FormID of that card in the metadata.
// The window is held weakly: when it goes, CurrentForm() is nullptr.
class QWidget;

namespace vx::forms {

QWidget* CurrentForm();
void SetCurrentForm(QWidget* window);
int CurrentFormId();
void SetCurrentFormId(int formId);
// No window and FormID 0, as at start (tests).
void ResetCurrentForm();

}  // namespace vx::forms
