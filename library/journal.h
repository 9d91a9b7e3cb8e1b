#pragma once
// The administrator journal: one row of Journal per change, written by
// AddJournalRecord only.
//
// A row: B the operation (JournalOperation's code), C the record, D its class,
// E the local time, F its path in the component hierarchy, G its display
// name, H no value, I the names of its parents, J the caller's text (G, I
// and J trimmed and cut to 255 characters).
//
// The path (F) holds, for every class c from 1 to MaxClassId whose current
// record code is not 0, "C", c with at least two digits and the code in
// decimal, one after another: a site 5, its panel 12 and a partition 40 give
// "C015C0212C0340". A code is not closed by any mark, so a reader that looks
// for a component's piece checks that no digit follows it
// (JournalPathHasPiece).
#include <cstdint>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "model/codes.h"
#include "platform/db/value.h"

namespace vx::library {

using model::JournalOperation;

// The path of a selection: pieces of the classes 1 to maxClassId.
std::string JournalComponentPath(const model::SelectionArray& selection, int maxClassId);

// The piece of record `code` of class `classId`: "C" + two-digit class + code.
std::string JournalPathPiece(std::int32_t classId, std::int32_t code);

// Whether a path holds the piece of that record (not just the beginning of
// a longer code: the piece is followed by "C" or the end).
bool JournalPathHasPiece(const std::string& path, std::int32_t classId, std::int32_t code);

// Adds one journal row: operation 0 is CurrentCommand, record 0 the current
// record of the class, class 0 CurrentClassId. A record other than 0 first
// has its selection rebuilt (SetCurrentContext), so the path holds exactly
// it and its parents. SelectionNames at the class and at 0 receive the
// display name and the chain. CurrentSelection, CurrentClassId and
// CurrentTreeIndex are as before when it returns, and also when it fails
// (the error then reaches the caller and no row is added).
void AddJournalRecord(JournalOperation operation, std::int32_t record, std::int32_t classId, const std::string& text);

// A journal row whose names and path are read now and which is written
// later: an operation that takes its record away journals it after the
// rows it took with it, under the names it had. Prepare reads as
// AddJournalRecord does (and leaves the selection as it found it); Write
// adds the row, stamped with the time of writing.
struct PreparedJournalRecord {
  int operation = 0;
  std::int32_t record = 0, classId = 0;
  std::string path, name, parents, text;
};
PreparedJournalRecord PrepareJournalRecord(JournalOperation operation, std::int32_t record, std::int32_t classId,
                                           const std::string& text);
void WriteJournalRecord(const PreparedJournalRecord& row);
// The same row written once for every row of `rows` (a FROM clause with
// its WHERE, whose placeholders `params` fill), by one statement, all
// stamped with the time of writing: an operation on many records that
// journals each of them under its own record (blocking an employee's keys).
void WriteJournalRecords(const PreparedJournalRecord& row, const std::string& rows,
                         const std::vector<vx::db::Value>& params);

}  // namespace vx::library
