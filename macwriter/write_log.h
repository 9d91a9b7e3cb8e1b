#pragma once
// The write log: one CSV file per online run in the program folder, named
// after the start's date and time with its separators removed
// ("0503201190407.csv" for 05.03.2011 9:04:07), one line per address marked
// as written: address;device kind;date and time;user;computer, CR LF, in
// CP1251. The file is held locked against other programs while it is open.
// It is made and written through the file door (platform/app/save_file.h):
// a link or a file of several names at its name is refused, never written
// through, and so is one that takes its name while it is open.
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vx::macwriter {

// Date and time as the program writes them: "05.03.2011 9:04:07".
QString DateTimeText(const QDateTime& t);
// The file name of a run started at `t`.
QString WriteLogFileName(const QDateTime& t);
// One line of the log, without its CR LF, as UTF-8 text.
QString WriteLogLine(const QString& address, const QString& kind, const QDateTime& t, const QString& user,
                     const QString& computer);

// Whether `bytes`, the bytes of a write log from offset `at` on (at least
// as many as the line takes), begin with `line` (UTF-8, without its CR LF)
// as Append writes it, CR LF and all.
bool LineAt(std::string_view bytes, const QString& line);
// Whether the write log at `path` holds `line` where an append that began
// when the log was `at` bytes long put it: the program is the log's only
// writer, so a line appended then starts there and nowhere else. Only those
// bytes are read, whatever the file's size. The file is read as a
// stranger's: a link or anything but a plain file holds nothing, nor does a
// missing one; nullopt (with errno in `error`, when given) when it cannot
// be read (nothing can be said).
std::optional<bool> LogHoldsLine(const std::string& path, const QString& line, std::uint64_t at, int* error = nullptr);

class WriteLog {
 public:
  WriteLog() = default;
  ~WriteLog();
  WriteLog(const WriteLog&) = delete;
  WriteLog& operator=(const WriteLog&) = delete;

  // Creates the file (or opens the one of that name, left by a run started
  // within the same second, whose lines stay) and locks it; false when it
  // cannot be made, the door refuses its name, or another program holds it.
  // The path is kept either way: a log not made is tried again by Ready.
  // Lines go at its end.
  bool Open(const std::string& path);
  // Whether the log is open at its name, ready for a line: one not open, or
  // moved away or removed meanwhile, is made again at its name; false when
  // it cannot be, or a link or a second name is at its name now.
  bool Ready();
  bool IsOpen() const { return fd_ >= 0; }
  // The log's path, also of one that could not be made.
  const std::string& Path() const { return path_; }
  // Its file name, without the folder.
  std::string FileName() const;
  // The length of the open log: where the next line begins; nullopt when
  // it is not open or cannot be told.
  std::optional<std::uint64_t> End() const;
  // Appends one line (CR LF added, CP1251) and flushes it to the disk;
  // false when it could not be written (Ready first), and then no part of
  // the line stays in the file.
  bool Append(const QString& line);
  // Why the last Open or Append failed, in Russian ("Недостаточно места на
  // диске." …; a link or a second name at its name with the file named).
  QString FailureText() const;
  void Close();

 private:
  int fd_ = -1;
  int error_ = 0;
  std::string path_;
};

}  // namespace vx::macwriter
