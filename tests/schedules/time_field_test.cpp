// The keystroke model of the schedule editors' time fields: what keys,
// deletions and pasted texts make of a field, and which times it hands on.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "schedules/time_field.h"

namespace vx::schedules {
namespace {

// A field written with its caret as '|' and a selection in brackets, the
// caret at the selection's end: "08:|00", "[08:00]".
TimeField Field(const char* written, bool typedToEnd = false) {
  const QString w = QString::fromUtf8(written);
  TimeField f;
  f.typedToEnd = typedToEnd;
  for (QChar c : w) {
    if (c == QLatin1Char('|')) {
      f.caret = static_cast<int>(f.text.size());
    } else if (c == QLatin1Char('[')) {
      f.selectionStart = static_cast<int>(f.text.size());
    } else if (c == QLatin1Char(']')) {
      f.selectionLength = static_cast<int>(f.text.size()) - f.selectionStart;
      f.caret = static_cast<int>(f.text.size());
    } else {
      f.text += c;
    }
  }
  return f;
}

std::string Written(const TimeField& f) {
  QString w = f.text;
  w.insert(f.caret, QLatin1Char('|'));
  return w.toStdString();
}

constexpr TimeRange kStart{0, 1420};

// Keys: characters as typed, '<' Backspace, '>' Delete.
struct Typed {
  TimeField field;
  std::vector<int> wholes;  // the times handed on, in order
  TimeRefusal lastRefusal = TimeRefusal::None;
};

Typed Keys(TimeField field, const char* keys, const TimeRange& range) {
  Typed out;
  for (const char* k = keys; *k; ++k) {
    const TimeFieldStep step = *k == '<'   ? EraseInTimeField(field, true, range)
                               : *k == '>' ? EraseInTimeField(field, false, range)
                                           : TypeIntoTimeField(field, QLatin1Char(*k), range);
    if (step.refused != TimeRefusal::None) out.lastRefusal = step.refused;
    if (step.whole) out.wholes.push_back(*step.whole);
    field = step.field;
  }
  out.field = field;
  return out;
}

TEST(TimeField, KeysMakeWhatTheUserTyped) {
  struct Case {
    const char* field;
    bool typedToEnd;
    const char* keys;
    TimeRange range;
    const char* shown;
    std::vector<int> wholes;
    TimeRefusal refusal;
  };
  using R = TimeRefusal;
  const TimeRange end{760, 1430};  // an end after a start of 12:40
  const Case cases[] = {
      // Cleared: empty, nothing handed on; then a time typed whole.
      {"[08:00]", false, "<", kStart, "|", {}, R::None},
      {"[08:00]", false, "<9:15", kStart, "09:10|", {550}, R::MinuteStep},
      {"[08:00]", false, "<9", kStart, "09:|", {}, R::None},
      {"[08:00]", false, "08<3", kStart, "08:30|", {510}, R::None},
      {"[08:00]", false, "0930", kStart, "09:30|", {570}, R::None},
      {"[08:00]", false, "1:2", kStart, "01:20|", {80}, R::None},
      {"[08:00]", false, "7-3", kStart, "07:30|", {450}, R::None},
      // Over a whole time from Home: the hours are half typed until their
      // second digit, so no time in between is handed on.
      {"|08:00", false, "12:30", kStart, "12:30|", {720, 750}, R::None},
      {"|08:00", false, "1", kStart, "1|:00", {}, R::None},
      {"|09:30", false, "2", kStart, "2|:30", {}, R::None},
      {"|09:30", false, "21", kStart, "21:|30", {1290}, R::None},
      {"|09:30", false, "9", kStart, "09:|30", {}, R::None},  // the time it showed
      {"|08:00", false, "1:2", kStart, "01:2|0", {60, 80}, R::None},
      // Impossible times are refused where they are typed; typed forward,
      // the rest of the time is held with them until a deletion.
      {"[08:00]", false, "24:00", kStart, "2|", {}, R::Hours},
      {"[08:00]", false, "99:99", kStart, "09:|", {}, R::Minutes},
      {"[08:00]", false, "24<3", kStart, "23:|", {}, R::Hours},
      {"[08:00]", false, "12:7", kStart, "12:|", {}, R::Minutes},
      {"[08:00]", false, "a", kStart, "[08:00]", {}, R::NotATime},
      {"[08:00]", false, ":", kStart, "[08:00]", {}, R::NotATime},
      {"[08:00]", false, "23:5", kStart, "23:|", {}, R::TooLate},
      {"[08:00]", false, "23:5", TimeRange{0, 1430}, "23:50|", {1430}, R::None},
      {"[18:00]", false, "12:3", end, "12:|", {}, R::TooEarly},
      {"[18:00]", false, "12:5", end, "12:50|", {770}, R::None},
      // Typed over inside a whole time: refused keys hold nothing.
      {"2|0:00", false, "51", kStart, "21:|00", {1260}, R::Hours},
      {"09:|30", false, "7", kStart, "09:|30", {}, R::Minutes},
      {"09:|30", false, "4", kStart, "09:4|0", {580}, R::None},
      {"09:4|0", false, "5", kStart, "09:4|0", {}, R::MinuteStep},
      {"0|9:30", false, ":", kStart, "0|9:30", {}, R::NotATime},
      {"1|6:40", false, "x", kStart, "1|6:40", {}, R::NotATime},
      // The end of a whole time: a caret the user put there begins a new
      // time; past a time just typed whole nothing more is taken.
      {"08:00|", false, "7", kStart, "07:|", {}, R::None},
      {"08:00|", true, "5", kStart, "08:00|", {}, R::MinuteStep},
      {"08:00|", true, "0", kStart, "08:00|", {}, R::None},
      {"12:30|", true, ":", kStart, "12:30|", {}, R::Complete},
      // Deletions take characters away and complete nothing; the colon
      // with minutes after it is stepped over.
      {"09:|30", false, "<", kStart, "09|:30", {}, R::None},
      {"09|:30", false, ">", kStart, "09:|30", {}, R::None},
      {"09:30|", false, "<", kStart, "09:3|", {}, R::None},
      {"09:30|", false, "<<4", kStart, "09:40|", {580}, R::None},
      {"1|8:30", false, "<", kStart, "|8:30", {}, R::None},
      {"1|8:30", false, "<2", kStart, "|8:30", {}, R::Hours},
      {"1|8:30", false, "<1", kStart, "1|8:30", {1110}, R::None},
      {"12:|", false, "<<", kStart, "1|", {}, R::None},
      {"[12]:30", false, "<", kStart, "|:30", {}, R::None},
      {"1[2:]30", false, "<", kStart, "1[2:]30", {}, R::NotATime},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " keys " + c.keys);
    const Typed t = Keys(Field(c.field, c.typedToEnd), c.keys, c.range);
    const TimeField want = Field(c.shown);
    EXPECT_EQ(t.field.text.toStdString(), want.text.toStdString());
    EXPECT_EQ(Written(t.field), Written(want));
    EXPECT_EQ(t.wholes, c.wholes);
    EXPECT_EQ(t.lastRefusal, c.refusal);
  }
}

TEST(TimeField, APastedTextIsReadAsTypedIntoTheEmptiedField) {
  struct Case {
    const char* before;
    const char* pasted;
    const char* shown;  // nullptr: refused, the field as it was
    std::optional<int> whole;
  };
  const Case cases[] = {
      {"08:00", "7-3", "07:30", 450},
      {"08:00", "17:3", "17:30", 1050},
      {"08:00", "12::3", "12:30", 750},
      {"08:00", "17", "17:", {}},
      {"08:00", "", "", {}},
      {"08:00", "7:  ", "07:", {}},
      {"08:00", "08:00", "08:00", {}},
      {"08:00", "12:7", nullptr, {}},
      {"08:00", "24:3", nullptr, {}},
      {"08:00", "12:35", nullptr, {}},
      {"08:00", "1a", nullptr, {}},
      {"08:00", "23:50", nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pasted);
    const TimeField before{QString::fromUtf8(c.before), 5};
    const TimeFieldStep step = PutIntoTimeField(before, QString::fromUtf8(c.pasted), kStart);
    EXPECT_EQ(step.refused != TimeRefusal::None, c.shown == nullptr);
    EXPECT_EQ(step.field.text.toStdString(), c.shown ? c.shown : c.before);
    EXPECT_EQ(step.whole, c.whole);
  }
}

TEST(TimeField, EachRefusalSaysWhy) {
  EXPECT_EQ(TimeRefusalText(TimeRefusal::Hours, kStart), "Часы — от 00 до 23");
  EXPECT_EQ(TimeRefusalText(TimeRefusal::TooLate, kStart), "Не позже 23:40");
  EXPECT_EQ(TimeRefusalText(TimeRefusal::TooEarly, TimeRange{760, 1430}), "Не раньше 12:40");
  for (TimeRefusal r : {TimeRefusal::NotATime, TimeRefusal::Minutes, TimeRefusal::MinuteStep, TimeRefusal::Complete})
    EXPECT_FALSE(TimeRefusalText(r, kStart).isEmpty());
  EXPECT_TRUE(TimeRefusalText(TimeRefusal::None, kStart).isEmpty());
}

// Every sequence of three keys (digits, a colon, a letter, Backspace,
// Delete, caret moves) from whole times, parts of times and selections, in
// a start's and an end's range: the field only ever shows a whole time in
// its range or a part of one; a refused key changes neither text nor
// caret; a time is handed on exactly when the field comes to show a whole
// time it did not show, and never by a deletion.
TEST(TimeField, EverySequenceOfKeysKeepsTheFieldATimeOrAPartOfOne) {
  static const QRegularExpression part(QStringLiteral("^[0-9]{0,2}(:[0-9]{0,2})?$"));
  const char keys[] = {'0', '1', '2', '3', '5', '9', ':', ' ', 'x', '<', '>', 'H', 'E', 'L', 'R'};
  const char* starts[] = {"[08:00]", "08:00|", "|08:00", "0|8:00",  "08|:00", "08:|00", "08:0|0", "|23:40",
                          "2|3:50",  "1|",     "12:|",   "[12:]30", "|",      "1|:30",  "09:3|"};
  const TimeRange ranges[] = {kStart, TimeRange{760, 1430}, TimeRange{1420, 1430}};
  int steps = 0;
  for (const TimeRange& range : ranges)
    for (const char* start : starts) {
      const TimeField first = Field(start);
      if (first.text.size() == 5 && !WholeTimeIn(first.text, range)) continue;  // no such field
      for (bool typedToEnd : {false, true})
        for (char a : keys)
          for (char b : keys)
            for (char c : keys) {
              TimeField f = Field(start, typedToEnd);
              for (char k : {a, b, c}) {
                const TimeField before = f;
                TimeFieldStep step;
                if (k == 'H' || k == 'E' || k == 'L' || k == 'R') {  // the caret moved by the user
                  f.caret = k == 'H'   ? 0
                            : k == 'E' ? static_cast<int>(f.text.size())
                            : k == 'L' ? std::max(0, f.caret - 1)
                                       : std::min(static_cast<int>(f.text.size()), f.caret + 1);
                  f.selectionLength = 0;
                  f.typedToEnd = false;
                  f.held = TimeRefusal::None;
                  continue;
                }
                const bool erase = k == '<' || k == '>';
                step = erase ? EraseInTimeField(f, k == '<', range) : TypeIntoTimeField(f, QLatin1Char(k), range);
                ++steps;
                const QString& t = step.field.text;
                const std::string trace = std::string(start) + " " + a + b + c + " at " + k + ": \"" +
                                          before.text.toStdString() + "\" -> \"" + t.toStdString() + "\"";
                const bool whole = WholeTimeIn(t, range).has_value();
                if (!whole && !(t.size() < 5 && part.match(t).hasMatch())) FAIL() << trace;
                if (step.refused != TimeRefusal::None && (t != before.text || step.field.caret != before.caret))
                  FAIL() << trace << " (refused)";
                if (step.field.caret < 0 || step.field.caret > t.size()) FAIL() << trace << " (caret)";
                if (step.whole.has_value() != (whole && t != before.text)) FAIL() << trace << " (handed on)";
                if (erase && step.whole) FAIL() << trace << " (a deletion handed on a time)";
                f = step.field;
              }
            }
    }
  EXPECT_GT(steps, 100000);
}

}  // namespace
}  // namespace vx::schedules
