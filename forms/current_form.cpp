/*
 * Holds the current window and FormID in one static made on first use; every getter, setter and
 * reset goes through State().
 */
#include "forms/current_form.h"

#include <QPointer>
#include <QWidget>

namespace vx::forms {

namespace {

struct CurrentFormState {
  QPointer<QWidget> window;
  int formId = 0;
};

CurrentFormState& State() {
  static CurrentFormState state;
  return state;
}

}  // namespace

QWidget* CurrentForm() { return State().window; }

void SetCurrentForm(QWidget* window) { State().window = window; }

int CurrentFormId() { return State().formId; }

void SetCurrentFormId(int formId) { State().formId = formId; }

// Assigning a value-initialized state clears both fields together.
void ResetCurrentForm() { State() = {}; }

}  // namespace vx::forms
