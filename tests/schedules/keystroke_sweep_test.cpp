// Generated keystroke sequences in the three schedule editors, driven as a
// user drives them (mouse clicks at every caret position, Home, End, the
// arrows, digits, the colon, Backspace, Delete, another interval row,
// another template, record or holiday date, Применить), offscreen on the
// real widgets. After every step and every sequence the fields and the
// saved schedule are held against what the user typed:
//  - a field shows a whole valid time or what the user typed of one, never
//    a time-shaped text that is no time ("24:00", "12:70");
//  - a half-typed or cleared field changes neither the other field nor the
//    schedule, and a deletion only takes characters away;
//  - a typed digit is taken with every digit the user did not type over
//    (or select), or refused: no digit turns into another;
//  - a row or record made current shows its own interval;
//  - what Применить saves is what the fields last showed whole: each
//    interval row the user typed in holds the start the user last gave it
//    and the end the user last gave it, moved up to the start only as far
//    as that start demands, and every other byte of the section is as it
//    was.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolTip>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/list_view.h"
#include "schedule_fixture.h"
#include "schedules/fschedule_date.h"
#include "schedules/fschedule_holyday.h"
#include "schedules/fschedule_week.h"
#include "support/sanitizers.h"

namespace vx::schedules {
namespace {

using testing::ScheduleDbTest;

// A valid interval for every row of every record, different from row to
// row and record to record, without action bits; every dated record and
// holiday date has a date, so that every interval edit is offered for a save.
Bytes SweepImage() {
  Bytes image(kScheduleImageSize, 0);
  for (ScheduleSectionKind kind :
       {ScheduleSectionKind::Dated, ScheduleSectionKind::Holiday, ScheduleSectionKind::Weekly}) {
    ScheduleSection section(kind);
    const int rows = kind == ScheduleSectionKind::Weekly ? 21 : 3;
    for (int t = 1; t <= section.RecordCount(); ++t)
      for (int r = 1; r <= rows; ++r) {
        const int start = 360 + ((t * 7 + r * 5) % 12) * 60 + ((t + r) % 5) * 10;
        const int end = start + 30 + ((t + 2 * r) % 4) * 60;
        section.SetInterval(t, RowFirstByte(r),
                            {static_cast<std::uint8_t>(start / 60), static_cast<std::uint8_t>(start % 60),
                             static_cast<std::uint8_t>(end / 60), static_cast<std::uint8_t>(end % 60)});
      }
    if (kind == ScheduleSectionKind::Dated)
      for (int t = 1; t <= section.RecordCount(); ++t) section.SetByte(t, kDatedYearByte + 2, t);
    if (kind == ScheduleSectionKind::Holiday)
      for (int d = 1; d <= kHolidayDates; ++d) {
        section.SetByte(1, HolidayYearByte(d) + 1, static_cast<std::uint8_t>(d % 12 + 1));
        section.SetByte(1, HolidayYearByte(d) + 2, static_cast<std::uint8_t>(d));
      }
    section.WriteInto(image);
  }
  return image;
}

enum class Act { Click, Home, End, Left, Right, Digit, Colon, Backspace, Delete, Row, Record, Apply };

struct Step {
  Act act;
  int a = 0;  // Click: the field (1, 2); Digit: the digit; Row, Record: which
  int b = 0;  // Click: the caret position (0..5)
};

std::string Describe(const std::vector<Step>& steps) {
  std::ostringstream out;
  for (const Step& s : steps) {
    switch (s.act) {
      case Act::Click: out << "click" << s.a << "@" << s.b << ' '; break;
      case Act::Home: out << "Home "; break;
      case Act::End: out << "End "; break;
      case Act::Left: out << "Left "; break;
      case Act::Right: out << "Right "; break;
      case Act::Digit: out << s.a << ' '; break;
      case Act::Colon: out << ": "; break;
      case Act::Backspace: out << "BS "; break;
      case Act::Delete: out << "Del "; break;
      case Act::Row: out << "row" << s.a << ' '; break;
      case Act::Record: out << "record" << s.a << ' '; break;
      case Act::Apply: out << "Apply "; break;
    }
  }
  return out.str();
}

// What each editor offers to switch between.
struct EditorKind {
  const char* name;
  ScheduleSectionKind kind;
  int rows;     // interval rows
  int records;  // entries of the selector (templates, records, holiday dates)
  std::function<ScheduleEditor*()> open;
  // The record whose intervals the list shows.
  std::function<int(ScheduleEditor*)> record;
  // Makes entry n (0-based) of the selector current, as a click does.
  std::function<void(ScheduleEditor*, int)> choose;
};

void ClickListRow(ui::ListView* list, int index) {
  ui::ListItem* item = list->Item(index);
  list->scrollToItem(item);
  QApplication::processEvents();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(item).center());
  QApplication::processEvents();
}

std::vector<EditorKind> Editors() {
  auto chooseInCombo = [](QComboBox* combo, int n) {
    combo->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    combo->setCurrentIndex(n);
    emit combo->activated(n);
    QApplication::processEvents();
  };
  return {
      {"weekly", ScheduleSectionKind::Weekly, 21, 7, [] { return ui::LoadForm<FScheduleWeek>(); },
       [](ScheduleEditor* e) { return e->CurrentScheduleRecord; },
       [chooseInCombo](ScheduleEditor* e, int n) { chooseInCombo(static_cast<FScheduleWeek*>(e)->CBNumber, n); }},
      {"dated", ScheduleSectionKind::Dated, 3, 31, [] { return ui::LoadForm<FScheduleDate>(); },
       [](ScheduleEditor* e) { return e->CurrentScheduleRecord; },
       [chooseInCombo](ScheduleEditor* e, int n) { chooseInCombo(static_cast<FScheduleDate*>(e)->CBNumber, n); }},
      {"holiday", ScheduleSectionKind::Holiday, 3, kHolidayDates, [] { return ui::LoadForm<FScheduleHolyday>(); },
       [](ScheduleEditor*) { return 1; },
       [](ScheduleEditor* e, int n) { ClickListRow(static_cast<FScheduleHolyday*>(e)->LVDate, n); }},
  };
}

// "hh:mm" that is a time of the day in steps of ten minutes, in minutes.
std::optional<int> WholeTime(const QString& text) {
  static const QRegularExpression whole(QStringLiteral("^([0-9]{2}):([0-9]{2})$"));
  const auto m = whole.match(text);
  if (!m.hasMatch()) return std::nullopt;
  const int h = m.captured(1).toInt(), mm = m.captured(2).toInt();
  if (h > 23 || mm > 59 || mm % 10 != 0) return std::nullopt;
  return h * 60 + mm;
}

// What a user may have typed of a time: up to two digits, a colon, up to
// two digits, shorter than a whole time.
bool TypedPart(const QString& text) {
  static const QRegularExpression part(QStringLiteral("^[0-9]{0,2}(:[0-9]{0,2})?$"));
  return text.size() < 5 && part.match(text).hasMatch();
}

QString Digits(const QString& text) {
  QString d;
  for (QChar c : text)
    if (c.isDigit()) d += c;
  return d;
}

// True when `sub` can be had from `text` by taking characters away.
bool Subsequence(const QString& sub, const QString& text) {
  qsizetype i = 0;
  for (QChar c : text)
    if (i < sub.size() && sub[i] == c) ++i;
  return i == sub.size();
}

// The characters of `text` beside those of `sub` in their order (nothing
// when `sub` is not in `text` so).
std::optional<QString> Added(const QString& sub, const QString& text) {
  qsizetype i = 0;
  QString added;
  for (QChar c : text) {
    if (i < sub.size() && sub[i] == c)
      ++i;
    else
      added += c;
  }
  if (i != sub.size()) return std::nullopt;
  return added;
}

// The user's own times of one interval row: the start and the end as the
// user last gave them (loaded with the row, or typed whole into the field).
struct UserTimes {
  int start = 0, end = 0;
  int SavedEnd() const { return std::max(end, start); }
};

class KeystrokeSweep : public ScheduleDbTest {
 protected:
  void SetUp() override {
    ScheduleDbTest::SetUp();
    core::Shared().ReminderSetting = true;  // no reminder after the saves
    image_ = SweepImage();
    Host();
    host_->resize(1000, 760);
    host_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host_.get()));
    // Nothing here is looked at: the thousands of steps are not painted.
    host_->setUpdatesEnabled(false);
  }

  // Runs one sequence in a freshly opened editor on the sweep image; the
  // first fault seen, or an empty text.
  std::string Run(const EditorKind& kind, const std::vector<Step>& steps) {
    SetImage(3, image_);
    Exec("UPDATE ПРИБОР SET ЗАПИСЬ=0");
    ScheduleEditor* e = kind.open();
    if (!e) return "the editor did not open";
    QApplication::processEvents();
    std::string fault = Follow(kind, e, steps);
    ui::UnloadAllForms();
    QApplication::processEvents();
    return fault;
  }

  std::string Follow(const EditorKind& kind, ScheduleEditor* e, const std::vector<Step>& steps) {
    ScheduleSection initial(kind.kind);
    initial.ReadFrom(image_);
    std::map<std::pair<int, int>, UserTimes> user;  // by record and row
    auto loaded = [&](std::pair<int, int> at) {
      auto it = user.find(at);
      if (it != user.end()) return it->second;
      const ScheduleInterval i = initial.Interval(at.first, RowFirstByte(at.second));
      return UserTimes{i.StartMinutes(), i.EndMinutes()};
    };
    // The row the fields edit: the one the list shows selected, or, with
    // none shown, the one the editor writes to.
    auto current = [&] {
      ui::ListItem* item = e->LV->SelectedItem();
      return std::make_pair(kind.record(e), item ? item->Index() + 1 : e->SelectedIntervalRow);
    };
    auto expectedSection = [&] {
      ScheduleSection s = initial;
      for (const auto& [at, times] : user) {
        const ScheduleInterval before = initial.Interval(at.first, RowFirstByte(at.second));
        if (times.start == before.StartMinutes() && times.end == before.EndMinutes()) continue;
        s.SetInterval(
            at.first, RowFirstByte(at.second),
            {static_cast<std::uint8_t>(times.start / 60), static_cast<std::uint8_t>(times.start % 60),
             static_cast<std::uint8_t>(times.SavedEnd() / 60), static_cast<std::uint8_t>(times.SavedEnd() % 60)});
      }
      return s.Flat();
    };
    auto savedSection = [&] {
      ScheduleSection s(kind.kind);
      s.ReadFrom(Image(3));
      return s.Flat();
    };
    auto shows = [&](std::pair<int, int> at) -> std::string {
      const UserTimes t = loaded(at);
      if (e->TB1->text() != MinutesToTimeText(t.start) || e->TB2->text() != MinutesToTimeText(t.SavedEnd()))
        return "row " + std::to_string(at.second) + " of record " + std::to_string(at.first) + " shows " +
               e->TB1->text().toStdString() + "-" + e->TB2->text().toStdString() + ", not its own " +
               MinutesToTimeText(t.start).toStdString() + "-" + MinutesToTimeText(t.SavedEnd()).toStdString();
      return {};
    };
    auto apply = [&]() -> std::string {
      QPushButton* button = e->StandartButton(2);
      const bool offered = button->isEnabled();
      if (offered)
        QTest::mouseClick(button, Qt::LeftButton);
      else
        e->LV->setFocus(Qt::MouseFocusReason);  // the fields left all the same
      QApplication::processEvents();
      if (button->isEnabled()) return "Применить did not save";
      if (savedSection() != expectedSection())
        return std::string(offered ? "" : "(no save offered) ") +
               "the saved schedule is not what was typed: " + Difference(savedSection(), expectedSection());
      return {};
    };

    std::pair<int, int> at = current();
    user[at] = loaded(at);
    if (std::string f = shows(at); !f.empty()) return "on opening: " + f;
    for (std::size_t n = 0; n < steps.size(); ++n) {
      const Step& s = steps[n];
      auto fail = [&](const std::string& what) {
        return "step " + std::to_string(n + 1) + " (" + Describe({s}) + "): " + what;
      };
      QLineEdit* focused = qobject_cast<QLineEdit*>(QApplication::focusWidget());
      if (focused != e->TB1 && focused != e->TB2) focused = nullptr;
      QLineEdit* addressed = s.act == Act::Click ? (s.a == 1 ? e->TB1 : e->TB2) : focused;
      const bool isKey = s.act != Act::Click && s.act != Act::Row && s.act != Act::Record && s.act != Act::Apply;
      if (isKey && !addressed) continue;  // nothing of the editor's fields has the keyboard
      QLineEdit* other = addressed == e->TB1 ? e->TB2 : e->TB1;
      const QString before = addressed ? addressed->text() : QString();
      const QString otherBefore = addressed ? other->text() : QString();
      const int caret = addressed ? addressed->cursorPosition() : 0;
      const int selStart = addressed && addressed->hasSelectedText() ? addressed->selectionStart() : -1;
      const int selLength = addressed ? static_cast<int>(addressed->selectedText().size()) : 0;
      const Bytes sectionBefore = e->Section().Flat();

      switch (s.act) {
        case Act::Click: {
          QPoint point(addressed->width() - 3, addressed->height() / 2);
          for (int x = 1; x < addressed->width() - 1; ++x)
            if (addressed->cursorPositionAt(QPoint(x, point.y())) == s.b) {
              point.setX(x);
              break;
            }
          if (s.b == 0) point.setX(2);
          QTest::mouseClick(addressed, Qt::LeftButton, Qt::NoModifier, point);
          break;
        }
        case Act::Home: QTest::keyClick(addressed, Qt::Key_Home); break;
        case Act::End: QTest::keyClick(addressed, Qt::Key_End); break;
        case Act::Left: QTest::keyClick(addressed, Qt::Key_Left); break;
        case Act::Right: QTest::keyClick(addressed, Qt::Key_Right); break;
        case Act::Digit: QTest::keyClick(addressed, static_cast<char>('0' + s.a)); break;
        case Act::Colon: QTest::keyClick(addressed, ':'); break;
        case Act::Backspace: QTest::keyClick(addressed, Qt::Key_Backspace); break;
        case Act::Delete: QTest::keyClick(addressed, Qt::Key_Delete); break;
        case Act::Row: ClickListRow(e->LV, s.a % kind.rows); break;
        case Act::Record: kind.choose(e, s.a % kind.records); break;
        case Act::Apply:
          if (std::string f = apply(); !f.empty()) return fail(f);
          break;
      }
      QApplication::processEvents();

      // Every field shows a whole valid time or a part of one.
      for (QLineEdit* field : {e->TB1, e->TB2}) {
        const QString t = field->text();
        if (!WholeTime(t) && !TypedPart(t))
          return fail("field " + field->objectName().toStdString() + " shows \"" + t.toStdString() + "\"");
      }
      if (addressed && isKey) {
        const QString after = addressed->text();
        const bool whole = WholeTime(after).has_value();
        if (!whole && (e->Section().Flat() != sectionBefore || other->text() != otherBefore))
          return fail("the half-typed \"" + after.toStdString() + "\" changed " +
                      (other->text() != otherBefore ? "the other field" : "the schedule"));
        if (s.act == Act::Backspace || s.act == Act::Delete) {
          if (after != before && (after.size() >= before.size() || !Subsequence(after, before)))
            return fail("a deletion made \"" + before.toStdString() + "\" into \"" + after.toStdString() + "\"");
          if (e->Section().Flat() != sectionBefore || other->text() != otherBefore)
            return fail("a deletion changed the schedule or the other field");
        }
        if ((s.act == Act::Digit || s.act == Act::Colon) && after != before) {
          // The digits the key may take away: the selection's, or those of
          // the part (hours, minutes) of a whole time the caret stands in,
          // or all of them at the end of a whole time (a new time begun).
          QString kept = before, mayGo;
          if (selStart >= 0) {
            mayGo = before.mid(selStart, selLength);
            kept.remove(selStart, selLength);
          } else if (before.size() == 5) {
            if (caret <= 1) {
              mayGo = before.left(2);
              kept = before.mid(2);
            } else if (caret <= 4) {
              mayGo = before.mid(3);
              kept = before.left(3);
            } else {
              mayGo = before;
              kept.clear();
            }
          }
          const auto added = Added(Digits(kept), Digits(after));
          if (!added)
            return fail("\"" + before.toStdString() + "\" became \"" + after.toStdString() +
                        "\": a digit not typed over is gone");
          // What the key added: the digit itself, zeros the field's form puts
          // in, and digits of the part it types over.
          QString rest = *added;
          if (s.act == Act::Digit) {
            const qsizetype typed = rest.indexOf(QChar('0' + s.a));
            if (typed < 0)
              return fail("\"" + before.toStdString() + "\" became \"" + after.toStdString() + "\" for the digit " +
                          std::to_string(s.a));
            rest.remove(typed, 1);
          }
          for (QChar c : rest) {
            if (c == QLatin1Char('0')) continue;
            const qsizetype from = mayGo.indexOf(c);
            if (from < 0) return fail("\"" + before.toStdString() + "\" became \"" + after.toStdString() + "\"");
            mayGo.remove(from, 1);
          }
        }
        // A whole time the user's key put into a field is the user's.
        const auto nowAt = current();
        if (whole && after != before && nowAt == at) {
          UserTimes& times = user[at];
          (addressed == e->TB1 ? times.start : times.end) = *WholeTime(after);
        }
      }
      // A row or record made current shows its own interval.
      const auto nowAt = current();
      if (nowAt != at) {
        at = nowAt;
        user[at] = loaded(at);
        if (std::string f = shows(at); !f.empty()) return fail(f);
      }
    }
    // The fields left and the schedule saved.
    if (std::string f = apply(); !f.empty()) return "at the end: " + f;
    if (std::string f = shows(at); !f.empty()) return "at the end: " + f;
    return {};
  }

  static std::string Difference(const Bytes& saved, const Bytes& expected) {
    for (std::size_t i = 0; i < std::min(saved.size(), expected.size()); ++i)
      if (saved[i] != expected[i]) {
        const std::size_t first = i / 4 * 4;
        std::string out = "section bytes " + std::to_string(first) + ".. saved";
        for (std::size_t k = first; k < first + 4 && k < saved.size(); ++k) out += " " + std::to_string(saved[k]);
        out += ", typed";
        for (std::size_t k = first; k < first + 4 && k < expected.size(); ++k) out += " " + std::to_string(expected[k]);
        return out;
      }
    return "lengths differ";
  }

  // Row 1 of every record at 10:00-11:00, of record 1 at 08:00-09:30.
  static Bytes ReportedImage() {
    Bytes image(kScheduleImageSize, 0);
    for (ScheduleSectionKind kind :
         {ScheduleSectionKind::Dated, ScheduleSectionKind::Holiday, ScheduleSectionKind::Weekly}) {
      ScheduleSection section(kind);
      for (int t = 1; t <= section.RecordCount(); ++t)
        section.SetInterval(t, 1, t == 1 ? ScheduleInterval{8, 0, 9, 30} : ScheduleInterval{10, 0, 11, 0});
      if (kind == ScheduleSectionKind::Dated)
        for (int t = 1; t <= section.RecordCount(); ++t) section.SetByte(t, kDatedYearByte + 2, t);
      section.WriteInto(image);
    }
    return image;
  }

  Bytes image_;
};

