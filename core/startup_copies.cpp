// The start-up's copy of the data file into DL/Reserv and its one owner
// (see startup_copies.h and backup.h).
#include "core/startup_copies.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/connect_failures.h"
#include "core/shared_state.h"
#include "platform/db/error.h"

namespace vx::core {

namespace fs = std::filesystem;

namespace {

// The canonical form of a folder's path, as far as it exists.
fs::path Canonical(const std::string& folder) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(folder, ec), ec);
  if (ec) p = fs::path(folder).lexically_normal();
  // "DL/" and "DL" name the same folder.
  if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) p = p.parent_path();
  return p;
}

std::string StartupCopyFolder(const SharedState& state) { return state.DataFolder + "/Reserv"; }
std::string StartupCopyPath(const SharedState& state) {
  return (fs::path(StartupCopyFolder(state)) / "Integrity.qdx").string();
}

// Where this start's copy stands.
enum class StartupCopyState {
  None,        // no copy of this start: DL/Reserv keeps the copy it had
  TakenAhead,  // its bytes copied ahead, while the links are made; the copy step takes or drops it
  Reading,     // the copy step began: its bytes are read while the data file is held exclusively
  Checking,    // its bytes taken: checked, flushed and renamed over the kept copy in its thread
  Placed,      // this start's copy is the kept copy
  Failed,      // it did not take the kept copy's place (damaged, not written): the copy before stays
};

// The owner of this start's copy: one copy at a time (the copy ahead
// becomes the copy step's), and its state.
class StartupCopies {
 public:
  void TakeAhead(SharedState& state) {
    Settle();
    const std::string folder = StartupCopyFolder(state);
    if (!CopiesFromOpenConnection(state, folder)) return;
    std::error_code ec;
    fs::create_directory(folder, ec);
    try {
      copy_ = state.IntegrityBase.BeginCopyTo(StartupCopyPath(state), CheckedOptions(true));
    } catch (const vx::db::DbError&) {  // none taken ahead: the copy step makes it
      return;
    }
    if (copy_.Pending()) state_ = StartupCopyState::TakenAhead;
  }

  void DropAhead() {
    if (state_ != StartupCopyState::TakenAhead) return;
    copy_.Drop();
    state_ = StartupCopyState::None;
  }

  // The copy step's first half.
  void Begin(SharedState& state) {
    damaged_ = false;
    step_ = {};
    const std::string folder = StartupCopyFolder(state);
    if (!CopiesFromOpenConnection(state, folder)) {
      DropAhead();
      step_.result = Backup(state, true, folder);
      damaged_ = step_.result.outcome == BackupOutcome::Damaged;
      state_ = step_.result.Copied() ? StartupCopyState::Placed : StartupCopyState::Failed;
      return;
    }
    step_.fromOpenConnection = true;
    step_.result.target = StartupCopyPath(state);
    if (state_ == StartupCopyState::TakenAhead && copy_.FileUnchanged(state.IntegrityBase)) {
      // Taken ahead, the copy holds the data file as it is now.
      copy_.Place();
      step_.result.outcome = BackupOutcome::Copied;
      state_ = StartupCopyState::Reading;
      return;
    }
    DropAhead();
    Settle();  // the same temporary file
    std::error_code ec;
    fs::create_directory(folder, ec);
    try {
      copy_ = state.IntegrityBase.BeginCopyTo(step_.result.target, CheckedOptions(false));
      step_.result.outcome = BackupOutcome::Copied;
      // A copy that cannot be taken from the open connection is made whole here.
      state_ = copy_.Pending() ? StartupCopyState::Reading : StartupCopyState::Placed;
    } catch (const vx::db::DbError& e) {
      CopyFailed(step_.result, e);
      state_ = StartupCopyState::Failed;
    }
  }

