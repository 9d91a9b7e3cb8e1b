#pragma once
// The transactions of the configuration library on a connection.
#include "platform/db/database.h"

namespace vx::library {

// One transaction that writes: begun when made, committed by Commit(),
// rolled back when it goes out of scope without one (an error thrown
// part-way). Nests as the connection's savepoints do.
class Transaction {
 public:
  explicit Transaction(vx::db::Database& db) : db_(db) { db_.BeginTrans(); }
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
  vx::db::Database& db_;
  bool open_ = true;
};

// A transaction around a run of reads: one lock and one snapshot for all
// of them instead of one per statement. Nothing is written under it, so it
// ends the same however the run ends. Inside a transaction that is already
// open it adds nothing: the reads already share that one.
class ReadTransaction {
 public:
  explicit ReadTransaction(vx::db::Database& db) : db_(db) {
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
  vx::db::Database& db_;
  bool open_ = false;
};

}  // namespace vx::library
