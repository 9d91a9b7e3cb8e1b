// A copy of an open database: the connection stays open (and keeps its hold
// on the file), and the copy holds every committed change, those still in
// the write-ahead log included. A connection that holds its file
// exclusively moves the log into the file and copies the file's bytes (no
// one else can write meanwhile), if asked in another thread while the caller
// goes on; otherwise SQLite's backup interface copies it page by page.
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/app/save_file.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/engine_check.h"
#include "platform/db/engine_file.h"
#include "platform/db/file_copy.h"

namespace vx::db {

namespace {

// Marks a copy as a file in rollback-journal mode (bytes 18 and 19 of the
// header: 1 rollback, 2 log), as a file of its own needs no log beside it.
void MarkRollbackJournal(char* header) {
  if (header[18] == 2 || header[19] == 2) header[18] = header[19] = 1;
}

bool MarkRollbackJournal(const std::string& file) {
  std::fstream header(file, std::ios::in | std::ios::out | std::ios::binary);
  char bytes[20] = {};
  if (!header.read(bytes, sizeof bytes)) return false;
  MarkRollbackJournal(bytes);
  if (!header.seekp(18) || !header.write(bytes + 18, 2)) return false;
  header.close();
  return !header.fail();
}

// Moves the whole log of an exclusively held connection into its file and
// empties it (each try counted in logsEmptied); false when that cannot be
// done now (a reader of this process still uses the log).
bool Checkpointed(Connection& c) {
  ++c.logsEmptied;
  int logFrames = -1, copiedFrames = -1;
  return sqlite3_wal_checkpoint_v2(c.db, "main", SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &copiedFrames) == SQLITE_OK &&
         logFrames == 0;
}

constexpr int kNotRead = -1;
constexpr int kDropped = -2;
constexpr int kDamaged = -3;

}  // namespace

// What another thread may ask of a copy while it is checked: stop the
// check (the copy then does not take its place).
struct CopyControl {
  CheckStop stop;
};

namespace {

// SQLite's own check of a copy written whole: 0 when it passes, kDamaged
// when it finds the file damaged, kDropped when `stop` was set meanwhile,
// EIO when it could not be run.
int CheckCopy(const std::string& file, CheckStop* stop = nullptr) {
  switch (CheckDatabaseFile(file, stop)) {
    case CheckVerdict::Passes: return 0;
    case CheckVerdict::Damaged: return kDamaged;
    case CheckVerdict::Stopped: return kDropped;
    case CheckVerdict::Failed: break;
  }
  return EIO;
}

// Copies the bytes of a file whose log is all in it to `destination`, its
// header marked for a file without a log, through a temporary file that is
// checked on the disk and then renamed over it (app::SaveFile). `read`, when
// given, is told whether all the bytes reached the temporary file, before it
// is flushed; `place`, when given, is then asked whether the copy takes its
// place. 0 when the copy is in place; the errno of the flush, close or
// rename that failed; kNotRead when the bytes could not be copied, kDropped
// when it was not to take its place, kDamaged when it was to be `checked`
// and failed the check (EIO when the check could not run), kDropped when
// its check was stopped by `control`. No temporary file is left when it is
// not in place.
int CopyFileBytes(const std::string& source, const std::string& destination, const std::function<void(bool)>& read = {},
                  const std::function<bool()>& place = {}, bool checked = false, CopyControl* control = nullptr) {
  app::SaveFile out(destination);
  bool first = true;
  // The file is read through the engine's file layer: a descriptor of our
  // own, closed, would drop the connection's locks (engine_file.h).
  const bool copied = out.Open() && ReadDatabaseFile(source, [&out, &first](const char* bytes, std::size_t size) {
                        if (std::exchange(first, false) && size >= 20) {
                          char header[20];
                          std::memcpy(header, bytes, sizeof header);
                          MarkRollbackJournal(header);
                          if (!out.Write(std::string_view(header, sizeof header))) return false;
                          bytes += sizeof header;
                          size -= sizeof header;
                        }
                        return out.Write(std::string_view(bytes, size));
                      });
  if (!copied) out.Cancel();
  if (read) read(copied);
  if (!copied) return kNotRead;
  if (place && !place()) {
    out.Cancel();
    return kDropped;
  }
  if (checked) {
    const int verdict = CheckCopy(out.TempName(), control ? &control->stop : nullptr);
    if (verdict != 0) {
      out.Cancel();
      return verdict;
    }
  }
  return out.Commit() ? 0 : out.Error();
}

// The file that a rename replaces is freed by the rename itself: its pages
// dropped from the cache and its blocks given back, several milliseconds
// for the copy of a large file. Held open across the rename, it is freed
// when this lets it go instead.
class ReplacedFile {
 public:
  explicit ReplacedFile(const std::string& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)) {}
  ~ReplacedFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  ReplacedFile(const ReplacedFile&) = delete;
  ReplacedFile& operator=(const ReplacedFile&) = delete;

