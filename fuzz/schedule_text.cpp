// What the schedule editors read from outside: the text typed or pasted
// into a time field, and a stored schedule image of any length. The first
// byte chooses which; the rest is the text (UTF-8 or raw UTF-16) or the
// image.
//  - The mask never fails and never grows a text by more than a few
//    characters (an empty one becomes "00:00"); a masked text of five characters that reads as minutes
//    clamps into the day (start 0..1420, end from the start to 1430) and
//    shows as five characters again.
//  - The same text as keys into a time field (a few control characters
//    stand for Backspace, Delete, Home, End, the arrows and a selection of
//    the whole text) and as a text pasted into it: in a start's and an
//    end's range the field only ever shows a whole time in its range or a
//    part of one, a refused key changes neither text nor caret, and a time
//    is handed on exactly when the field comes to show a whole time it did
//    not show (never by a deletion).
//  - A section is read from an image only when the image holds all 1152
//    bytes; writing it back changes no byte outside the section, and
//    writing back what was read leaves the image as it was.
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "schedules/schedule_blob.h"
#include "schedules/schedule_text.h"
#include "schedules/time_field.h"

namespace {

using namespace vx::schedules;

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "schedule_text: %s\n", what);
  std::abort();
}

void Mask(const QString& typed) {
  const QString masked = MaskTimeText(typed);
  if (masked.size() > std::max<qsizetype>(typed.size() + 4, 5)) Fault("the mask grew a text");
  if (masked.size() != 5) return;
  const auto minutes = TimeTextToMinutes(masked);
  if (!minutes) return;
  for (const IntervalEditState& s : {ClampInterval(*minutes, 0), ClampInterval(0, *minutes)}) {
    if (s.startMinutes < 0 || s.startMinutes > kLatestStart) Fault("a start outside the day");
    if (s.endMinutes < s.startMinutes || s.endMinutes > kLatestEnd) Fault("an end outside its range");
    if (s.startText.size() != 5 || s.endText.size() != 5) Fault("a clamped time is not hh:mm");
    if (TimeTextToMinutes(s.startText) != s.startMinutes) Fault("a clamped time does not read back");
  }
}

bool TimeOrPart(const QString& t, const TimeRange& range) {
  if (WholeTimeIn(t, range)) return true;
  if (t.size() >= 5) return false;
  const qsizetype colon = t.indexOf(QLatin1Char(':'));
  const QString hours = colon < 0 ? t : t.left(colon), minutes = colon < 0 ? QString() : t.mid(colon + 1);
  if (hours.size() > 2 || minutes.size() > 2 || minutes.contains(QLatin1Char(':'))) return false;
  for (QChar c : hours + minutes)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

void Step(const TimeField& before, const TimeFieldStep& step, const TimeRange& range, bool erase) {
  const QString& t = step.field.text;
  if (!TimeOrPart(t, range)) Fault("a time field shows neither a time nor a part of one");
  if (step.field.caret < 0 || step.field.caret > t.size()) Fault("a caret outside the field");
  if (step.refused != TimeRefusal::None && (t != before.text || step.field.caret != before.caret))
    Fault("a refused key changed the field");
  const bool whole = WholeTimeIn(t, range).has_value();
  if (step.whole.has_value() != (whole && t != before.text)) Fault("a time handed on against what the field shows");
  if (erase && step.whole) Fault("a deletion handed on a time");
}

void Keys(const QString& keys) {
  for (const TimeRange range : {TimeRange{0, kLatestStart}, TimeRange{600, kLatestEnd}}) {
    TimeField f{QStringLiteral("10:00"), 0};
    for (QChar k : keys) {
      const int size = static_cast<int>(f.text.size());
      switch (k.unicode()) {
        case 0x01: f = {f.text, 0}; continue;                            // Home
        case 0x05: f = {f.text, size}; continue;                         // End
        case 0x02: f = {f.text, std::max(0, f.caret - 1)}; continue;     // Left
        case 0x06: f = {f.text, std::min(size, f.caret + 1)}; continue;  // Right
        case 0x13: f = {f.text, size, 0, size}; continue;                // the whole text selected
        default: break;
      }
      const bool erase = k == QLatin1Char('\b') || k == QChar(0x7f);
      const TimeFieldStep step =
          erase ? EraseInTimeField(f, k == QLatin1Char('\b'), range) : TypeIntoTimeField(f, k, range);
      Step(f, step, range, erase);
      f = step.field;
    }
    Step(f, PutIntoTimeField(f, keys, range), range, false);
  }
}

void Sections(const Bytes& image) {
  for (ScheduleSectionKind kind :
       {ScheduleSectionKind::Dated, ScheduleSectionKind::Holiday, ScheduleSectionKind::Weekly}) {
    ScheduleSection section(kind);
    const bool read = section.ReadFrom(image);
    if (read != (image.size() >= kScheduleImageSize)) Fault("a section read against the image's length");
    Bytes copy = image;
    if (section.WriteInto(copy) != read) Fault("a write against the image's length");
    if (copy != image) Fault("writing back what was read changed the image");
    if (!read) continue;
    for (int r = 1; r <= section.RecordCount(); ++r) section.SetByte(r, 1, static_cast<std::uint8_t>(r + 1));
    section.WriteInto(copy);
    const SectionLayout l = section.Layout();
    for (std::size_t i = 0; i < copy.size(); ++i) {
      const bool inside = i >= static_cast<std::size_t>(l.offset) && i < static_cast<std::size_t>(l.offset + l.length);
      if (!inside && copy[i] != image[i]) Fault("a write changed a byte outside its section");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t mode = data[0] % 3;
  const char* rest = reinterpret_cast<const char*>(data + 1);
  const auto length = static_cast<qsizetype>(size - 1);
  if (mode == 0) {
    const QString text = QString::fromUtf8(rest, length);
    Mask(text);
    Keys(text);
  } else if (mode == 1) {
    const QString text(reinterpret_cast<const QChar*>(rest), length / 2);
    Mask(text);
    Keys(text);
  } else {
    Sections(Bytes(data + 1, data + size));
  }
  return 0;
}
