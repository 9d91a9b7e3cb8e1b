#pragma once
// The database layer's transactions under the names the shell and the
// image builder still use; new code includes platform/db/transaction.h.
#include "platform/db/transaction.h"

namespace vx::library {

using Transaction = vx::db::Transaction;
using ReadTransaction = vx::db::ReadTransaction;

}  // namespace vx::library
