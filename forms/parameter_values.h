#pragma once
// Reading, expanding and listing the packed parameters of a record, and the
// context of the in-place editor (FInput) that edits one of them.
//
// GetParametrValue reads one value of a stored record: from a column when
// its Parametr row names one, else from the record's ДАННЫЕ image, else the
// parameter's Default. ExpandParametrPlaceholders puts the current codes of
// the loaded parameter set into "?Parametr" + three digits.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "forms/parameters.h"
#include "platform/db/value.h"

namespace vx::forms {

// The value of parameter `parametrId` of a record of `classId`: the record
// is CurrentSelection(0, classId) when that is not 0, else `recordId`. Null
// stands for Empty. A failure (no metadata row, a failing query, an image
// too short for the field, a default that does not convert) is shown as
// "Error get parametr!" and its description, and gives Null.
vx::db::Value GetParametrValue(std::int32_t parametrId, std::int32_t classId, std::int32_t recordId);
// The same without the message: failures raise DbError.
vx::db::Value ReadParametrValue(std::int32_t parametrId, std::int32_t classId, std::int32_t recordId);

// "?Parametr" + three characters becomes the current code of the first entry
// of `set` with that ParametrID (a whole number), or 1000000 when there is
// no such entry, it has no current value, or the characters are no number.
std::string ExpandParametrPlaceholders(const ParameterSet& set, const std::string& text);
std::string ExpandParametrPlaceholders(const std::string& text);  // on LoadedParameters()

// Appends one value (code and text) to the list of the last entry of `set`.
void AddParametrValue(ParameterSet& set, const vx::db::Value& code, const std::string& text);

// The value of parameter 1 of a new panel: the configuration chosen in the
// add-a-panel dialog. The panel editors install it; without one (or when it
// has no choice) the parameter's own value is taken.
using PanelModeChoice = std::function<std::optional<std::int32_t>()>;
void SetPanelModeChoice(PanelModeChoice choice);
// The installed choice's answer; nothing without one.
std::optional<std::int32_t> ChosenPanelMode();

// The editor's context, set by OpenParametrInput and read by FInput.
struct ParametrInputContext {
  std::int32_t InputParametrId = 0;
  std::int32_t InputTypeValue = 0;
  std::int32_t InputParametrIndex = 0;
  vx::db::Value PreviousValueCode;
  // Place and width of the value cell, in twips of the main window's client
  // area; the card sets them before it opens the editor.
  double InputLeft = 0;
  double InputTop = 0;
  double InputWidth = 0;
};
ParametrInputContext& InputContext();

// Opens FInput over the selected row of the open card's parameter list
// (nothing in StateView, without a selected row, or for a row whose
// parameter has no Parametr row).
void OpenParametrInput();

// A display text without the zero bytes that pad a text field.
std::string DisplayText(const std::string& text);

}  // namespace vx::forms
