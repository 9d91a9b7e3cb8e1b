#pragma once
// The marks of a panel that say whether it must be programmed again: the
// changed mark after an edit that goes into its image (ЗАПИСЬ 1 with
// ВРЕМЯ_ИЗМЕНЕНИЯ), the written mark after its image was transferred
// (ЗАПИСЬ 0 with ВРЕМЯ_ВЫГРУЗКИ), and the identifier by which a panel
// answers an identification request.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vx::library {

// When PanelChanged is set, marks the panel changed and clears the flag;
// then, unless ReminderSetting is set, shows the window "FReminding"
// modally (the shell makes it loadable by name). A failing statement
// reaches the caller with PanelChanged still set. An operation that writes
// anything else uses the two halves below instead, so that its mark is in
// its transaction.
void MarkPanelChanged(std::int32_t panel);

// The changed mark as one write of the operation that changed the panel:
// ЗАПИСЬ 1 with ВРЕМЯ_ИЗМЕНЕНИЯ now, on LocalBase inside the caller's
// transaction, so that the change and its mark are saved together or not
// at all. It neither reads nor clears PanelChanged, tells nobody and shows
// nothing; once the transaction is committed the caller calls
// PanelChangedMarkCommitted.
void WritePanelChangedMark(std::int32_t panel);
// The same write for an operation whose mark follows PanelChanged (a card
// whose edits set it, a save that sets it for what it changed): written only
// when PanelChanged is set, and true when it was. PanelChanged is left as it
// is until the commit.
bool WritePanelChangedMarkIfSet(std::int32_t panel);
// Whether the panel is offered the settings file (panel type 10 from
// version 3, and type 22; kTakesSettingsFile is the condition on ПРИБОР):
// besides its image the file carries the names and texts of the panel's
// parts (the panel's and its blocks' descriptions, partition and line
// names, devices, scenarios, key owners), so every save of such a panel's
// configuration changes what it receives. False for a panel without a row.
bool TakesSettingsFile(std::int32_t panel);
inline constexpr char kTakesSettingsFile[] = "((КОД_ТП=10 AND ВЕРСИЯ>=3) OR КОД_ТП=22)";
// The panels that take the settings file and hold keys of the employee:
// the file names each key by its owner, so the employee's name and the
// employee's delete change what they receive. In code order.
std::vector<std::int32_t> PanelsNamingOwner(std::int32_t employee);
// The same for the employees of a site, whose delete takes them with it:
// the panels of other sites that take the settings file and hold keys of
// the site's employees. In code order.
std::vector<std::int32_t> PanelsNamingOwnersOfSite(std::int32_t site);
// The changed mark of a card's save: written when PanelChanged is set (as
// WritePanelChangedMarkIfSet) or when the panel takes the settings file.
// True when written.
bool WritePanelChangedMarkOfSave(std::int32_t panel);
// What follows a changed mark written by WritePanelChangedMark once its
// transaction is committed, as MarkPanelChanged does after its own write:
// PanelChanged is cleared, the listener told, an open panel card's status
// refreshed (library::RefreshPanelStatus: the card shows the panel as
// changed while the reminder is open), and unless ReminderSetting is set
// the reminder "FReminding" shown modally. With `marked` false (the
// operation wrote no mark) only the reminder, as MarkPanelChanged without
// PanelChanged.
void PanelChangedMarkCommitted(std::int32_t panel, bool marked = true);
// The panel the reminder on screen tells of (the one whose mark it follows),
// while it is shown; 0 otherwise.
std::int32_t RemindedPanel();

// The changed mark as the panel card's save writes it beside its parameters:
// ЗАПИСЬ 1 alone, in the caller's transaction (no time, no flag read,
// nobody told).
void WritePanelChangedFlag(std::int32_t panel);

// What a panel's configuration was when an image of it was built, to be
// compared once the image has been delivered: the panel's changed mark as
// stored (ЗАПИСЬ, ВРЕМЯ_ИЗМЕНЕНИЯ), and how many changed marks this program
// has written for it since it started. Every change of what a panel
// receives writes its changed mark, so a change made after the build moves
// the stamp: the flag or the time when they move, the count when they do
// not (a mark written again within the same second).
struct PanelChangeStamp {
  std::int32_t panel = 0;  // 0: no panel (nothing was built)
  bool exists = false;     // the panel's row was there
  std::optional<std::int64_t> flag;
  std::optional<double> changedAt;
  std::uint64_t marks = 0;
  bool operator==(const PanelChangeStamp&) const = default;
};
// The panel's stamp now. Raises the database's error.
PanelChangeStamp ReadPanelChangeStamp(std::int32_t panel);

// Marks the panel written with what a transfer delivered: in one transaction
// the stamp read when its image was built is compared with the panel's
// stamp now and, when they are equal, ЗАПИСЬ 0 with ВРЕМЯ_ВЫГРУЗКИ now and,
// unless `journal` is false, the journal row of operation 10 for the panel
// are written; the listener is told once it is committed. False, with
// nothing written, when the panel has changed since (it stays marked
// changed: what it received is not what it has now) or the stamp names no
// panel. A failing write raises the database's error and leaves nothing of
// the mark.
bool MarkPanelWritten(const PanelChangeStamp& sent, bool journal = true);

// What a transfer tells when the panel changed while it was delivered: the
// panel keeps its changed mark and must be programmed again.
inline constexpr char kChangedSinceBuiltText[] =
    "Конфигурация прибора изменена во время передачи данных: прибор необходимо запрограммировать повторно.";

// Marks the panel changed after a transfer of its image that failed once it
// had begun (a programming run over the COM port, a programmer file written
// in part): what the panel or the file now holds may be part of an image,
// so the panel must be programmed again. Unlike MarkPanelChanged it does not
// wait for PanelChanged and shows no reminder (the failure has been told).
// The written time and the journal are left alone. Tells the listener.
void MarkPanelPartlyWritten(std::int32_t panel);

// Who is told that a panel's changed or written mark was set (the program
// refreshes the panel's node, whose colour shows the marks). MarkPanelChanged
// and MarkPanelWritten tell it; code that sets a mark itself calls
// PanelMarksChanged. An empty function removes it.
void SetPanelMarksListener(std::function<void(std::int32_t panel)> listener);
void PanelMarksChanged(std::int32_t panel);

// Gives the panel a new identifier from 1 to 2000000 that no panel has and
// returns it. Candidates are drawn at random; a candidate is never drawn
// twice, and after kIdentifierDraws taken candidates the free identifiers
// are looked up in order, so the search ends. When all 2000000 are taken it
// raises (error 6, "no free panel identifier") and changes nothing.
std::int32_t GeneratePanelIdentifier(std::int32_t panel);
inline constexpr int kIdentifierDraws = 64;
inline constexpr std::int32_t kMaxPanelIdentifier = 2000000;

// The source of random fractions in [0, 1) (tests replace it).
using RandomSource = std::function<double()>;
void SetIdentifierRandomSource(RandomSource source);

}  // namespace vx::library
