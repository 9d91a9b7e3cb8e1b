#include "macwriter/owed_lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>

#include "macwriter/mac_address.h"
#include "platform/app/save_file.h"

namespace vx::macwriter {

namespace {

constexpr std::string_view kHeader = "Torvel: строки журнала записи, которые ещё не дописаны";
constexpr std::string_view kSent = "sent";
constexpr std::string_view kMarking = "marking";
constexpr std::string_view kLogging = "logging";
// Far more than a run could ever owe: a longer file is not ours.
constexpr std::size_t kMostBytes = 1 << 20;

// The parts of `line` between separators; the last of `most` parts (when
// given) takes the rest, separators and all.
std::vector<std::string_view> Split(std::string_view line, char separator, std::size_t most = 0) {
  std::vector<std::string_view> parts;
  for (;;) {
    if (most != 0 && parts.size() + 1 == most) {
      parts.push_back(line);
      return parts;
    }
    const auto at = line.find(separator);
    parts.push_back(line.substr(0, at));
    if (at == std::string_view::npos) return parts;
    line.remove_prefix(at + 1);
  }
}

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::int64_t> Number(std::string_view s) {
  if (!AllDigits(s) || s.size() > 18) return std::nullopt;
  std::int64_t v = 0;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || p != s.data() + s.size()) return std::nullopt;
  return v;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "02 A7 C3 00 00 01".
std::string SpacedOctets(const MacAddress& mac) {
  std::string s;
  for (std::uint8_t b : mac) s += (s.empty() ? "" : " ") + OctetText(b).toStdString();
  return s;
}

// A line of the write log the program makes for `mac`: its address first
// (a leading blank for the kinds other than 0), at least five fields, no
// control character.
bool IsLogLineOf(std::string_view line, const MacAddress& mac, int kind) {
  if (std::any_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
    return false;
  const auto f = Split(line, ';');
  return f.size() >= 5 && f[0] == (kind == 0 ? "" : " ") + SpacedOctets(mac);
}

// A marking's stamp: its time in UTC to the microsecond, YYYYMMDDhhmmssuuuuuu.
bool IsStamp(std::string_view s) { return s.size() == 20 && AllDigits(s); }

std::optional<OwedLine> ParseLine(std::string_view text) {
  // A logging line's last field, the log's line, holds separators of its own.
  const auto head = Split(text, ';', 5);
  const bool logging = head.size() == 5 && head[3] == kLogging;
  const auto f = Split(text, ';', logging ? 9 : 0);
  if (f.size() != 4 && f.size() != 6 && !(logging && f.size() == 9)) return std::nullopt;
  OwedLine l;
  const auto id = Number(f[0]);
  const auto kind = Number(f[1]);
  if (!id || *id < 1 || *id > kPoolSize || !kind || *kind >= kDeviceKinds || f[2].size() != 12) return std::nullopt;
  l.id = *id;
  l.kind = static_cast<int>(*kind);
  for (std::size_t i = 0; i < 6; ++i) {
    const int hi = HexValue(f[2][2 * i]), lo = HexValue(f[2][2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    l.mac[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  if (f.size() == 4 && f[3] == kSent) {
    l.state = OwedLine::State::Sent;
  } else if (f.size() == 6 && f[3] == kMarking && Number(f[4]) && IsStamp(f[5])) {
    l.state = OwedLine::State::Marking;
    l.txid = std::string(f[4]);
    l.stamp = std::string(f[5]);
  } else if (logging && f.size() == 9 && ((f[4].empty() && f[5].empty()) || (Number(f[4]) && IsStamp(f[5]))) &&
             IsWriteLogFileName(f[6]) && Number(f[7]) && IsLogLineOf(f[8], l.mac, l.kind)) {
    l.state = OwedLine::State::Logging;
    l.txid = std::string(f[4]);
    l.stamp = std::string(f[5]);
    l.log = std::string(f[6]);
    l.at = static_cast<std::uint64_t>(*Number(f[7]));
    l.line = std::string(f[8]);
  } else {
    return std::nullopt;
  }
  return l;
}

// The sentence of a failure to act on the file `path`: the door's own
// sentence where it names the file (a link, a second name, not a file),
// else `what` naming it, then the cause.
std::string FileFailure(const char* what, const std::string& path, int error) {
  const std::string text = app::RefusalText(path, error).toStdString();
  if (error == ELOOP || error == EMLINK || error == EINVAL) return text;
  return what + path + ". " + text;
}

}  // namespace

bool IsWriteLogFileName(std::string_view name) {
  constexpr std::string_view kCsv = ".csv";
  if (name.size() <= kCsv.size() || name.substr(name.size() - kCsv.size()) != kCsv) return false;
  const std::string_view digits = name.substr(0, name.size() - kCsv.size());
  return digits.size() >= 12 && digits.size() <= 14 && AllDigits(digits);
}

std::string FormatOwedLines(const std::vector<OwedLine>& lines) {
  std::string text(kHeader);
  text += '\n';
  for (const OwedLine& l : lines) {
    text += std::to_string(l.id) + ';' + std::to_string(l.kind) + ';';
    for (std::uint8_t b : l.mac) text += OctetText(b).toStdString();
    switch (l.state) {
      case OwedLine::State::Sent: text += ';' + std::string(kSent); break;
      case OwedLine::State::Marking: text += ';' + std::string(kMarking) + ';' + l.txid + ';' + l.stamp; break;
      case OwedLine::State::Logging:
        text += ';' + std::string(kLogging) + ';' + l.txid + ';' + l.stamp + ';' + l.log + ';' + std::to_string(l.at) +
                ';' + l.line;
        break;
    }
    text += '\n';
  }
  return text;
}

std::optional<std::vector<OwedLine>> ParseOwedLines(std::string_view text, std::size_t* badLine) {
  auto bad = [&](std::size_t n) -> std::optional<std::vector<OwedLine>> {
    if (badLine) *badLine = n;
    return std::nullopt;
  };
  std::vector<OwedLine> lines;
  std::size_t number = 0;
  while (!text.empty()) {
    ++number;
    const auto end = text.find('\n');
    // Every line ends with its LF: a file cut short is not taken.
    if (end == std::string_view::npos) return bad(number);
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (number == 1) {
      if (line != kHeader) return bad(number);
      continue;
    }
    const auto l = ParseLine(line);
    if (!l) return bad(number);
    // One line per address.
    if (std::any_of(lines.begin(), lines.end(), [&](const OwedLine& o) { return o.id == l->id; })) return bad(number);
    lines.push_back(*l);
  }
  if (number == 0) return bad(1);
  return lines;
}

OwedLines::OwedLines(std::string folder) : path_(folder.empty() ? std::string() : folder + "/" + kOwedLinesFile) {}

bool OwedLines::Load(std::string* why, bool putAside) {
  lines_.clear();
  saved_.clear();
  if (path_.empty()) return true;
  // Read through the door: a link or a second name at the name is not
  // followed, nor taken for ours.
  const int fd = app::OpenOwnFile(path_, O_RDONLY);
  if (fd < 0 && errno == ENOENT) return true;
  std::string text;
  int error = 0;
  bool tooLong = false;
  if (fd < 0) {
    error = errno;
  } else {
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = errno;
        break;
      }
      if (n == 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
      if (text.size() > kMostBytes) {
        tooLong = true;
        break;
      }
    }
    ::close(fd);
  }
  std::size_t badLine = 0;
  std::optional<std::vector<OwedLine>> parsed;
  if (error == 0 && !tooLong) parsed = ParseOwedLines(text, &badLine);
  if (parsed) {
    lines_ = saved_ = std::move(*parsed);
    return true;
  }
  if (error != 0) {
    // Not read: left where it is, to be read at the next start.
    if (why) *why = FileFailure("Не удалось прочитать файл ", path_, error);
    return false;
  }
  // Put aside under a name of its own: one kept earlier, or anything else
  // at that name, stays as it is.
  std::string aside;
  bool moved = false;
  for (int n = 1; n <= 1000 && putAside && !moved; ++n) {
    aside = path_ + ".bad" + (n == 1 ? std::string() : "." + std::to_string(n));
    moved = app::MoveOwnFile(path_, aside);
    if (!moved && errno != EEXIST) break;
  }
  if (why) {
    *why = "Файл " + path_ + " повреждён" +
           (tooLong ? std::string(" (он слишком велик)") : " (строка " + std::to_string(badLine) + ")") +
           " и не прочитан." + (moved ? " Он сохранён как " + aside + "." : std::string()) +
           (putAside ? " Строки журнала записи, которые в нём ждали дописывания, не будут дописаны: адреса последних "
                       "записей проверьте по серверу адресов."
                     : std::string());
  }
  return false;
}

const OwedLine* OwedLines::Find(std::int64_t id) const {
  const auto it = std::find_if(lines_.begin(), lines_.end(), [id](const OwedLine& l) { return l.id == id; });
  return it == lines_.end() ? nullptr : &*it;
}

void OwedLines::Put(const OwedLine& line) {
  const auto it = std::find_if(lines_.begin(), lines_.end(), [&](const OwedLine& l) { return l.id == line.id; });
  if (it == lines_.end())
    lines_.push_back(line);
  else
    *it = line;
}

void OwedLines::Remove(std::int64_t id) {
  lines_.erase(std::remove_if(lines_.begin(), lines_.end(), [id](const OwedLine& l) { return l.id == id; }),
               lines_.end());
}

bool OwedLines::Save(std::string* why) {
  // The file holds them already.
  if (path_.empty() || lines_ == saved_) return true;
  if (lines_.empty()) {
    if (app::RemoveOwnFile(path_)) {
      saved_.clear();
      return true;
    }
    // Not removed: written empty, so that nothing is settled twice (unless
    // the door refuses the name as well).
  }
  app::SaveFile file(path_);
  if (file.Open() && file.Write(FormatOwedLines(lines_)) && file.Commit()) {
    saved_ = lines_;
    return true;
  }
  if (why) *why = FileFailure("Не удалось записать файл ", path_, file.Error());
  return false;
}

bool OwedLines::Record(const OwedLine& line, std::string* why) {
  Put(line);
  if (Save(why)) return true;
  if (const OwedLine* kept = Saved(line.id))
    Put(*kept);
  else
    Remove(line.id);
  return false;
}

const OwedLine* OwedLines::Saved(std::int64_t id) const {
  const auto it = std::find_if(saved_.begin(), saved_.end(), [id](const OwedLine& l) { return l.id == id; });
  return it == saved_.end() ? nullptr : &*it;
}

}  // namespace vx::macwriter
