#pragma once
// The packed-parameter half of a card: loading the parameters of the
// current record into the program's parameter set, showing them in the
// card's parameter list, and storing them when the card is saved.
#include <cstdint>
#include <string>
#include <vector>

namespace vx::forms {

// Loads the parameters of `classId` for its current record
// (CurrentSelection(0, classId)) into LoadedParameters(): with
// `fromParametrId` 0 all of them into a new image, otherwise the entries up
// to the first one of `fromParametrId` stay and the parameters after it are
// loaded again. The new image starts from the record's stored image, so
// that fields of parameters that are not loaded (another record type,
// hidden by a test, a kind the loader does not load) keep their bytes. A
// row that fails is left as far as it was filled (see LoaderFailures) and
// the load goes on; it shows no message of its own.
void LoadClassParametrs(std::int32_t classId, std::int32_t fromParametrId);

// The rows of the last load that failed, with why.
struct LoaderFailure {
  std::int32_t ParametrID = 0;
  std::string Description;
};
const std::vector<LoaderFailure>& LoaderFailures();

// Refills the open card's parameter list (the FormControls row of kind 5)
// from the parameter set: one row per entry, columns name, value text and
// the hidden CurrentIndex, ParametrID and position. A failure is shown as
// "Error load extention parametrs!" and ends the fill.
void FillParametrList();

// Stores the parameter set for the current record of CurrentClassId: the
// column-held values, then the whole image into ДАННЫЕ. Called by
// SaveClassForm inside its transaction, after the record's code is in
// CurrentSelection. A class whose table has no ДАННЫЕ, or a missing row,
// stores no image; any other failure raises, so that the save is rolled
// back and the user is told.
void SaveClassParametrs();

}  // namespace vx::forms