  // The copy step's second half: waits for the bytes, lets the data file be
  // shared; the rest goes on in the copy's thread.
  bool FinishReading(SharedState& state) {
    if (state_ == StartupCopyState::Reading) {
      try {
        copy_.FinishReading();
        state_ = copy_.Pending() ? StartupCopyState::Checking : StartupCopyState::Placed;
      } catch (const vx::db::DbError& e) {
        CopyFailed(step_.result, e);
        state_ = StartupCopyState::Failed;
      }
    }
    // The start-up holds the data file exclusively until here.
    if (step_.fromOpenConnection && state.IntegrityBase.IsOpen()) state.IntegrityBase.Share();
    const BackupResult result = std::exchange(step_, {}).result;
    // A copy whose thread is done already had its call back consumed by the
    // events let through while the tree was built: it is collected from the
    // event loop now.
    if (state_ == StartupCopyState::Checking && copy_.Settled()) CollectLater();
    if (result.outcome == BackupOutcome::Damaged) {
      damaged_ = true;
      if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [this] { TellDamageOnce(); }, Qt::QueuedConnection);
    }
    return result.Copied();
  }

  // The copy of the data file whole, at once (a start without its halves).
  bool CopyNow(SharedState& state) {
    const std::string folder = StartupCopyFolder(state);
    DropAhead();
    Settle();
    damaged_ = false;
    const bool open = CopiesFromOpenConnection(state, folder);
    const BackupResult result = open ? CopyOpenDataFile(state, folder, {.held = false, .checked = true, .settled = {}})
                                     : Backup(state, true, folder);
    state_ = result.Copied() ? StartupCopyState::Placed : StartupCopyState::Failed;
    if (open && result.outcome == BackupOutcome::Damaged) {
      damaged_ = true;
      TellDamageOnce();
    }
    return result.Copied();
  }

  // Collects the verdict of the copy in its thread once the thread is done
  // (`wait`: waits for it); tells a damaged data file once. False when the
  // copy collected now did not take its place.
  bool Collect(bool wait) {
    if (state_ != StartupCopyState::Checking) return true;
    if (!wait && !copy_.Settled()) return true;
    try {
      copy_.Finish();
      state_ = StartupCopyState::Placed;
      return true;
    } catch (const vx::db::DbError& e) {
      state_ = StartupCopyState::Failed;
      if (e.Number() == vx::db::err::Damaged) {
        damaged_ = true;
        TellDamageOnce();
      }
      return false;
    }
  }

  bool Settle() {
    DropAhead();
    return Collect(true);
  }

  // At the program's end a check still running is let go.
  void End() {
    DropAhead();
    if (state_ != StartupCopyState::Checking) return;
    if (copy_.Settled()) {
      Collect(true);
      return;
    }
    copy_.Abandon();
    state_ = StartupCopyState::Failed;
  }

  KeptCopy HandOver(SharedState& state) {
    DropAhead();
    if (state_ == StartupCopyState::Reading) FinishReading(state);
    const std::string kept = StartupCopyPath(state);
    const StartupCopyState was = std::exchange(state_, StartupCopyState::None);
    switch (was) {
      case StartupCopyState::Checking: return KeptCopy(kept, std::move(copy_));
      case StartupCopyState::Placed: return KeptCopy(kept, KeptCopy::Origin::ThisStart);
      case StartupCopyState::Failed: return KeptCopy(kept, KeptCopy::Origin::Earlier, damaged_, DamageTold());
      default: return KeptCopy(kept, KeptCopy::Origin::Kept);
    }
  }

 private:
  // The start-up's copies are checked before they take their place; the
  // copy's thread calls back once it is done, and the verdict is collected
  // from the event loop.
  vx::db::Database::CopyOptions CheckedOptions(bool held) {
    return {.held = held, .checked = true, .settled = [this] { CollectLater(); }};
  }
  void CollectLater() {
    if (QCoreApplication* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(
          app, [this] { Collect(false); }, Qt::QueuedConnection);
  }

  // Tells a damaged data file: the wait for the copy, the event loop and
  // the copy step may each find the damage, and the connection or the tree
  // may have found it before; the box comes once (connect_failures owns
  // whether it came).
  void TellDamageOnce() { TellDamagedDataFile(Shared()); }

  // The copy step between its two halves.
  struct CopyStep {
    BackupResult result;
    bool fromOpenConnection = false;
  };

  StartupCopyState state_ = StartupCopyState::None;
  vx::db::Database::PendingCopy copy_;
  CopyStep step_;
  bool damaged_ = false;  // this start's copy failed its check
};