// Random sequences, each beginning with a click into a field.
std::vector<std::vector<Step>> Generate(unsigned seed, int count) {
  std::mt19937 random(seed);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::vector<std::vector<Step>> out;
  for (int k = 0; k < count; ++k) {
    std::vector<Step> steps{{Act::Click, 1 + pick(2), pick(6)}};
    const int length = 2 + pick(12);
    for (int i = 0; i < length; ++i) {
      const int r = pick(100);
      if (r < 16)
        steps.push_back({Act::Click, 1 + pick(2), pick(6)});
      else if (r < 22)
        steps.push_back({Act::Home});
      else if (r < 27)
        steps.push_back({Act::End});
      else if (r < 30)
        steps.push_back({pick(2) ? Act::Left : Act::Right});
      else if (r < 66)
        steps.push_back({Act::Digit, pick(10)});
      else if (r < 72)
        steps.push_back({Act::Colon});
      else if (r < 81)
        steps.push_back({Act::Backspace});
      else if (r < 87)
        steps.push_back({Act::Delete});
      else if (r < 91)
        steps.push_back({Act::Row, 1 + pick(40)});
      else if (r < 96)
        steps.push_back({Act::Record, 1 + pick(40)});
      else
        steps.push_back({Act::Apply});
    }
    out.push_back(std::move(steps));
  }
  return out;
}

