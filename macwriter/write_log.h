#pragma once
// The write log: one CSV file per online run in the program folder, named
// after the start's date and time with its separators removed
// ("0503201190407.csv" for 05.03.2011 9:04:07), one line per address marked
// as written: address;device kind;date and time;user;computer, CR LF, in
// CP1251. The file is held locked against other programs while it is open.
#include <QDateTime>
#include <QString>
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

// Whether the text of a write log (CP1251 bytes, lines ending in CR LF)
// holds `line` (UTF-8, without its CR LF) as one whole line of its own.
bool TextHoldsLine(std::string_view text, const QString& line);
// Whether the write log at `path` holds `line` so. The file is read as a
// stranger's: a link or anything but a plain file holds nothing, nor does a
// missing one; nullopt when it cannot be read (nothing can be said).
std::optional<bool> LogHoldsLine(const std::string& path, const QString& line);

class WriteLog {
 public:
  WriteLog() = default;
  ~WriteLog();
  WriteLog(const WriteLog&) = delete;
  WriteLog& operator=(const WriteLog&) = delete;

  // Creates the file (or opens the one of that name, left by a run started
  // within the same second, whose lines stay) and locks it; false when it
  // cannot be made or another program holds it. Lines go at its end.
  bool Open(const std::string& path);
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }
  // Appends one line (CR LF added, CP1251) and flushes it to the disk;
  // false when it could not be written, and then no part of the line stays
  // in the file.
  bool Append(const QString& line);
  // Why the last Open or Append failed, in Russian ("Недостаточно места на
  // диске." …).
  QString FailureText() const;
  void Close();

 private:
  int fd_ = -1;
  int error_ = 0;
  std::string path_;
};

}  // namespace vx::macwriter
