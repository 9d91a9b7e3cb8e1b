// The journal's stored report: the container "{SQL}widths" as the Report
// row keeps it, and the criteria a report is built from, as the
// ReportCriterion rows and the condition list give them.
//  - A container of any text comes apart without a fault; every width lies
//    in 0..255, and the SQL holds no "}" when the text closed it.
//  - Criteria made from the input build a container that comes apart into
//    the same SQL; that SQL runs on a scratch data file with the journal's
//    tables, or fails with the engine's error, never otherwise.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/support/scratch_database.h"
#include "journals/report_query.h"
#include "platform/db/error.h"

using namespace vx;
using namespace vx::journals;

namespace {

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "report_container: %s\n", what);
  std::abort();
}

// Reads the input a piece at a time; past its end every piece is 0 or "".
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::int32_t Long() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(Byte()) << (8 * i);
    return static_cast<std::int32_t>(v);
  }
  std::string Text() {
    const std::size_t n = Byte() % 24;
    std::string s;
    for (std::size_t i = 0; i < n && at_ < size_; ++i) s += static_cast<char>(data_[at_++]);
    return s;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_, at_ = 0;
};

// The journal's columns a criterion names, as the shipped rows name them.
const char* const kFields[] = {"A", "B", "C", "D", "E", "F", "G"};

JournalCriteria MakeCriteria(Input& in) {
  JournalCriteria criteria;
  for (int i = 1; i <= 4; ++i) {
    CriterionGroup& g = criteria[static_cast<std::size_t>(i)];
    const int conditions = in.Byte() % 4;
    g.ConditionCount = conditions + in.Byte() % 2;  // a count beyond the slots is not trusted
    g.Conditions.resize(static_cast<std::size_t>(conditions));
    for (CriterionCondition& c : g.Conditions) {
      c.Relation = (in.Byte() & 1) ? 4 : 0;
      c.ClassId = in.Byte() % 40;
      const int values = 1 + in.Byte() % 2;
      for (int k = 0; k < values; ++k) {
        ConditionValue v;
        v.FieldName = kFields[in.Byte() % 7];
        v.TypeValue = in.Byte() % 8;
        v.Deleted = (in.Byte() % 5) == 0;
        // What each type stores: texts for 1 (a text) and 6 (a period), a
        // number for the others.
        if (v.TypeValue == 1 || v.TypeValue == 6)
          v.Value = in.Text();
        else
          v.Value = in.Long();
        c.Values.push_back(std::move(v));
      }
    }
  }
  return criteria;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  db::Database& db = fuzz::ScratchDatabase::Get().Begin();
  // Rows for the query to find; they stay in this first transaction, and
  // each input reads inside one of its own, nested in it.
  for (const char* sql : {"INSERT INTO Journal (B, C, D, E, F, G) VALUES (1, 5, 1, 45000.5, 'C015', 'Склад')",
                          "INSERT INTO Journal (B, C, D, E, F, G) VALUES (200, 7, 0, 45001, Null, 'Ключ')"}) {
    try {
      db.Execute(sql);
    } catch (const db::DbError& e) {
      std::fprintf(stderr, "report_container: %s: %s\n", sql, e.Description().c_str());
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const ReportContainer raw = ParseReportContainer(text);
  for (int w : raw.Widths)
    if (w < 0 || w > 255) Fault("a width out of range");
  const std::size_t open = text.find('{');
  if (open != std::string::npos && text.find('}', open) != std::string::npos && raw.Sql.find('}') != std::string::npos)
    Fault("the SQL runs past its closing brace");

  Input in(data, size);
  const bool children = in.Byte() & 1;
  const JournalCriteria criteria = MakeCriteria(in);
  const std::string container = BuildReportQuery(criteria, "Journal", kAdminJournalReport, children);
  if (container.empty() || container.front() != '{') Fault("no container for the administrator journal");
  const std::string built = container.substr(1, container.rfind('}') - 1);
  const ReportContainer parsed = ParseReportContainer(container);
  // A text value may hold a "}" (quoted in the SQL): the container then
  // cannot keep the SQL whole, as it never could.
  if (built.find('}') == std::string::npos) {
    if (parsed.Sql != built) Fault("the container does not give back its SQL");
    if (parsed.Widths.size() != 7) Fault("the widths are not the journal's seven");
  }
  db::Database& db = fuzz::ScratchDatabase::Get().Begin();
  try {
    fuzz::ReadAll(db, built);
  } catch (const db::DbError&) {
  }
  db.Rollback();
  return 0;
}
