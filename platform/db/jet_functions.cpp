// The registry of the Jet functions: every family's table (see
// jet_internal.h) becomes SQL functions of a connection, with the aggregates
// First and Last and the JETTEXT collation. Here too live what every
// function uses to read its arguments and set its result, the error
// messages a function raises, and the small functions of control: '&'
// (jet_concat), Iif, Switch, IsNull and Nz.
#include <algorithm>
#include <string>

#include "platform/db/jet_internal.h"

namespace vx::db::jetfn {

namespace {

// The length of the text ValueText gives a value, without making it for a
// text or a blob.
std::uint64_t ValueTextLength(sqlite3_value* v) {
  switch (TypeOf(v)) {
    case SQLITE_TEXT:
    case SQLITE_BLOB: return static_cast<std::uint64_t>(sqlite3_value_bytes(v));
    default: return ValueText(v).size();
  }
}

// '&': the texts of the operands that are not Null, one after the other
// (Null when all are). Each operand is within the length limit, but not
// their sum: it is refused before anything is built. The operands are
// copied once, into the result.
void FnConcat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  std::uint64_t length = 0;
  bool any = false;
  for (int k = 0; k < argc; ++k) {
    if (IsNull(argv[k])) continue;
    any = true;
    length += ValueTextLength(argv[k]);
  }
  if (!any) return sqlite3_result_null(ctx);
  CheckLength(length, LengthLimit(ctx));
  OutText out;
  out.Reserve(length);
  for (int k = 0; k < argc; ++k) {
    if (!IsNull(argv[k])) out.Put(ArgText(argv[k]));
  }
  out.SetResult(ctx);
}

void FnIif(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_result_value(ctx, Truth(argv[0]) ? argv[1] : argv[2]);
}

void FnSwitch(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (argc == 0 || argc % 2 != 0) Throw(kInvalidCall);
  for (int k = 0; k < argc; k += 2) {
    if (Truth(argv[k])) {
      sqlite3_result_value(ctx, argv[k + 1]);
      return;
    }
  }
  sqlite3_result_null(ctx);
}

void FnIsNull(sqlite3_context* ctx, int, sqlite3_value** argv) { ResultBool(ctx, IsNull(argv[0])); }

void FnNz(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (!IsNull(argv[0])) {
    sqlite3_result_value(ctx, argv[0]);
  } else if (argc > 1) {
    sqlite3_result_value(ctx, argv[1]);
  } else {
    ResultText(ctx, "");
  }
}

// -- Aggregates First and Last: the value of the first and last row met.
struct Kept {
  sqlite3_value* value;
};

template <bool Last>
void StepKeep(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto* kept = static_cast<Kept*>(sqlite3_aggregate_context(ctx, sizeof(Kept)));
  if (kept == nullptr) return sqlite3_result_error_nomem(ctx);
  if (kept->value != nullptr && !Last) return;
  sqlite3_value* copy = sqlite3_value_dup(argv[0]);
  if (copy == nullptr) return sqlite3_result_error_nomem(ctx);
  sqlite3_value_free(kept->value);
  kept->value = copy;
}

void FinalKeep(sqlite3_context* ctx) {
  auto* kept = static_cast<Kept*>(sqlite3_aggregate_context(ctx, 0));
  if (kept == nullptr || kept->value == nullptr) return sqlite3_result_null(ctx);
  sqlite3_result_value(ctx, kept->value);
  sqlite3_value_free(kept->value);
  kept->value = nullptr;
}

}  // namespace

const char* ErrorMessage(int number) {
  switch (number) {
    // The text is the error's own (ErrorText), filled in when it is raised.
    case err::Overflow: return "vxerr:6:";
    case err::TypeMismatch: return "vxerr:13:";
    case err::InvalidUseOfNull: return "vxerr:94:";
    default: return "vxerr:5:";
  }
}

std::size_t LengthLimit(sqlite3_context* ctx) {
  return static_cast<std::size_t>(sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LENGTH, -1));
}

