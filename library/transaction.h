#pragma once
// One transaction of the configuration library on a connection: begun when
// made, committed by Commit(), rolled back when it goes out of scope without
// one (an error thrown part-way). Nests as the connection's savepoints do.
#include "platform/db/database.h"

namespace vx::library {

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

}  // namespace vx::library