 private:
  int fd_;
};

bool CanCopyFileBytes(const Database& db) { return db.Exclusive() && !db.ReadOnly() && !db.InTransaction(); }

}  // namespace

void Database::CopyTo(const std::string& destination, bool checked) const {
  Connection& c = Conn();
  // What lies at the copy's name is replaced only when it is a plain file
  // of one name: anything else is refused before anything is written.
  if (const int refusal = app::NameRefusal(destination)) RaiseWriteFailure(refusal, destination);
  namespace fs = std::filesystem;
  if (CanCopyFileBytes(*this) && Checkpointed(c)) {
    const int copied = CopyFileBytes(Name(), destination, {}, {}, checked);
    if (copied == 0) return;
    if (copied == kDamaged) Raise(err::Damaged, Name());
  }
  app::TempFile held;
  CreateEngineCopyFile(held, destination);
  const std::string& part = held.Path();
  sqlite3* out = nullptr;
  int rc = sqlite3_open_v2(part.c_str(), &out, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  auto fail = [&](int code, const std::string& message) {
    const int cause = out ? sqlite3_system_errno(out) : 0;
    if (out) sqlite3_close(out);
    RemoveEngineCopyFile(held);
    RaiseDiskFailure(code, cause);
    RaiseSqlite(code, message, destination);
  };
  if (rc != SQLITE_OK) fail(rc, out ? sqlite3_errmsg(out) : sqlite3_errstr(rc));
  // The .part file needs no journal and no flush per page: it only becomes
  // the copy by the rename once it is whole.
  sqlite3_exec(out, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
  sqlite3_backup* backup = sqlite3_backup_init(out, "main", c.db, "main");
  if (!backup) fail(sqlite3_extended_errcode(out), sqlite3_errmsg(out));
  rc = sqlite3_backup_step(backup, -1);
  sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) fail(rc, sqlite3_errstr(rc));
  rc = sqlite3_close(out);
  out = nullptr;
  if (rc != SQLITE_OK) fail(rc, sqlite3_errstr(rc));
  if (!MarkRollbackJournal(part)) fail(SQLITE_IOERR, "header");
  if (checked) {
    if (const int verdict = CheckCopy(part); verdict != 0) {
      RemoveEngineCopyFile(held);
      if (verdict == kDamaged) Raise(err::Damaged, Name());
      RaiseWriteFailure(verdict);
    }
  }
  // Flushed to the disk before it takes the copy's name.
  int error = 0;
  if (!app::ReplaceWithWrittenFile(part, destination, &error)) RaiseWriteFailure(error, destination);
  held.Release();
}

Database::PendingCopy Database::BeginCopyTo(const std::string& destination, bool held) const {
  return BeginCopyTo(destination, CopyOptions{.held = held, .checked = false, .settled = {}});
}

Database::PendingCopy Database::BeginCopyTo(const std::string& destination, const CopyOptions& options) const {
  Connection& c = Conn();
  const bool held = options.held, checked = options.checked;
  if (!CanCopyFileBytes(*this) || !Checkpointed(c)) {
    if (held) return PendingCopy();
    CopyTo(destination, checked);
    return PendingCopy();
  }
  try {
    std::promise<bool> read;
    std::promise<int> placed;
    std::promise<bool> decision;
    std::future<bool> bytesRead = read.get_future();
    std::future<int> inPlace = placed.get_future();
    std::shared_future<bool> decided = held ? decision.get_future().share() : std::shared_future<bool>();
    auto control = std::make_shared<CopyControl>();
    std::thread worker([read = std::move(read), placed = std::move(placed), decided, source = Name(), destination,
                        checked, settled = options.settled, control]() mutable {
      // The copy is reported whole before the copy it replaced is freed.
      const ReplacedFile replaced(destination);
      bool told = false;
      int result = kNotRead;
      try {
        result = CopyFileBytes(
            source, destination,
            [&](bool whole) {
              told = true;
              read.set_value(whole);
            },
            decided.valid() ? std::function<bool()>([&decided] { return decided.get(); }) : std::function<bool()>(),
            checked, control.get());
      } catch (...) {  // a copy that threw is made again by Finish
      }
      if (!told) read.set_value(false);
      placed.set_value(result);
      if (settled) settled();
    });
    PendingCopy copy(*this, destination, std::move(bytesRead), std::move(inPlace), checked);
    copy.worker_ = std::move(worker);
    copy.control_ = std::move(control);
    if (held) {
      copy.decision_ = std::move(decision);
      copy.undecided_ = true;
      copy.mark_ = ChangeMark();
      copy.logsEmptied_ = c.logsEmptied;
    }
    return copy;
  } catch (const std::system_error&) {  // no thread to be had: the copy is made here
    if (held) return PendingCopy();
    CopyTo(destination, checked);
    return PendingCopy();
  }
}

Database::PendingCopy::PendingCopy(PendingCopy&& other) noexcept
    : database_(std::move(other.database_)),
      destination_(std::move(other.destination_)),
      read_(std::move(other.read_)),
      placed_(std::move(other.placed_)),
      checked_(other.checked_),
      control_(std::move(other.control_)),
      decision_(std::move(other.decision_)),
      undecided_(std::exchange(other.undecided_, false)),
      mark_(other.mark_),
      logsEmptied_(other.logsEmptied_),
      worker_(std::move(other.worker_)) {}

Database::PendingCopy& Database::PendingCopy::operator=(PendingCopy&& other) noexcept {
  if (this != &other) {
    Decide(false);
    Wait();
    database_ = std::move(other.database_);
    destination_ = std::move(other.destination_);
    read_ = std::move(other.read_);
    placed_ = std::move(other.placed_);
    checked_ = other.checked_;
    control_ = std::move(other.control_);
    decision_ = std::move(other.decision_);
    undecided_ = std::exchange(other.undecided_, false);
    mark_ = other.mark_;
    logsEmptied_ = other.logsEmptied_;
    worker_ = std::move(other.worker_);
  }
  return *this;
}

Database::PendingCopy::~PendingCopy() {
  Decide(false);
  Wait();
}

void Database::PendingCopy::Decide(bool place) noexcept {
  if (!undecided_) return;
  undecided_ = false;
  decision_.set_value(place);
}

void Database::PendingCopy::Wait() const noexcept {
  if (placed_.valid()) placed_.wait();
  if (worker_.joinable()) worker_.join();
}

void Database::PendingCopy::CopyAgain() {
  Wait();  // the other thread has removed its temporary file
  placed_ = {};
  read_ = {};
  database_.CopyTo(destination_, checked_);
}

void Database::PendingCopy::Finish() {
  Decide(true);
  if (!placed_.valid()) return;
  Wait();
  if (read_.valid()) {
    // The file is still held as it was when the copy began: a copy that
    // failed at any step is made again; a copy of a damaged file would be
    // damaged again.
    const int placed = placed_.get();
    read_ = {};
    if (placed == kDamaged) Raise(err::Damaged, database_.Name());
    if (placed != 0) CopyAgain();
    return;
  }
  // The file may have changed since its bytes were copied.
  const int placed = placed_.get();
  if (placed == kDamaged) Raise(err::Damaged);
  if (placed != 0) RaiseWriteFailure(placed > 0 ? placed : 0, destination_);
}

void Database::PendingCopy::FinishReading() {
  Decide(true);
  if (!read_.valid()) return;
  if (read_.get()) {
    database_ = Database();  // the rest needs no connection
    return;
  }
  CopyAgain();
}

void Database::PendingCopy::Place() { Decide(true); }

void Database::PendingCopy::Drop() {
  Decide(false);
  Wait();
  read_ = {};
  placed_ = {};
  database_ = Database();
}

void Database::PendingCopy::Abandon() {
  if (control_) control_->stop.Stop();
  Drop();
}

bool Database::PendingCopy::Settled() const {
  return !placed_.valid() || placed_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

bool Database::PendingCopy::FileUnchanged(const Database& db) const {
  if (!Pending() || !read_.valid() || !db.IsOpen() || db.Shared() != database_.Shared() || !db.Exclusive() ||
      db.InTransaction())
    return false;
  // Emptied when the copy began, the log takes every write of any
  // connection from then on; only moving it into the file again (as a copy
  // does) empties it, and that is counted.
  std::error_code ec;
  const auto log = std::filesystem::file_size(db.Name() + "-wal", ec);
  return !ec && log == 0 && db.Conn().logsEmptied == logsEmptied_ && db.ChangeMark() == mark_;
}

}  // namespace vx::db