std::string_view RawText(sqlite3_value* v) {
  const unsigned char* t = sqlite3_value_text(v);
  const int n = sqlite3_value_bytes(v);
  if (t == nullptr) return {};
  return {reinterpret_cast<const char*>(t), static_cast<std::size_t>(n)};
}

std::string ValueText(sqlite3_value* v) {
  switch (TypeOf(v)) {
    case SQLITE_INTEGER: return std::to_string(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return NumberText(sqlite3_value_double(v), '.');
    case SQLITE_NULL: return {};
    case SQLITE_BLOB: {
      const void* b = sqlite3_value_blob(v);
      const int n = sqlite3_value_bytes(v);
      return b ? std::string(static_cast<const char*>(b), static_cast<std::size_t>(n)) : std::string();
    }
    default: return std::string(RawText(v));
  }
}

ArgText::ArgText(sqlite3_value* v) {
  switch (TypeOf(v)) {
    case SQLITE_TEXT: view_ = RawText(v); break;
    case SQLITE_BLOB: {
      const void* b = sqlite3_value_blob(v);
      const int n = sqlite3_value_bytes(v);
      if (b != nullptr) view_ = std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(n));
      break;
    }
    case SQLITE_NULL: break;
    default: made_ = ValueText(v); view_ = made_;
  }
}

OutText::~OutText() {
  if (data_ != short_) sqlite3_free(data_);
}

void OutText::Grow(std::size_t bytes) {
  // By half at least, so that a text grown piece by piece is moved a few
  // times only; never past what the engine can allocate when the need
  // itself is less.
  constexpr std::uint64_t kMostAtOnce = 0x7FFF0000;
  const std::uint64_t needed = static_cast<std::uint64_t>(size_) + bytes;
  std::uint64_t grown = static_cast<std::uint64_t>(capacity_) + capacity_ / 2;
  if (grown > kMostAtOnce) grown = kMostAtOnce;
  Resize(std::max(needed, grown));
}

void OutText::Resize(std::uint64_t capacity) {
  // A byte past the capacity for the zero that ends the text.
  const bool inPlace = data_ == short_;
  void* data = sqlite3_realloc64(inPlace ? nullptr : data_, capacity + 1);
  if (data == nullptr) throw std::bad_alloc();
  if (inPlace) std::memcpy(data, short_, size_);
  data_ = static_cast<char*>(data);
  capacity_ = static_cast<std::size_t>(capacity);
}

void OutText::SetResult(sqlite3_context* ctx) {
  if (data_ == short_) {
    sqlite3_result_text(ctx, short_, static_cast<int>(size_), SQLITE_TRANSIENT);
    return;
  }
  // A text grown past its length gives the rest back (in place).
  if (capacity_ - size_ > 4096) {
    if (void* data = sqlite3_realloc64(data_, size_ + 1)) {
      data_ = static_cast<char*>(data);
      capacity_ = size_;
    }
  }
  char* data = data_;
  const std::size_t size = size_;
  data_ = short_;
  size_ = 0;
  capacity_ = kShort - 1;
  data[size] = '\0';
  // A text ended by its zero byte is taken as it is wherever it is read
  // next; given by its length, the engine copies it to end it there. A text
  // that holds a zero byte itself is given by its length.
  if (std::memchr(data, 0, size) == nullptr) {
    sqlite3_result_text(ctx, data, -1, sqlite3_free);
  } else {
    sqlite3_result_text64(ctx, data, size, sqlite3_free, SQLITE_UTF8);
  }
}

