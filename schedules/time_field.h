#pragma once
// The keystroke model of a schedule editor's time field (TB1, TB2): what a
// key, a deletion or a pasted text makes of the field's text, its caret and
// the time it gives. Plain functions of plain values; the three editors
// drive their fields through them and put the result back into the widget.
//
// A field shows either a whole time ("hh:mm", hours 00..23, minutes 00..59,
// inside the field's range) or what the user has typed of one: up to two
// digits of hours, a colon, up to two digits of minutes ("", "1", "12:",
// "1:30" while the hours are being typed over, "08:3" after a deletion). A
// key that would make anything else is refused, and the field stays as it
// was: an impossible time is never turned into another. Only a whole time
// the field did not show before is handed on to the interval; a part of one
// hands on nothing.
//
// Typing forward, the field's form is filled in as the user goes: a first
// hour digit above 2 is the hour ("7" gives "07:"), two hour digits get
// their colon ("12" gives "12:"), a colon after one hour digit makes it the
// hour ("7:" gives "07:"), and the tens digit of the minutes completes the
// time ("12:3" gives "12:30": times are edited in steps of ten minutes).
//
// Over a whole time the digit at the caret is typed over: the first hour
// digit leaves the hours half typed ("1" over "08:30" gives "1:30", waiting
// for the second digit; "9" gives "09:30" at once), the second finishes
// them, the tens of minutes set the minutes ("4" at the minutes of "08:30"
// gives "08:40"), and in the last place only a 0 is taken. At the end of a
// whole time, a caret the user put there begins a new time in place of the
// old, while past a time just typed whole nothing more is taken.
//
// A key refused while a time is typed forward (at the end of what is typed)
// holds the rest of that time: the keys after it are refused with it, so
// that "24:00" typed blind changes nothing rather than giving "02:00". The
// first Backspace or Delete after it takes the refused key back and leaves
// the text as it is; a caret the user moves, or a selection typed over,
// ends the hold too.
//
// Backspace and Delete take one character (or the selection) away and never
// complete a time; the colon between hours and minutes is stepped over, not
// taken.
#include <QChar>
#include <QString>
#include <optional>

namespace vx::schedules {

enum class TimeRefusal {
  None,
  NotATime,    // a character that is no digit or colon, or a colon out of place
  Hours,       // hours past 23
  Minutes,     // minutes past 59
  MinuteStep,  // a minute other than a whole ten
  TooEarly,    // before the range's earliest time
  TooLate,     // past the range's latest time
  Complete,    // typed past a time just typed whole
};

// One time field as the user edits it.
struct TimeField {
  QString text;
  int caret = 0;
  int selectionStart = 0;  // the selection, when selectionLength > 0
  int selectionLength = 0;
  // The caret stands at the end of a whole time that the typing itself
  // completed (not put there by the user).
  bool typedToEnd = false;
  // Why a key typed forward was refused, holding the keys after it (None:
  // no hold).
  TimeRefusal held = TimeRefusal::None;
};

// The times a field takes, in minutes: a start 0..1420, an end from the
// start to 1430.
struct TimeRange {
  int earliest = 0;
  int latest = 1430;
};

struct TimeFieldStep {
  TimeField field;  // after the key; as before when the key is refused
  TimeRefusal refused = TimeRefusal::None;
  // The minutes of a whole time the field now shows and did not show
  // before the key; nothing otherwise.
  std::optional<int> whole;
};

// A character typed into the field (a blank or "-" is read as a colon).
TimeFieldStep TypeIntoTimeField(const TimeField& field, QChar typed, const TimeRange& range);
// Backspace (backward) or Delete.
TimeFieldStep EraseInTimeField(const TimeField& field, bool backward, const TimeRange& range);
// A text put into the field as a whole (pasted, dropped, an undo): read as
// that text typed into the emptied field, and refused as a whole when any
// of its characters would be.
TimeFieldStep PutIntoTimeField(const TimeField& field, const QString& text, const TimeRange& range);

// The minutes of a whole time inside the range; nothing for anything else.
std::optional<int> WholeTimeIn(const QString& text, const TimeRange& range);

// What the user is told of a refused key.
QString TimeRefusalText(TimeRefusal refusal, const TimeRange& range);

}  // namespace vx::schedules
