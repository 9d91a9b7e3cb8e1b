#include "schedules/time_field.h"

#include <algorithm>

#include "schedules/schedule_text.h"

namespace vx::schedules {

namespace {

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool IsColon(QChar c) { return c == QLatin1Char(':') || c == QLatin1Char(' ') || c == QLatin1Char('-'); }
int Value(QChar c) { return c.unicode() - '0'; }

bool WholeShape(const QString& t) {
  return t.size() == 5 && IsDigit(t[0]) && IsDigit(t[1]) && t[2] == QLatin1Char(':') && IsDigit(t[3]) && IsDigit(t[4]);
}

// Whether the field may show `t`: a whole time inside the range, or a part
// of a time (up to two digits, a colon, up to two digits) whose hours and
// tens of minutes can still belong to a time.
TimeRefusal Check(const QString& t, const TimeRange& range) {
  const qsizetype colon = t.indexOf(QLatin1Char(':'));
  const QString hours = colon < 0 ? t : t.left(colon);
  const QString minutes = colon < 0 ? QString() : t.mid(colon + 1);
  for (const QString& part : {hours, minutes}) {
    if (part.size() > 2) return TimeRefusal::NotATime;
    for (QChar c : part)
      if (!IsDigit(c)) return TimeRefusal::NotATime;
  }
  if (hours.size() == 2 && Value(hours[0]) * 10 + Value(hours[1]) > 23) return TimeRefusal::Hours;
  if (!minutes.isEmpty() && Value(minutes[0]) > 5) return TimeRefusal::Minutes;
  if (!WholeShape(t)) return TimeRefusal::None;
  const int m = (Value(t[0]) * 10 + Value(t[1])) * 60 + Value(t[3]) * 10 + Value(t[4]);
  if (m < range.earliest) return TimeRefusal::TooEarly;
  if (m > range.latest) return TimeRefusal::TooLate;
  return TimeRefusal::None;
}

TimeFieldStep Refuse(const TimeField& field, TimeRefusal why) {
  TimeFieldStep step;
  step.field = field;
  step.refused = why;
  return step;
}

// A key refused while the time is typed forward: the keys after it are
// held with it.
TimeFieldStep RefuseAndHold(const TimeField& field, TimeRefusal why) {
  TimeFieldStep step = Refuse(field, why);
  step.field.held = why;
  return step;
}

// The field after an edit that made `text` with the caret at `caret`.
TimeFieldStep Made(const TimeField& before, const QString& text, int caret, bool typedToEnd, const TimeRange& range) {
  if (const TimeRefusal why = Check(text, range); why != TimeRefusal::None) return Refuse(before, why);
  TimeFieldStep step;
  step.field.text = text;
  step.field.caret = std::clamp(caret, 0, static_cast<int>(text.size()));
  step.field.typedToEnd = typedToEnd && WholeShape(text) && step.field.caret == 5;
  if (WholeShape(text) && text != before.text) step.whole = WholeTimeIn(text, range);
  return step;
}

// A character typed over a whole time, the caret before one of its places.
TimeFieldStep TypeOver(const TimeField& field, QChar typed, const TimeRange& range) {
  const QString& t = field.text;
  const int k = field.caret;
  if (IsColon(typed)) {
    // Beside the colon it is that colon; between digits it has no place.
    if (k == 2 || k == 3) return Made(field, t, 3, false, range);
    return Refuse(field, TimeRefusal::NotATime);
  }
  const QString d(typed);
  switch (k) {
    case 0:
      // A digit above 2 can only be the hour; any other leaves the hours
      // half typed until the second digit.
      if (Value(typed) >= 3) return Made(field, QLatin1Char('0') + d + t.mid(2), 3, false, range);
      return Made(field, d + t.mid(2), 1, false, range);
    case 1: return Made(field, t.left(1) + d + t.mid(2), 3, false, range);
    case 2:
    case 3: return Made(field, t.left(3) + d + QLatin1Char('0'), 4, false, range);
    default:
      if (typed != QLatin1Char('0')) return Refuse(field, TimeRefusal::MinuteStep);
      return Made(field, t.left(4) + d, 5, true, range);
  }
}

}  // namespace

std::optional<int> WholeTimeIn(const QString& text, const TimeRange& range) {
  if (!WholeShape(text)) return std::nullopt;
  const int hours = Value(text[0]) * 10 + Value(text[1]);
  const int minutes = Value(text[3]) * 10 + Value(text[4]);
  if (hours > 23 || minutes > 59) return std::nullopt;
  const int m = hours * 60 + minutes;
  if (m < range.earliest || m > range.latest) return std::nullopt;
  return m;
}

TimeFieldStep TypeIntoTimeField(const TimeField& field, QChar typed, const TimeRange& range) {
  // A selection is typed over afresh, whatever was refused before it.
  if (field.held != TimeRefusal::None && field.selectionLength == 0) return Refuse(field, field.held);
  const bool colon = IsColon(typed);
  QString t = field.text;
  int k = std::clamp(field.caret, 0, static_cast<int>(t.size()));
  const bool selection = field.selectionLength > 0;
  const bool forward = selection || k == t.size();
  if (!colon && !IsDigit(typed))
    return forward ? RefuseAndHold(field, TimeRefusal::NotATime) : Refuse(field, TimeRefusal::NotATime);
  if (!selection && WholeShape(t)) {
    if (k < 5) return TypeOver(TimeField{t, k, 0, 0, false}, typed, range);
    if (field.typedToEnd) {
      // Past a time just typed whole: its last 0 is the one the field put
      // there; nothing else is taken.
      if (typed == QLatin1Char('0')) return Made(field, t, 5, true, range);
      return RefuseAndHold(field, colon ? TimeRefusal::Complete : TimeRefusal::MinuteStep);
    }
    // A caret the user put at the end: a new time in place of the old.
    t.clear();
    k = 0;
  }
  // Refused typing forward holds the keys after it.
  auto hold = [&](TimeRefusal why) { return forward ? RefuseAndHold(field, why) : Refuse(field, why); };
  auto checked = [&](const TimeFieldStep& step) {
    return step.refused == TimeRefusal::None ? step : hold(step.refused);
  };
  if (selection) {
    const int from = std::clamp(field.selectionStart, 0, static_cast<int>(t.size()));
    t.remove(from, field.selectionLength);
    k = from;
  }

  if (colon) {
    // Beside the field's colon the typed one is that colon; elsewhere it
    // goes after the hours.
    QString n = t;
    int caret = k;
    if (k < t.size() && t[k] == QLatin1Char(':')) {
      caret = k + 1;
    } else if (k == 0 || (t[k - 1] != QLatin1Char(':') && t.contains(QLatin1Char(':')))) {
      return hold(TimeRefusal::NotATime);
    } else if (t[k - 1] != QLatin1Char(':')) {
      n.insert(k, QLatin1Char(':'));
      caret = k + 1;
    }
    // A colon typed after one hour digit makes that digit the hour.
    if (caret == 2 && n.size() >= 2 && n[1] == QLatin1Char(':')) {
      n.prepend(QLatin1Char('0'));
      caret = 3;
    }
    return checked(Made(field, n, caret, false, range));
  }

  QString n = t.left(k) + typed + t.mid(k);
  int at = k;  // where the typed digit stands in n
  if (k == t.size()) {
    // Typing forward fills in the field's form.
    if (n.size() == 1 && Value(typed) >= 3) {
      n = QLatin1Char('0') + n + QLatin1Char(':');
      at = 1;
    } else if (n.size() == 2 && IsDigit(n[0])) {
      n += QLatin1Char(':');
    } else if (n.size() == 3 && IsDigit(n[0]) && IsDigit(n[1])) {
      n.insert(2, QLatin1Char(':'));
      at = 3;
    }
    if (n.size() == 4 && n[2] == QLatin1Char(':') && at == 3) n += QLatin1Char('0');
  }
  // A lone hour digit above 2 before the colon can only be the hour.
  if (n.size() >= 2 && n[1] == QLatin1Char(':') && IsDigit(n[0]) && Value(n[0]) >= 3) {
    n.prepend(QLatin1Char('0'));
    ++at;
  }
  // Minutes are typed in whole tens: a digit in their last place, or a time
  // made whole with another, is refused.
  const qsizetype colonAt = n.indexOf(QLatin1Char(':'));
  if ((colonAt >= 0 && at == colonAt + 2 && typed != QLatin1Char('0')) || (WholeShape(n) && n[4] != QLatin1Char('0')))
    return hold(TimeRefusal::MinuteStep);
  // The caret goes past the typed digit, past what the form filled in after
  // it, and over the colon.
  int caret = k == t.size() ? static_cast<int>(n.size()) : at + 1;
  if (caret < n.size() && n[caret] == QLatin1Char(':')) ++caret;
  return checked(Made(field, n, caret, true, range));
}

TimeFieldStep EraseInTimeField(const TimeField& field, bool backward, const TimeRange& range) {
  const QString& t = field.text;
  const int k = std::clamp(field.caret, 0, static_cast<int>(t.size()));
  TimeField unchanged = field;
  unchanged.typedToEnd = false;
  unchanged.held = TimeRefusal::None;
  // The first deletion after a refused key takes that key back.
  if (field.held != TimeRefusal::None && field.selectionLength == 0) return Made(unchanged, t, k, false, range);
  if (field.selectionLength > 0) {
    const int from = std::clamp(field.selectionStart, 0, static_cast<int>(t.size()));
    return Made(field, QString(t).remove(from, field.selectionLength), from, false, range);
  }
  if (backward) {
    if (k == 0) return Made(unchanged, t, 0, false, range);
    // The colon with minutes after it is stepped over.
    if (t[k - 1] == QLatin1Char(':') && k < t.size()) return Made(unchanged, t, k - 1, false, range);
    return Made(field, QString(t).remove(k - 1, 1), k - 1, false, range);
  }
  if (k >= t.size()) return Made(unchanged, t, k, false, range);
  if (t[k] == QLatin1Char(':') && k + 1 < t.size()) return Made(unchanged, t, k + 1, false, range);
  return Made(field, QString(t).remove(k, 1), k, false, range);
}

TimeFieldStep PutIntoTimeField(const TimeField& field, const QString& text, const TimeRange& range) {
  TimeField typing;
  for (QChar c : text) {
    const TimeFieldStep step = TypeIntoTimeField(typing, c, range);
    if (step.refused != TimeRefusal::None) return Refuse(field, step.refused);
    typing = step.field;
  }
  TimeFieldStep step;
  step.field = typing;
  if (WholeShape(typing.text) && typing.text != field.text) step.whole = WholeTimeIn(typing.text, range);
  return step;
}

QString TimeRefusalText(TimeRefusal refusal, const TimeRange& range) {
  switch (refusal) {
    case TimeRefusal::None: return QString();
    case TimeRefusal::NotATime: return QStringLiteral("Время набирается цифрами: чч:мм");
    case TimeRefusal::Hours: return QStringLiteral("Часы — от 00 до 23");
    case TimeRefusal::Minutes:
    case TimeRefusal::MinuteStep: return QStringLiteral("Минуты — десятками, от 00 до 50");
    case TimeRefusal::TooEarly: return QStringLiteral("Не раньше ") + MinutesToTimeText(range.earliest);
    case TimeRefusal::TooLate: return QStringLiteral("Не позже ") + MinutesToTimeText(range.latest);
    case TimeRefusal::Complete: return QStringLiteral("Время уже набрано");
  }
  return QString();
}

}  // namespace vx::schedules