// VX_KEYSTROKE_SEQUENCES sets how many for a longer sweep; under the
// sanitizers, which run each step some ten times slower, fewer by default.
int SequencesPerEditor() {
  if (const char* n = std::getenv("VX_KEYSTROKE_SEQUENCES")) return std::max(1, std::atoi(n));
#if VX_ADDRESS_SANITIZER
  return 60;
#else
  return 300;
#endif
}

TEST_F(KeystrokeSweep, EveryEditorSavesWhatItsFieldsLastShowedWhole) {
  const int count = SequencesPerEditor();
  int failed = 0, run = 0;
  for (const EditorKind& kind : Editors()) {
    int failedHere = 0;
    std::string first;
    for (const std::vector<Step>& steps : Generate(71 + static_cast<unsigned>(kind.kind), count)) {
      const std::string fault = Run(kind, steps);
      ++run;
      if (fault.empty()) continue;
      if (++failedHere <= 3) first += "\n  " + Describe(steps) + "\n    " + fault;
    }
    failed += failedHere;
    EXPECT_EQ(failedHere, 0) << kind.name << ": " << failedHere << " of " << count << " sequences" << first;
  }
  std::printf("keystroke sweep: %d of %d sequences failed\n", failed, run);
}

std::vector<Step> Typing(const char* keys) {
  std::vector<Step> steps;
  for (const char* k = keys; *k; ++k) {
    if (*k == '<')
      steps.push_back({Act::Backspace});
    else if (*k == '>')
      steps.push_back({Act::Delete});
    else if (*k == 'H')
      steps.push_back({Act::Home});
    else if (*k == ':')
      steps.push_back({Act::Colon});
    else
      steps.push_back({Act::Digit, *k - '0'});
  }
  return steps;
}