std::optional<Num> OptNum(sqlite3_value* v) {
  switch (TypeOf(v)) {
    case SQLITE_NULL: return std::nullopt;
    case SQLITE_INTEGER: return Num::Int(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return Num::Real(sqlite3_value_double(v));
    case SQLITE_TEXT: {
      const auto n = ParseNumberText(RawText(v));
      if (!n) Throw(err::TypeMismatch);
      return n;
    }
    default: Throw(err::TypeMismatch);
  }
}

Num NumArg(sqlite3_value* v) {
  const auto n = OptNum(v);
  if (!n) Throw(err::InvalidUseOfNull);
  return *n;
}

std::int64_t LongArg(sqlite3_value* v) { return ToWhole(NumArg(v), kLongMin, kLongMax); }

bool Truth(sqlite3_value* v) {
  if (IsNull(v)) return false;
  if (TypeOf(v) == SQLITE_TEXT) {
    const std::string_view t = TrimBlanks(RawText(v));
    if (CompareText(t, "true") == 0) return true;
    if (CompareText(t, "false") == 0) return false;
  }
  return !NumArg(v).IsZero();
}

void ResultText(sqlite3_context* ctx, std::string_view s) {
  // No text at all is an empty text, not Null.
  sqlite3_result_text64(ctx, s.data() != nullptr ? s.data() : "", s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void ResultNum(sqlite3_context* ctx, const Num& n) {
  if (n.isInt) {
    sqlite3_result_int64(ctx, n.i);
  } else {
    sqlite3_result_double(ctx, n.d);
  }
}

void ResultBool(sqlite3_context* ctx, bool b) { sqlite3_result_int(ctx, b ? -1 : 0); }

void ResultWhole(sqlite3_context* ctx, double v) {
  if (std::isfinite(v) && std::fabs(v) < kTwo63) {
    sqlite3_result_int64(ctx, static_cast<std::int64_t>(v));
  } else {
    sqlite3_result_double(ctx, v);
  }
}

std::span<const FunctionDef> ControlFunctions() {
  static const FunctionDef kFunctions[] = {
      {"jet_concat", 1, -1, Guarded<FnConcat>}, {"jet_iif", 3, 3, Guarded<FnIif>},
      {"jet_switch", 0, -1, Guarded<FnSwitch>}, {"jet_isnull", 1, 1, Guarded<FnIsNull>},
      {"jet_nz", 1, 2, Guarded<FnNz>},
  };
  return kFunctions;
}

}  // namespace vx::db::jetfn

namespace vx::db {

void RegisterJetFunctions(sqlite3* db) {
  using namespace jetfn;
  const auto check = [](int rc, const char* what) {
    if (rc != SQLITE_OK) {
      throw DbError(err::Generic,
                    std::string("Не удалось зарегистрировать функцию ") + what + ". " + EngineFailureText(rc));
    }
  };
  for (const auto family :
       {ControlFunctions(), FormatFunctions(), TextFunctions(), NumberFunctions(), DateFunctions(), LikeFunctions()}) {
    for (const FunctionDef& def : family) {
      const int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS | (def.deterministic ? SQLITE_DETERMINISTIC : 0);
      if (def.maxArgs < 0) {
        check(sqlite3_create_function_v2(db, def.name, -1, flags, nullptr, def.fn, nullptr, nullptr, nullptr),
              def.name);
        continue;
      }
      for (int n = def.minArgs; n <= def.maxArgs; ++n) {
        check(sqlite3_create_function_v2(db, def.name, n, flags, nullptr, def.fn, nullptr, nullptr, nullptr), def.name);
      }
    }
  }
  const int aggregateFlags = SQLITE_UTF8 | SQLITE_INNOCUOUS | SQLITE_DETERMINISTIC;
  check(sqlite3_create_function_v2(db, "jet_first", 1, aggregateFlags, nullptr, nullptr, StepKeep<false>, FinalKeep,
                                   nullptr),
        "jet_first");
  check(sqlite3_create_function_v2(db, "jet_last", 1, aggregateFlags, nullptr, nullptr, StepKeep<true>, FinalKeep,
                                   nullptr),
        "jet_last");
  check(sqlite3_create_collation_v2(db, kTextCollation, SQLITE_UTF8, nullptr, CollateJet, nullptr), kTextCollation);
}

}  // namespace vx::db
