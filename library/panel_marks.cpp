/*
 * Keeps a panel's change marks and its identifier in LocalBase. Edits write a mark
 * (WritePanelChangedMark), and on save also when the panel takes the settings file.
 * PanelChangedMarkCommitted then clears the PanelChanged flag, notifies the listener and the
 * status, and may show the reminder window. A delivery compares the PanelChangeStamp read before
 * its build with a fresh one inside a transaction, and clears the write flag only when they match.
 * GeneratePanelIdentifier draws random identifiers and falls back to the smallest free one.
 */
#include "library/panel_marks.h"

#include <QWidget>
#include <cmath>
#include <random>
#include <string>
#include <unordered_set>
#include <utility>

#include "core/changed_mark.h"
#include "core/shared_state.h"
#include "library/journal.h"
#include "library/panel_status.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"
#include "platform/ui/window_registry.h"

namespace vx::library {

namespace {

RandomSource& Random() {
  static RandomSource source;
  return source;
}

// An installed source supplies the fractions; otherwise a uniform float in [0, 1) comes from a
// Mersenne Twister seeded once from std::random_device.
double NextFraction() {
  if (Random()) return Random()();
  static std::mt19937 engine{std::random_device{}()};
  return std::uniform_real_distribution<float>(0.0f, 1.0f)(engine);
}

// True when any panel row already holds the identifier; an empty result counts as free.
bool Taken(vx::db::Database& db, std::int32_t candidate) {
  vx::db::Recordset rs =
      db.OpenRecordset("SELECT Count(*) FROM ПРИБОР WHERE ИДЕНТИФИКАТОР=?", {vx::db::Value(candidate)});
  return !rs.Eof() && rs[0].ToLong() != 0;
}

std::function<void(std::int32_t)>& Listener() {
  static std::function<void(std::int32_t)> listener;
  return listener;
}

}  // namespace

void SetPanelMarksListener(std::function<void(std::int32_t panel)> listener) { Listener() = std::move(listener); }

void PanelMarksChanged(std::int32_t panel) {
  if (Listener()) Listener()(panel);
}

void SetIdentifierRandomSource(RandomSource source) { Random() = std::move(source); }

namespace {

std::int32_t& Reminded() {
  static std::int32_t panel = 0;
  return panel;
}

// A set ReminderSetting suppresses the reminder. While the modal window is open, Reminded() holds
// its panel for RemindedPanel, and the guard restores the outer value on return or exception, so
// nested reminders unwind in order.
void ShowReminder(std::int32_t panel) {
  if (core::Shared().ReminderSetting) return;
  const std::int32_t outer = std::exchange(Reminded(), panel);
  struct Done {
    std::int32_t outer;
    ~Done() { Reminded() = outer; }
  } done{outer};
  if (QWidget* reminder = ui::LoadForm(QStringLiteral("FReminding"))) ui::ShowModal(reminder);
}

}  // namespace

void WritePanelChangedMark(std::int32_t panel) { core::WriteChangedMark(core::Shared().LocalBase, panel); }

void WritePanelChangedFlag(std::int32_t panel) { core::WriteChangedFlag(core::Shared().LocalBase, panel); }

// The stamp joins core::ChangedMarksWritten with ЗАПИСЬ and ВРЕМЯ_ИЗМЕНЕНИЯ; a missing row leaves
// exists false, and null cells keep their defaults.
PanelChangeStamp ReadPanelChangeStamp(std::int32_t panel) {
  PanelChangeStamp stamp;
  stamp.panel = panel;
  stamp.marks = core::ChangedMarksWritten(panel);
  vx::db::Recordset rs = core::Shared().LocalBase.OpenRecordset(
      "SELECT ЗАПИСЬ, ВРЕМЯ_ИЗМЕНЕНИЯ FROM ПРИБОР WHERE КОД_ПРИБОРА=?", {vx::db::Value(panel)});
  if (rs.Eof()) return stamp;
  stamp.exists = true;
  if (!rs[0].IsNull()) stamp.flag = rs[0].ToInt64();
  if (!rs[1].IsNull()) stamp.changedAt = rs[1].ToDouble();
  return stamp;
}

// Writes the mark only while PanelChanged is set; the result tells PanelChangedMarkCommitted
// whether to clear and notify.
bool WritePanelChangedMarkIfSet(std::int32_t panel) {
  if (!core::Shared().PanelChanged) return false;
  WritePanelChangedMark(panel);
  return true;
}

bool TakesSettingsFile(std::int32_t panel) {
  return core::Shared().LocalBase.FirstLong(
             std::string("SELECT Count(*) FROM ПРИБОР WHERE КОД_ПРИБОРА=? AND ") + kTakesSettingsFile,
             {vx::db::Value(panel)}) > 0;
}

namespace {

// The panels that take the settings file, hold a key whose owner is one of
// `owners` (a query of employee codes) and are not of the site `notOfSite`.
std::vector<std::int32_t> PanelsNamingOwners(const std::string& owners, std::int32_t value, std::int32_t notOfSite) {
  std::vector<std::int32_t> panels;
  // `owners` is spliced into the SQL text, and the parameters bind in order: notOfSite first, then
  // `value` for a `?` inside `owners`.
  for (vx::db::Recordset rs = core::Shared().LocalBase.OpenRecordset(
           std::string("SELECT КОД_ПРИБОРА FROM ПРИБОР WHERE ") + kTakesSettingsFile +
               " AND Nz(КОД_ОБЪЕКТА,0)<>? AND КОД_ПРИБОРА IN (SELECT КОД_ПРИБОРА FROM КЛЮЧИ WHERE КОД_ПЕРСОНАЛА IN (" +
               owners + ")) ORDER BY КОД_ПРИБОРА",
           {vx::db::Value(notOfSite), vx::db::Value(value)});
       !rs.Eof(); rs.MoveNext())
    panels.push_back(rs[0].ToLong());
  return panels;
}

}  // namespace

std::vector<std::int32_t> PanelsNamingOwner(std::int32_t employee) { return PanelsNamingOwners("?", employee, 0); }

std::vector<std::int32_t> PanelsNamingOwnersOfSite(std::int32_t site) {
  // Owners are the site's employees, and panels of that same site are left out, so only panels of
  // other sites that hold their keys are returned.
  return PanelsNamingOwners("SELECT КОД_ПЕРСОНАЛА FROM ПЕРСОНАЛ WHERE КОД_ОБЪЕКТА=?", site, site);
}

bool WritePanelChangedMarkOfSave(std::int32_t panel) {
  // On save the mark is also written when the panel takes the settings file, even with
  // PanelChanged clear.
  if (!core::Shared().PanelChanged && !TakesSettingsFile(panel)) return false;
  WritePanelChangedMark(panel);
  return true;
}

// Only a written mark clears PanelChanged and notifies; the reminder is offered either way.
void PanelChangedMarkCommitted(std::int32_t panel, bool marked) {
  if (marked) {
    core::Shared().PanelChanged = false;
    PanelMarksChanged(panel);
    RefreshPanelStatus();
  }
  ShowReminder(panel);
}

std::int32_t RemindedPanel() { return Reminded(); }

void MarkPanelChanged(std::int32_t panel) { PanelChangedMarkCommitted(panel, WritePanelChangedMarkIfSet(panel)); }

// A stamp of panel 0 marks nothing. Inside the transaction the fresh stamp must equal the one
// taken before the build, so an edit made since then keeps the panel marked as changed. The flag
// reset and the journal record commit together, and the listener hears only after the commit.
bool MarkPanelWritten(const PanelChangeStamp& sent, bool journal) {
  if (sent.panel == 0) return false;
  vx::db::Database& db = core::Shared().LocalBase;
  {
    vx::db::Transaction transaction(db);
    if (ReadPanelChangeStamp(sent.panel) != sent) return false;
    db.Execute("UPDATE ПРИБОР SET ЗАПИСЬ=0, ВРЕМЯ_ВЫГРУЗКИ=Now WHERE КОД_ПРИБОРА=?", {vx::db::Value(sent.panel)});
    if (journal) AddJournalRecord(JournalOperation::PanelWritten, sent.panel, 2, std::string());
    transaction.Commit();
  }
  PanelMarksChanged(sent.panel);
  return true;
}

void MarkPanelPartlyWritten(std::int32_t panel) {
  WritePanelChangedMark(panel);
  PanelMarksChanged(panel);
}

std::int32_t GeneratePanelIdentifier(std::int32_t panel) {
  vx::db::Database& db = core::Shared().LocalBase;
  std::int32_t found = 0;
  std::unordered_set<std::int32_t> tried;
  for (int draw = 0; draw < kIdentifierDraws && found == 0; ++draw) {
    const double r = NextFraction();
    // Maps r in [0, 1) to 1 through 2000000 by rounding r*1999999+1: r 0.5 gives 1000000.5, and
    // nearbyint rounds that half to even, giving 1000000.
    const auto candidate = static_cast<std::int32_t>(std::nearbyint(static_cast<float>(r) * 1999999.0 + 1));
    // Candidates above kMaxPanelIdentifier are skipped, and a repeated draw costs no query.
    if (candidate < 1 || candidate > kMaxPanelIdentifier || !tried.insert(candidate).second) continue;
    if (!Taken(db, candidate)) found = candidate;
  }
  if (found == 0) {
    // Draws keep meeting taken identifiers: the smallest free one.
    vx::db::Recordset rs = db.OpenRecordset(
        "SELECT Min(ИДЕНТИФИКАТОР+1) FROM ПРИБОР WHERE ИДЕНТИФИКАТОР>=0 AND ИДЕНТИФИКАТОР<? AND ИДЕНТИФИКАТОР+1 NOT IN "
        "(SELECT ИДЕНТИФИКАТОР FROM ПРИБОР WHERE ИДЕНТИФИКАТОР Is Not Null)",
        {vx::db::Value(kMaxPanelIdentifier)});
    if (!rs.Eof() && !rs[0].IsNull()) found = rs[0].ToLong();
    // Identifier 1 is tried only when the query finds nothing, for example when no identifier lies
    // in range.
    if (found == 0 && !Taken(db, 1)) found = 1;
    // A result outside 1 to kMaxPanelIdentifier, or one already taken, raises an overflow error
    // before the panel row is updated.
    if (found < 1 || found > kMaxPanelIdentifier || Taken(db, found))
      vx::db::Raise(vx::db::err::Overflow, "no free panel identifier");
  }
  db.Execute("UPDATE ПРИБОР SET  ИДЕНТИФИКАТОР=? WHERE КОД_ПРИБОРА=?", {vx::db::Value(found), vx::db::Value(panel)});
  return found;
}

}  // namespace vx::library
