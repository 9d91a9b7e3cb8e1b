// The Jet functions that build long texts (Replace, Format, '&', String,
// UCase) on a result of 64 MB, each beside its floor: a fresh buffer of the
// result's size, filled by one copy and freed. The arguments are bound as
// they stand (not copied), so what is measured is the function's own work;
// the counters give it as copies of the result (`copies`), and the engine
// memory it held at its peak, in results (`peak_results`). A refusal is
// measured too: a result past the length limit costs its counting only.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "callgrind_loop.h"
#include "platform/db/jet_functions.h"

namespace {

constexpr std::size_t kResultBytes = 64 << 20;

using Clock = std::chrono::steady_clock;

// A text of about `bytes` bytes made of `piece` repeated.
std::string Repeated(std::string_view piece, std::size_t bytes) {
  std::string s;
  s.reserve(bytes + piece.size());
  while (s.size() < bytes) s += piece;
  return s;
}

sqlite3* Connection() {
  static sqlite3* db = [] {
    sqlite3* d = nullptr;
    if (sqlite3_open(":memory:", &d) != SQLITE_OK) throw std::runtime_error("cannot open a connection");
    vx::db::RegisterJetFunctions(d);
    return d;
  }();
  return db;
}

// The floor of a result of `bytes`: a fresh buffer, one copy into it, freed
// (the fastest of a few).
double FloorSeconds(std::size_t bytes) {
  std::vector<char> source(bytes, 'x');
  double best = 1e9;
  for (int k = 0; k < 5; ++k) {
    const auto start = Clock::now();
    char* copy = static_cast<char*>(sqlite3_malloc64(bytes));
    std::memcpy(copy, source.data(), bytes);
    benchmark::DoNotOptimize(copy);
    sqlite3_free(copy);
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

// The argument `?k` as a call sees it: not a constant, so that the engine
// calls the function for the row rather than once ahead, copying its result
// into the row.
std::string Arg(int k) { return "CASE WHEN random() IS NOT NULL THEN ?" + std::to_string(k) + " END"; }

// Runs `sql` with the texts bound as arguments, each time to its one row;
// the result's length, copies of the floor and peak engine memory become
// counters. `limit` (0: the engine's own) is the connection's length limit.
void RunText(benchmark::State& state, const std::string& name, const std::string& sql,
             const std::vector<std::string>& texts, int limit = 0) {
  sqlite3* db = Connection();
  const int before = sqlite3_limit(db, SQLITE_LIMIT_LENGTH, limit > 0 ? limit : -1);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
    throw std::runtime_error(sqlite3_errmsg(db));
  // Bound where they stand, ended by their zero byte, as the engine keeps
  // a text it has read: a function reads it without a copy.
  for (std::size_t k = 0; k < texts.size(); ++k)
    sqlite3_bind_text(stmt, static_cast<int>(k + 1), texts[k].c_str(), -1, SQLITE_STATIC);
  std::size_t resultBytes = 0;
  bool refused = false;
  sqlite3_int64 used = 0, peak = 0;
  const auto once = [&] {
    sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &used, &peak, 1);
    const sqlite3_int64 base = used;
    const int rc = sqlite3_step(stmt);
    sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &used, &peak, 0);
    peak -= base;
    refused = rc != SQLITE_ROW;
    resultBytes = refused ? 0 : static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0));
    sqlite3_reset(stmt);
  };
  const auto start = Clock::now();
  vx::bench::CollectedLoop(state, name, once);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  sqlite3_finalize(stmt);
  sqlite3_limit(db, SQLITE_LIMIT_LENGTH, before);
  // A refusal is set beside a copy of the limit's length, what it counted.
  const std::size_t measuredBytes = refused ? static_cast<std::size_t>(limit) : resultBytes;
  const double floor = FloorSeconds(std::max<std::size_t>(measuredBytes, 1));
  state.counters["result_MB"] = static_cast<double>(resultBytes) / (1 << 20);
  state.counters["refused"] = refused ? 1 : 0;
  state.counters["copies"] = seconds / static_cast<double>(state.iterations()) / floor;
  state.counters["peak_results"] =
      static_cast<double>(peak) / static_cast<double>(std::max<std::size_t>(measuredBytes, 1));
}

