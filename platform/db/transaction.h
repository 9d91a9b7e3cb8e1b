#pragma once
// Transactions on a connection, one way for every layer: a transaction that
// writes (Transaction) and one around a run of reads (ReadTransaction).
#include <type_traits>

#include "platform/db/database.h"

namespace vx::db {

// One transaction that writes: begun when made, committed by Commit(),
// rolled back when it goes out of scope without one (an error thrown
// part-way, or a step that decided to save nothing). Nests as the
// connection's savepoints do.
class Transaction {
 public:
  explicit Transaction(Database& db) : db_(db) { db_.BeginTrans(); }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction() {
    if (open_) {
      try {
        db_.Rollback();
      } catch (...) {
        // The connection is gone; nothing is left to undo.
      }
    }
  }
  void Commit() {
    db_.CommitTrans();
    open_ = false;
  }

 private:
  Database& db_;
  bool open_ = true;
};

// Runs `work` in one Transaction: committed when it returns, rolled back
// and the error passed on when it throws. Gives what `work` gives.
template <class Work>
auto InTransaction(Database& db, Work&& work) {
  Transaction t(db);
  if constexpr (std::is_void_v<decltype(work())>) {
    work();
    t.Commit();
  } else {
    auto result = work();
    t.Commit();
    return result;
  }
}

// A transaction around a run of reads: one lock and one snapshot for all
// of them instead of one per statement. Nothing is written under it, so it
// ends the same however the run ends. Inside a transaction that is already
// open it adds nothing: the reads already share that one.
class ReadTransaction {
 public:
  explicit ReadTransaction(Database& db) : db_(db) {
    if (db_.IsOpen() && !db_.InTransaction()) {
      db_.BeginTrans();
      open_ = true;
    }
  }
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;
  ~ReadTransaction() {
    if (!open_ || !db_.IsOpen() || !db_.InTransaction()) return;
    try {
      db_.CommitTrans();
    } catch (...) {
      // nothing was written; the end of a read cannot lose data
    }
  }

 private:
  Database& db_;
  bool open_ = false;
};

}  // namespace vx::db
