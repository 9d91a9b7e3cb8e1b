#pragma once
// The lines the write log is still owed, kept beside it in the program
// folder so that they outlive the program, whichever way it ends. An
// address is owed its line from the moment it is sent to a device until the
// press that sent it has logged what became of it; an address whose
// marking went out to the server and whose outcome nobody learnt stays owed
// until the server says whether it committed. A start of the program, and
// every press, settle what an earlier run left owed.
//
// A line is appended to the log only once this file says so, and leaves the
// file only once the log holds it: whatever ends the program in between,
// the next settling finds the line in the log named, or appends it; it is
// never appended twice.
//
// The file "owed_lines.txt" is ours alone: a first line naming it, then one
// line per address, each ending in LF:
//   <pool identifier>;<device kind 0-2>;<address, 12 hex digits>;sent
//   <pool identifier>;<device kind 0-2>;<address, 12 hex digits>;marking;<transaction>;<stamp>
//   <pool identifier>;<device kind 0-2>;<address, 12 hex digits>;logging;<transaction>;<stamp>;<log
//   file>;<offset>;<line>
// "sent": sent to a device, what became of it not logged; "marking": read
// back from the device, its marking sent to the server as that transaction,
// which stamps the address's row with that time (20 digits, UTC to the
// microsecond: the row that carries it tells that this marking committed);
// "logging": its line (the log's line, without CR LF, naming this address)
// being appended to the write log of that file name in the same folder at
// that offset (the log's length before the append), and then, when a
// transaction and its stamp are given, owed as its marking. It is written
// whole through the file door (a temporary file renamed over it; a link or
// a second name at its name refused, never written through nor replaced),
// and removed once nothing is owed. A file that does not read as such is
// refused whole.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "macwriter/frames.h"

namespace vx::macwriter {

inline constexpr char kOwedLinesFile[] = "owed_lines.txt";

struct OwedLine {
  enum class State { Sent, Marking, Logging };
  std::int64_t id = 0;  // the pool's identifier, 1..kPoolSize
  int kind = 0;         // the device kind, 0..2
  MacAddress mac{};
  State state = State::Sent;
  std::string txid;      // Marking: the marking's transaction, digits; Logging: it, or ""
  std::string stamp;     // Marking, and Logging with a transaction: the marking's stamp, 20 digits
  std::string log;       // Logging: the write log's file name ("0503201190407.csv")
  std::uint64_t at = 0;  // Logging: the log's length before the line is appended
  std::string line;      // Logging: the line, UTF-8, without its CR LF

  bool operator==(const OwedLine&) const = default;
};

// The file's text of `lines`.
std::string FormatOwedLines(const std::vector<OwedLine>& lines);
// The lines of a file's text; nullopt when it is not such a file (then
// `badLine`, when given, is the number of the first line that is not, 1 for
// the first).
std::optional<std::vector<OwedLine>> ParseOwedLines(std::string_view text, std::size_t* badLine = nullptr);

// The owed lines of a program folder, as the file holds them.
class OwedLines {
 public:
  explicit OwedLines(std::string folder = {});

  const std::string& Path() const { return path_; }
  // Reads the file; a missing file owes nothing. False when it cannot be
  // read (a link or a second name at its name among the causes: then it
  // stays as it is, and so does the file behind it) or is not such a file:
  // then, unless `putAside` is false, it is put aside (renamed to its name +
  // ".bad", or + ".bad.2", ".bad.3" … when that name is taken by anything:
  // one put aside earlier, or a link there, is never replaced), nothing is
  // owed, and `why` says so for the user, naming where it was kept only
  // when it was.
  bool Load(std::string* why, bool putAside = true);

  const std::vector<OwedLine>& Lines() const { return lines_; }
  const OwedLine* Find(std::int64_t id) const;
  // Puts `line` in place of the one of its identifier, or adds it.
  void Put(const OwedLine& line);
  void Remove(std::int64_t id);
  // Writes the file whole (removes it when nothing is owed), unless it
  // holds these lines already; false with the reason in `why` (the file
  // named) when it could not, and then the file is as it was.
  bool Save(std::string* why);
  // Puts `line` in place and writes the file; when it cannot be written,
  // the line of its identifier is again as the file holds it, and false
  // with the reason in `why`.
  bool Record(const OwedLine& line, std::string* why);
  // The line of `id` the file holds as last read or written (null: none).
  const OwedLine* Saved(std::int64_t id) const;

 private:
  std::string path_;
  std::vector<OwedLine> lines_;
  std::vector<OwedLine> saved_;  // as the file holds them
};

// Whether `name` is a file name the write log takes (WriteLogFileName).
bool IsWriteLogFileName(std::string_view name);

}  // namespace vx::macwriter
