#pragma once
// A scratch data file for the targets that run SQL: the shipped schema with
// its reference rows (data/integrity.sql, data/reference_sync.sql), made
// once per process in a temporary folder of its own that goes with the
// process. A target either runs an input inside a transaction that is
// rolled back (Begin/End), or takes a fresh copy of the file to change for
// good (FreshCopy).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/db/database.h"

namespace vx::fuzz {

class ScratchDatabase {
 public:
  // The one scratch database of the process, made at the first call.
  static ScratchDatabase& Get();

  // The open database with a transaction begun for one input.
  db::Database& Begin();
  // Rolls the input's changes back; when the input got past the
  // transaction (or left the file in a state a roll-back cannot undo), the
  // file is made afresh from the template, so that every input starts from
  // the same data.
  void End();

  // The path of a new copy of a template file, closed; a target keeps one
  // copy at a time. Without `from`, the copy is of the scratch database.
  std::string FreshCopy(const std::string& from = {});
  // Makes a template file of the target's own in the scratch folder from
  // the statements given (a smaller schema runs faster); returns its path.
  std::string MakeTemplate(const std::string& name, const std::vector<std::string>& statements);
  // Makes a template of the target's own from the scratch database and the
  // scripts of data/ named (e.g. "parameters.sql"), run on it in order;
  // returns its path.
  std::string MakeTemplateFromScripts(const std::string& name, const std::vector<std::string>& scripts);

  // Limits the work of each input on the connection: SQL that runs longer
  // than a few million engine steps in one input is interrupted (the engine
  // error ends it, as a long query would end on a busy machine); texts and
  // blobs longer than a few megabytes fail as too big.
  static void LimitWork(const db::Database& database);
  // Gives the next input the whole budget of work again. Begin and
  // FreshCopy do it; a target whose inputs run on connections of its own
  // that it limits calls it at the start of each input, or its statements
  // are interrupted for good once its inputs together have spent one
  // budget.
  static void NewInput();
  // The budget of one input, in engine steps.
  static constexpr long kWorkSteps = 5000L * 1000L;

 private:
  ScratchDatabase();
  void OpenWork();

  std::string folder_, template_, work_, copy_;
  db::Database db_;
};

// Copies `from` over `to`; a copy that a signal interrupted (EINTR) is
// started again. `ec` holds the failure that remained.
void CopyFile(const std::string& from, const std::string& to, std::error_code& ec);

// Reads every row of a row set, turning each value into its text as the
// program's lists do; tries an edit of the first row where the row set is
// updatable. Raises what the layer raises.
void ReadAll(db::Database& database, std::string_view sql);

// Splits the input into at most `max` statements of a script.
std::vector<std::string> Statements(const std::uint8_t* data, std::size_t size, std::size_t max);

}  // namespace vx::fuzz
