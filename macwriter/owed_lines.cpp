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
#include "platform/text/failure_text.h"

namespace vx::macwriter {

namespace {

constexpr std::string_view kHeader = "Torvel: строки журнала записи, которые ещё не дописаны";
constexpr std::string_view kSent = "sent";
constexpr std::string_view kMarking = "marking";
// Far more than a run could ever owe: a longer file is not ours.
constexpr std::size_t kMostBytes = 1 << 20;

std::vector<std::string_view> Split(std::string_view line, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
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

std::optional<OwedLine> ParseLine(std::string_view text) {
  const auto f = Split(text, ';');
  if (f.size() != 4 && f.size() != 5) return std::nullopt;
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
  } else if (f.size() == 5 && f[3] == kMarking && Number(f[4])) {
    l.state = OwedLine::State::Marking;
    l.txid = std::string(f[4]);
  } else {
    return std::nullopt;
  }
  return l;
}

}  // namespace

std::string FormatOwedLines(const std::vector<OwedLine>& lines) {
  std::string text(kHeader);
  text += '\n';
  for (const OwedLine& l : lines) {
    text += std::to_string(l.id) + ';' + std::to_string(l.kind) + ';';
    for (std::uint8_t b : l.mac) text += OctetText(b).toStdString();
    if (l.state == OwedLine::State::Sent)
      text += ';' + std::string(kSent);
    else
      text += ';' + std::string(kMarking) + ';' + l.txid;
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

bool OwedLines::Load(std::string* why) {
  lines_.clear();
  if (path_.empty()) return true;
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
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
    lines_ = std::move(*parsed);
    return true;
  }
  if (error != 0) {
    // Not read: left where it is, to be read at the next start.
    if (why) *why = "Не удалось прочитать файл " + path_ + ". " + text::ErrnoFailureText(error).toStdString();
    return false;
  }
  const std::string aside = path_ + ".bad";
  const bool moved = std::rename(path_.c_str(), aside.c_str()) == 0;
  if (why) {
    *why = "Файл " + path_ + " повреждён" +
           (tooLong ? std::string(" (он слишком велик)") : " (строка " + std::to_string(badLine) + ")") +
           " и не прочитан. " + (moved ? "Он сохранён как " + aside + ". " : std::string()) +
           "Строки журнала записи, которые в нём ждали дописывания, не будут дописаны: адреса последних записей "
           "проверьте по серверу адресов.";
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
  if (path_.empty()) return true;
  if (lines_.empty()) {
    if (::unlink(path_.c_str()) == 0 || errno == ENOENT) return true;
    // Not removed: written empty, so that nothing is settled twice.
  }
  QString reason;
  if (app::SaveWholeFile(path_, FormatOwedLines(lines_), &reason)) return true;
  if (why) *why = "Не удалось записать файл " + path_ + ". " + reason.toStdString();
  return false;
}

}  // namespace vx::macwriter