std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The sequences seen to save a time other than the one typed, in each
// editor: row 1 of record 1 at 08:00-09:30 (of every other record at
// 10:00-11:00), the first click into a field selecting its text.
TEST_F(KeystrokeSweep, TheSequencesOnceSavedWrongSaveWhatWasTyped) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
    int start, end;  // row 1 of the record shown afterwards; -1: that record's own
  };
  const std::vector<Step> start{{Act::Click, 1, 2}}, end{{Act::Click, 2, 2}};
  const Case cases[] = {
      {"a start cleared, then 9:15", start + Typing("<9:15"), 550, 570},
      {"a start cleared, then 9 alone", start + Typing("<9"), 480, 570},
      {"08 typed, taken back, then 3", start + Typing("08<3"), 510, 570},
      {"Home, then 12:30 over the start", start + std::vector<Step>{{Act::Click, 1, 0}} + Typing("H12:30"), 750, 750},
      {"99:99 as the start", start + Typing("99:99"), 480, 570},
      {"24:00 as the start", start + Typing("24:00"), 480, 570},
      {"24:00 as the end", end + Typing("24:00"), 480, 570},
      {"12:70 as the end", end + Typing("12:70"), 480, 570},
      {"07:00 as the end, before the start", end + Typing("07:00"), 480, 570},
      {"another record, then its start typed", std::vector<Step>{{Act::Record, 6}} + start + Typing("08:00"), 480, -1},
  };
  image_ = ReportedImage();
  for (const EditorKind& kind : Editors())
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kind.name) + ": " + c.what + " (" + Describe(c.steps) + ")");
      SetImage(3, image_);
      ScheduleEditor* e = kind.open();
      ASSERT_NE(e, nullptr);
      QApplication::processEvents();
      EXPECT_EQ(Follow(kind, e, c.steps), "");
      const int record = kind.record(e);
      ScheduleSection saved(kind.kind);
      saved.ReadFrom(Image(3));
      const ScheduleInterval i = saved.Interval(record, 1);
      const int ownEnd = record == 1 ? 570 : 660;
      EXPECT_EQ(i.StartMinutes(), c.start);
      EXPECT_EQ(i.EndMinutes(), c.end < 0 ? ownEnd : c.end);
      // The other records' row 1 as they were.
      for (int t = 1; t <= saved.RecordCount(); ++t)
        if (t != record) {
          EXPECT_EQ(saved.Interval(t, 1).StartMinutes(), t == 1 ? 480 : 600) << "record " << t;
          EXPECT_EQ(saved.Interval(t, 1).EndMinutes(), t == 1 ? 570 : 660) << "record " << t;
        }
      EXPECT_EQ(e->TB1->text(), MinutesToTimeText(i.StartMinutes()));
      EXPECT_EQ(e->TB2->text(), MinutesToTimeText(i.EndMinutes()));
      ui::UnloadAllForms();
      QApplication::processEvents();
    }
}

