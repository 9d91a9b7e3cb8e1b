#pragma once
// The start-up's copy of the data file into DL/Reserv, from the moment its
// bytes are taken until it is the kept copy or has been dropped, has one
// owner (startup_copies.cpp), whose state says where it stands; the public
// calls of backup.h (BeginStartupCopyAhead … EndStartupCopy) drive it. The
// roll-back takes the copy from it as a KeptCopy.
#include <string>

#include "core/backup.h"
#include "platform/db/database.h"

namespace vx::core {

struct SharedState;

// The copy the roll-back puts back, handed over by the owner of the
// start-up's copies: the bytes of DL/Reserv/Integrity.qdx, each time only
// once they have passed SQLite's check. While this start's copy is still
// being checked, the object holds it (move-only: one holder at a time);
// Settle waits for the verdict (seconds beside a large file: run it off the
// window's thread), after which DL/Reserv holds either this start's copy
// or, when it failed the check or could not be written, the copy before.
class KeptCopy {
 public:
  enum class Origin {
    ThisStart,  // the data file as this start found it
    Earlier,    // this start's copy failed (Damaged() says whether its check did): an earlier start's
    Kept,       // no copy was taken at this start: the copy of the last start that got to it
  };

  // `told`: the user was told the data file was damaged and the copy
  // before kept (TellDamagedDataFile).
  KeptCopy(std::string path, Origin origin, bool damaged = false, bool told = false);
  explicit KeptCopy(std::string path, vx::db::Database::PendingCopy checking);
  KeptCopy(KeptCopy&&) noexcept = default;
  KeptCopy& operator=(KeptCopy&&) noexcept = default;
  KeptCopy(const KeptCopy&) = delete;
  KeptCopy& operator=(const KeptCopy&) = delete;

  // Whether this start's copy is still in its thread (checked, flushed,
  // renamed): Settle waits for it.
  bool Checking() const { return checking_.Pending(); }
  void Settle();
  // Whether Settle has just seen this start's copy pass its check and take
  // its place: the bytes at Path() are those checked.
  bool CheckedJustNow() const { return checkedJustNow_; }

  const std::string& Path() const { return path_; }
  Origin From() const { return origin_; }
  bool Damaged() const { return damaged_; }
  bool Told() const { return told_; }

 private:
  std::string path_;
  Origin origin_;
  bool damaged_ = false;
  bool told_ = false;
  bool checkedJustNow_ = false;
  vx::db::Database::PendingCopy checking_;
};

// Takes the start-up's copy from its owner for the roll-back, before the
// connections are closed: a copy taken ahead is dropped, one whose bytes
// are being read gets them first (the data file is still held), one being
// checked is handed over as it is, and the owner keeps nothing of it.
KeptCopy HandOverStartupCopy(SharedState& state);

// Collects the verdict of this start's copy when its thread is done, and
// drops a copy taken ahead (before the connections are closed).
void CollectSettledStartupCopy();

// Whether two folders are one, compared as canonical paths.
bool SameFolder(const std::string& a, const std::string& b);

// A whole copy of the open data file into `folder` as Integrity.qdx, with
// `options` (CopyOptions::held is not taken), after which the data
// connection holds the file shared; used by a silent backup.
BackupResult CopyOpenDataFile(SharedState& state, const std::string& folder,
                              const vx::db::Database::CopyOptions& options = {});
// Whether a silent copy into `folder` is taken from the open data
// connection: both files are open and the folder is not the data folder.
bool CopiesFromOpenConnection(SharedState& state, const std::string& folder);

// The failure of a copy as its outcome, with the disk's reason or the
// folder that stands in the copy's place.
void CopyFailed(BackupResult& result, const vx::db::DbError& e);

}  // namespace vx::core