// The one owner; it lives as long as the program.
StartupCopies g_copies;

}  // namespace

bool SameFolder(const std::string& a, const std::string& b) { return Canonical(a) == Canonical(b); }

void CopyFailed(BackupResult& result, const vx::db::DbError& e) {
  result.outcome = e.Number() == vx::db::err::Damaged ? BackupOutcome::Damaged : BackupOutcome::CopyFailed;
  result.reason = vx::db::DiskFailureReason(e);
  // A data file refused for its name (a link, a second name) says so.
  if (result.reason.empty()) result.reason = vx::db::NameRefusalReason(e);
}

bool CopiesFromOpenConnection(SharedState& state, const std::string& folder) {
  return !state.IntegrityPath.empty() && !state.LocalBasePath.empty() && state.IntegrityBase.IsOpen() &&
         state.LocalBase.IsOpen() && !SameFolder(folder, state.DataFolder);
}

BackupResult CopyOpenDataFile(SharedState& state, const std::string& folder,
                              const vx::db::Database::CopyOptions& options) {
  SettleStartupCopy();  // the same temporary file when the folder is DL/Reserv
  BackupResult result;
  const fs::path target = fs::path(folder) / "Integrity.qdx";
  result.target = target.string();
  std::error_code ec;
  fs::create_directory(folder, ec);
  try {
    vx::db::Database::CopyOptions whole = options;
    whole.held = false;
    vx::db::Database::PendingCopy copy = state.IntegrityBase.BeginCopyTo(target.string(), whole);
    copy.Finish();
    result.outcome = BackupOutcome::Copied;
  } catch (const vx::db::DbError& e) {
    CopyFailed(result, e);
  }
  // The start-up holds the data file exclusively until here.
  state.IntegrityBase.Share();
  return result;
}

KeptCopy HandOverStartupCopy(SharedState& state) { return g_copies.HandOver(state); }

void CollectSettledStartupCopy() {
  g_copies.DropAhead();
  g_copies.Collect(false);
}

bool SilentStartupBackup() { return g_copies.CopyNow(Shared()); }

void BeginStartupCopyAhead() { g_copies.TakeAhead(Shared()); }

void DropStartupCopyAhead() { g_copies.DropAhead(); }

void BeginSilentStartupBackup() { g_copies.Begin(Shared()); }

bool FinishSilentStartupBackup() { return g_copies.FinishReading(Shared()); }

bool SettleStartupCopy() { return g_copies.Settle(); }

void EndStartupCopy() { g_copies.End(); }

// ------------------------------------------------------------- kept copy

KeptCopy::KeptCopy(std::string path, Origin origin, bool damaged, bool told)
    : path_(std::move(path)), origin_(origin), damaged_(damaged), told_(told) {}

KeptCopy::KeptCopy(std::string path, vx::db::Database::PendingCopy checking)
    : path_(std::move(path)), origin_(Origin::ThisStart), checking_(std::move(checking)) {}

void KeptCopy::Settle() {
  if (!checking_.Pending()) return;
  try {
    checking_.Finish();
    origin_ = Origin::ThisStart;
    checkedJustNow_ = true;
  } catch (const vx::db::DbError& e) {
    // Not in place: DL/Reserv keeps the copy before.
    origin_ = Origin::Earlier;
    damaged_ = e.Number() == vx::db::err::Damaged;
  }
}

}  // namespace vx::core