// Replace of every character of a text, by binary and by text comparison.
void BM_ReplaceEveryCharacter(benchmark::State& state) {
  static const std::string source(kResultBytes, 'a');
  const std::string sql = "SELECT jet_replace(" + Arg(1) + ", 'a', 'b'" + (state.range(0) == 0 ? ", 1, -1, 0)" : ")");
  RunText(state, "replace_every", sql, {source});
}
BENCHMARK(BM_ReplaceEveryCharacter)->Arg(0)->Arg(1)->ArgName("text")->Unit(benchmark::kMillisecond);

// Replace of a word of a Russian text by a longer one, by text comparison.
void BM_ReplaceWordInText(benchmark::State& state) {
  static const std::string source =
      Repeated("Прибор 12 (раздел 3): ключ Иванова И. И. заблокирован оператором. ", kResultBytes * 8 / 10);
  RunText(state, "replace_word", "SELECT jet_replace(" + Arg(1) + ", 'КЛЮЧ', 'ключ доступа')", {source});
}
BENCHMARK(BM_ReplaceWordInText)->Unit(benchmark::kMillisecond);

// A date in a long format of its fields and literals.
void BM_FormatDateFields(benchmark::State& state) {
  static const std::string format = Repeated("dd.mm.yyyy hh:nn:ss \"г.\" ", kResultBytes * 9 / 10);
  RunText(state, "format_date", "SELECT jet_format(46295.75, " + Arg(1) + ")", {format});
}
BENCHMARK(BM_FormatDateFields)->Unit(benchmark::kMillisecond);

// A text in upper case through a text format.
void BM_FormatTextUpper(benchmark::State& state) {
  static const std::string value = Repeated("Zone 7, зона семь; ", kResultBytes);
  RunText(state, "format_text", "SELECT jet_format(" + Arg(1) + ", '>')", {value});
}
BENCHMARK(BM_FormatTextUpper)->Unit(benchmark::kMillisecond);

// '&' of two texts of half the result each.
void BM_Join(benchmark::State& state) {
  static const std::string half(kResultBytes / 2, 'a');
  RunText(state, "join", "SELECT jet_concat(" + Arg(1) + ", " + Arg(2) + ")", {half, half});
}
BENCHMARK(BM_Join)->Unit(benchmark::kMillisecond);

void BM_String(benchmark::State& state) {
  RunText(state, "string", "SELECT jet_string(" + Arg(1) + ", 'a')", {std::to_string(kResultBytes)});
}
BENCHMARK(BM_String)->Unit(benchmark::kMillisecond);

void BM_UCase(benchmark::State& state) {
  static const std::string value = Repeated("Zone 7, зона семь; ", kResultBytes);
  RunText(state, "ucase", "SELECT jet_ucase(" + Arg(1) + ")", {value});
}
BENCHMARK(BM_UCase)->Unit(benchmark::kMillisecond);

// Refusals: a month's name for each four letters of a format of the
// limit's length, and a replacement that would double a text of that
// length; each against a copy of the limit's length.
void BM_RefusedFormat(benchmark::State& state) {
  static const std::string format(kResultBytes, 'm');
  RunText(state, "refused_format", "SELECT jet_format(46295, " + Arg(1) + ")", {format},
          static_cast<int>(kResultBytes));
}
BENCHMARK(BM_RefusedFormat)->Unit(benchmark::kMillisecond);

void BM_RefusedReplace(benchmark::State& state) {
  static const std::string source(kResultBytes, 'a');
  RunText(state, "refused_replace", "SELECT jet_replace(" + Arg(1) + ", 'a', 'bb')", {source},
          static_cast<int>(kResultBytes));
}
BENCHMARK(BM_RefusedReplace)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
