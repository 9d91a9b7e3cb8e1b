// What the schedule editors read from outside: the text typed or pasted
// into a time field, and a stored schedule image of any length. The first
// byte chooses which; the rest is the text (UTF-8 or raw UTF-16) or the
// image.
//  - The mask never fails and never grows a text by more than a few
//    characters (an empty one becomes "00:00"); a masked text of five characters that reads as minutes
//    clamps into the day (start 0..1420, end from the start to 1430) and
//    shows as five characters again.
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
    Mask(QString::fromUtf8(rest, length));
  } else if (mode == 1) {
    Mask(QString(reinterpret_cast<const QChar*>(rest), length / 2));
  } else {
    Sections(Bytes(data + 1, data + size));
  }
  return 0;
}