// A refused key says why, beside the field.
TEST_F(KeystrokeSweep, ARefusedKeySaysWhy) {
  SetImage(3, ReportedImage());
  auto* week = ui::LoadForm<FScheduleWeek>();
  ASSERT_NE(week, nullptr);
  QApplication::processEvents();
  QTest::mouseClick(week->TB1, Qt::LeftButton);
  QApplication::processEvents();
  ASSERT_EQ(week->TB1->selectedText(), "08:00");
  QTest::keyClicks(week->TB1, "24");
  EXPECT_EQ(week->TB1->text(), "2");
  EXPECT_EQ(QToolTip::text(), "Часы — от 00 до 23");
  QTest::keyClicks(week->TB1, ":00");  // held with the refused 4
  EXPECT_EQ(week->TB1->text(), "2");
  QTest::keyClick(week->TB1, Qt::Key_Backspace);  // the 4 taken back
  QTest::keyClicks(week->TB1, "3:4");
  EXPECT_EQ(week->TB1->text(), "23:40");
  EXPECT_EQ(week->Section().Interval(1, 1).StartMinutes(), 1420);
  QTest::mouseClick(week->TB2, Qt::LeftButton);
  QApplication::processEvents();
  QTest::keyClicks(week->TB2, "12:3");
  EXPECT_EQ(week->TB2->text(), "12:");
  EXPECT_EQ(QToolTip::text(), "Не раньше 23:40");
}

}  // namespace
}  // namespace vx::schedules
