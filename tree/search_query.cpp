/*
 * Builds the search window's list queries from a fixed table of searchable classes, splits such a
 * list query back into its SQL and its integer column widths, and turns a found record into
 * main-tree keys. BuildSearchQuery produces "{" + SQL + optional ORDER BY + the widths text, whose
 * leading "}" closes the SQL, and SplitListQuery parses exactly that shape. FindSearchTarget reads
 * the record's parent codes from LocalBase with the record code bound as the one parameter, then
 * concatenates a letter, the record kind "2", the parent codes and the record's own code into the
 * key to select.
 */
#include "tree/search_query.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "core/shared_state.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "tree/tree_engine.h"

namespace vx::tree {
namespace {

// One class's list text: SQL without any ORDER BY, a widths text that starts with the closing "}",
// and an ORDER BY suffix per sort column, where "" means that column adds no ordering.
struct SearchClassText {
  int searchClass;
  const char* sql;
  // One width per selected field, the first being the hidden record code at width 0; class 1
  // selects five fields and has five widths "0;10;25;20;25".
  const char* widths;
  // Index 0 serves sort column 1, the hidden code; only class 24 orders there, always by panel
  // number then device number.
  std::array<const char*, 6> orders;  // sort columns 1 to 6
};

// The column names are shown as the headers; several hold Latin letters
// that look like Cyrillic ones (Aдрес, Хaрактеристика, Oбъект, Cотрудник,
// Дoлжность, AдрТел, Пoдразделение, Управлениe), kept as they are.
const SearchClassText kTexts[] = {
    {1,
     "SELECT КОД_ОБЪЕКТА,  Format(НОМЕР_ОБЪЕКТА,'0000') as Номер,   Trim(ОБЪЕКТ.НАИМЕНОВАНИЕ) as Объект,   "
     "ТИП_ОБЪЕКТА.НАИМЕНОВАНИЕ as Тип,   Trim(АДРЕС) as Aдрес  FROM ОБЪЕКТ   LEFT JOIN ТИП_ОБЪЕКТА ON "
     "ОБЪЕКТ.КОД_ТИПА_ОБЪЕКТА=ТИП_ОБЪЕКТА.КОД_ТИПА_ОБЪЕКТА   ",
     "}0;10;25;20;25",
     {"", " ORDER BY Format(НОМЕР_ОБЪЕКТА,'0000')", " ORDER BY ОБЪЕКТ.НАИМЕНОВАНИЕ",
      " ORDER BY ТИП_ОБЪЕКТА.НАИМЕНОВАНИЕ ", " ORDER BY АДРЕС", ""}},
    {2,
     "SELECT КОД_ПРИБОРА,   Format(НОМЕР_ПРИБОРА,'0000') as Номер,   Trim(ТИП_ПРИБОРА.НАИМЕНОВАНИЕ) as Тип,   "
     "Trim(ПРИБОР.ХАРАКТЕРИСТИКА) as Хaрактеристика  FROM ПРИБОР LEFT JOIN ТИП_ПРИБОРА ON "
     "ПРИБОР.КОД_ТП=ТИП_ПРИБОРА.КОД_ТП  ",
     "}0;10;25;35",
     {"", " ORDER BY Format(НОМЕР_ПРИБОРА,'0000')", " ORDER BY ТИП_ПРИБОРА.НАИМЕНОВАНИЕ",
      " ORDER BY ПРИБОР.ХАРАКТЕРИСТИКА", "", ""}},
    {3,
     "SELECT КОД_РАЗДЕЛА,   Format(НОМЕР_РАЗДЕЛА,'0000') as Номер,   Trim(РАЗДЕЛ.НАИМЕНОВАНИЕ) as Раздел,   "
     "Trim(Format(ОБЪЕКТ.НОМЕР_ОБЪЕКТА,'0000') & '  ' & ОБЪЕКТ.НАИМЕНОВАНИЕ) as Oбъект, "
     "Trim(Format(ПРИБОР.НОМЕР_ПРИБОРА,'0000') & ' - ' & ТИП_ПРИБОРА.НАИМЕНОВАНИЕ) as Прибор  FROM ((ПРИБОР LEFT "
     "JOIN ТИП_ПРИБОРА ON ПРИБОР.КОД_ТП=ТИП_ПРИБОРА.КОД_ТП)   RIGHT JOIN РАЗДЕЛ ON "
     "ПРИБОР.КОД_ПРИБОРА=РАЗДЕЛ.КОД_ПРИБОРА)   LEFT JOIN ОБЪЕКТ ON  РАЗДЕЛ.КОД_ОБЪЕКТА=ОБЪЕКТ.КОД_ОБЪЕКТА   WHERE "
     "КОД_ТИПА_РАЗДЕЛА=1",
     "}0;10;20;25;25",
     {"", " ORDER BY Format(НОМЕР_РАЗДЕЛА,'0000')", " ORDER BY РАЗДЕЛ.НАИМЕНОВАНИЕ",
      " ORDER BY Trim(Format(ОБЪЕКТ.НОМЕР_ОБЪЕКТА,'0000') & '  ' & ОБЪЕКТ.НАИМЕНОВАНИЕ) ",
      " ORDER BY Trim(Format(ПРИБОР.НОМЕР_ПРИБОРА,'0000') & '  ' & ТИП_ПРИБОРА.НАИМЕНОВАНИЕ)", ""}},
    {9,
     "SELECT КОД_ПЕРСОНАЛА,   ПЕРСОНАЛ.ФАМИЛИЯ & ' ' & ПЕРСОНАЛ.ИМЯ &  ' ' & ПЕРСОНАЛ.ОТЧЕСТВО as Cотрудник,   "
     "ДОЛЖНОСТЬ.НАИМЕНОВАНИЕ as Дoлжность,   trim(ПЕРСОНАЛ.АДРЕС) & ' ' & trim(ПЕРСОНАЛ.ТЕЛЕФОН) as AдрТел,   "
     "ОБЪЕКТ.НАИМЕНОВАНИЕ as Объект,    ПОДРАЗДЕЛЕНИЕ.НАИМЕНОВАНИЕ as Подразделение   FROM ((ПОДРАЗДЕЛЕНИЕ RIGHT "
     "JOIN ПЕРСОНАЛ ON ПОДРАЗДЕЛЕНИЕ.КОД_ПОДРАЗДЕЛЕНИЯ = ПЕРСОНАЛ.КОД_ПОДРАЗДЕЛЕНИЯ)   LEFT JOIN ДОЛЖНОСТЬ ON "
     "ПЕРСОНАЛ.КОД_ДОЛЖНОСТИ=ДОЛЖНОСТЬ.КОД_ДОЛЖНОСТИ)   LEFT JOIN ОБЪЕКТ ON "
     "ПЕРСОНАЛ.КОД_ОБЪЕКТА=ОБЪЕКТ.КОД_ОБЪЕКТА  ",
     "}0;30;15;20;15;15",
     {"", " ORDER BY ПЕРСОНАЛ.ФАМИЛИЯ", " ORDER BY ДОЛЖНОСТЬ.НАИМЕНОВАНИЕ",
      " ORDER BY trim(ПЕРСОНАЛ.АДРЕС) & ' ' & trim(ПЕРСОНАЛ.ТЕЛЕФОН)", " ORDER BY ОБЪЕКТ.НАИМЕНОВАНИЕ",
      " ORDER BY ПОДРАЗДЕЛЕНИЕ.НАИМЕНОВАНИЕ"}},
    {18,
     "SELECT ПОДРАЗДЕЛЕНИЕ.КОД_ПОДРАЗДЕЛЕНИЯ,   ПОДРАЗДЕЛЕНИЕ.НАИМЕНОВАНИЕ as Пoдразделение ,   "
     "IIF(ПОДРАЗДЕЛЕНИЕ_1.НАИМЕНОВАНИЕ='Персонал','',ПОДРАЗДЕЛЕНИЕ_1.НАИМЕНОВАНИЕ) as Родитель    FROM "
     "ПОДРАЗДЕЛЕНИЕ LEFT JOIN ПОДРАЗДЕЛЕНИЕ AS ПОДРАЗДЕЛЕНИЕ_1 ON ПОДРАЗДЕЛЕНИЕ.КОД_РОДИТЕЛЯ = "
     "ПОДРАЗДЕЛЕНИЕ_1.КОД_ПОДРАЗДЕЛЕНИЯ    WHERE ПОДРАЗДЕЛЕНИЕ.КОД_РОДИТЕЛЯ<>0 ",
     "}0;40;30",
     {"", " ORDER BY ПОДРАЗДЕЛЕНИЕ.НАИМЕНОВАНИЕ",
      " ORDER BY IIF(ПОДРАЗДЕЛЕНИЕ_1.НАИМЕНОВАНИЕ='Персонал','',ПОДРАЗДЕЛЕНИЕ_1.НАИМЕНОВАНИЕ)", "", "", ""}},
    {24,
     "SELECT КОД_УСТРОЙСТВА,  Trim(Format(ПРИБОР.НОМЕР_ПРИБОРА,'0000') & '  ' & ТИП_ПРИБОРА.НАИМЕНОВАНИЕ) as "
     "Прибор,  НОМЕР_УСТРОЙСТВА as Номер,   Trim(ТИП_УСТРОЙСТВА.НАИМЕНОВАНИЕ) as Тип,  "
     "Trim(Format(БЛОК.НОМЕР_БЛОКА,'000') & '  ' & ТИП_БЛОКА.НАИМЕНОВАНИЕ) as Блок, "
     "IiF(УСТРОЙСТВО.УПРАВЛЕНИЕ=0,'нет','да') as Управлениe  FROM ((((УСТРОЙСТВО  LEFT JOIN БЛОК ON "
     "УСТРОЙСТВО.КОД_БЛОКА=БЛОК.КОД_БЛОКА)  LEFT JOIN ПРИБОР ON БЛОК.КОД_ПРИБОРА=ПРИБОР.КОД_ПРИБОРА)  LEFT JOIN "
     "ТИП_УСТРОЙСТВА ON УСТРОЙСТВО.КОД_ТИПА_УСТРОЙСТВА=ТИП_УСТРОЙСТВА.КОД_ТИПА_УСТРОЙСТВА)   LEFT JOIN ТИП_ПРИБОРА "
     "ON ПРИБОР.КОД_ТП=ТИП_ПРИБОРА.КОД_ТП)   LEFT JOIN ТИП_БЛОКА ON БЛОК.КОД_ТБ=ТИП_БЛОКА.КОД_ТБ    ",
     "}0;20;12;30;20;12",
     {" ORDER BY ПРИБОР.НОМЕР_ПРИБОРА, УСТРОЙСТВО.НОМЕР_УСТРОЙСТВА ",
      " ORDER BY ПРИБОР.НОМЕР_ПРИБОРА, УСТРОЙСТВО.НОМЕР_УСТРОЙСТВА",
      " ORDER BY УСТРОЙСТВО.НОМЕР_УСТРОЙСТВА, ПРИБОР.НОМЕР_ПРИБОРА ",
      " ORDER BY ТИП_УСТРОЙСТВА.НАИМЕНОВАНИЕ, ПРИБОР.НОМЕР_ПРИБОРА",
      " ORDER BY БЛОК.НОМЕР_БЛОКА, ПРИБОР.НОМЕР_ПРИБОРА ", " ORDER BY УСТРОЙСТВО.УПРАВЛЕНИЕ, ПРИБОР.НОМЕР_ПРИБОРА "}},
};

// Linear scan of kTexts; nullptr for a class not in the table, which BuildSearchQuery turns into
// an empty string.
const SearchClassText* TextsOf(int searchClass) {
  for (const SearchClassText& t : kTexts)
    if (t.searchClass == searchClass) return &t;
  return nullptr;
}

// The codes of a row read first, as seven-digit key groups; Null is 0.
std::string Code(const vx::db::Recordset& rs, const char* field) {
  const vx::db::Value& v = rs[field];
  // A Null parent column yields a zero code, so the key still gets built, with a zero group where
  // the parent is missing.
  return FormatNodeCode(v.IsNull() ? std::int64_t{0} : v.ToInt64());
}

}  // namespace

std::string BuildSearchQuery(int searchClass, int sortColumn) {
  const SearchClassText* t = TextsOf(searchClass);
  if (!t) return {};
  // Example: class 2, sort column 3 gives "{" + its SQL + " ORDER BY ТИП_ПРИБОРА.НАИМЕНОВАНИЕ" +
  // "}0;10;25;35"; sort column 0 or 7 adds no ORDER BY.
  std::string query = "{";
  query += t->sql;
  if (sortColumn >= 1 && sortColumn <= static_cast<int>(t->orders.size()))
    query += t->orders[static_cast<size_t>(sortColumn - 1)];
  query += t->widths;
  return query;
}

// Any other class, searched or not, gets the generic caption.
std::string SearchCaption(int searchClass) {
  return searchClass == model::cls::ExecutiveDevice ? "Поиск устройства" : "Поиск";
}

std::optional<ListQueryParts> SplitListQuery(const std::string& listQuery) {
  // Empty text or text not opening with "{" is no list query.
  if (listQuery.empty() || listQuery.front() != '{') return std::nullopt;
  // The widths follow the last "}": a metadata SQL text may hold braces of
  // its own, the widths never do.
  const size_t close = listQuery.rfind('}');
  if (close == std::string::npos || close == 0) return std::nullopt;
  ListQueryParts parts;
  // The SQL excludes both the opening "{" and the last "}".
  parts.sql = listQuery.substr(1, close - 1);
  const std::string widths = listQuery.substr(close + 1);
  size_t from = 0;
  // The "<=" makes a trailing ";" or nothing after "}" produce an empty item, which is rejected,
  // so at least one width is always required: "0;10;" fails.
  while (from <= widths.size()) {
    size_t end = widths.find(';', from);
    if (end == std::string::npos) end = widths.size();
    std::string item = widths.substr(from, end - from);
    // An all-blank item becomes empty here (erase to npos), and the empty check below rejects it.
    item.erase(0, item.find_first_not_of(' '));
    item.erase(item.find_last_not_of(' ') + 1);
    int value = 0;
    const auto [ptr, ec] = std::from_chars(item.data(), item.data() + item.size(), value);
    // Rejects text such as "10%" (leftover characters), "-5" (from_chars accepts the sign, so the
    // value check catches it) and numbers too large for int (ec is out of range).
    if (item.empty() || ec != std::errc() || ptr != item.data() + item.size() || value < 0) return std::nullopt;
    parts.widths.push_back(value);
    // After the last item end is widths.size(), so from passes the size and the loop stops.
    from = end + 1;
  }
  return parts;
}

// The record's own code is formatted once and ends every key; each case looks up only the parents
// its key needs.
std::optional<SearchTarget> FindSearchTarget(int searchClass, std::int32_t recordId) {
  vx::db::Database& db = core::Shared().LocalBase;
  const std::string code = FormatNodeCode(recordId);
  // The record code travels in the list's hidden column; it is bound, not
  // pasted into the SQL.
  auto first = [&](const char* sql) {
    // Every statement passed to first has exactly one "?", for the record code.
    vx::db::Recordset rs = db.OpenRecordset(sql, {vx::db::Value(recordId)});
    return rs;
  };
  SearchTarget t;
  switch (searchClass) {
    // A site is a top-level record: no lookup and nothing to expand.
    case model::cls::Site: t.select = "A2" + code; return t;
    case model::cls::Panel: {
      vx::db::Recordset rs = first("SELECT КОД_ОБЪЕКТА FROM ПРИБОР WHERE КОД_ПРИБОРА=?");
      if (rs.Eof()) return std::nullopt;
      const std::string site = Code(rs, "КОД_ОБЪЕКТА");
      // expand lists the nodes to open, in order, before the select key is looked for; a panel
      // sits under its site node.
      t.expand = {"A2" + site};
      t.select = "B2" + site + code;
      return t;
    }
    case model::cls::Partition: {
      vx::db::Recordset rs = first("SELECT КОД_ПРИБОРА,КОД_ОБЪЕКТА FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА=?");
      if (rs.Eof()) return std::nullopt;
      const std::string site = Code(rs, "КОД_ОБЪЕКТА");
      t.expand = {"A2" + site};
      // Example: site 5, panel 12, partition 40 gives "C2" followed by the formatted codes of 5,
      // 12 and 40 in that order.
      t.select = "C2" + site + Code(rs, "КОД_ПРИБОРА") + code;
      return t;
    }
    case model::cls::Employee: {
      vx::db::Recordset rs = first("SELECT КОД_ОБЪЕКТА, КОД_ПОДРАЗДЕЛЕНИЯ FROM ПЕРСОНАЛ WHERE КОД_ПЕРСОНАЛА=?");
      if (rs.Eof()) return std::nullopt;
      const std::string site = Code(rs, "КОД_ОБЪЕКТА");
      t.expand = {"A2" + site};
      // An employee sits under a division code; with no division the Null becomes a zero code.
      t.select = "Q2" + site + Code(rs, "КОД_ПОДРАЗДЕЛЕНИЯ") + code;
      return t;
    }
    case model::cls::Division: {
      vx::db::Recordset rs = first("SELECT КОД_ОБЪЕКТА FROM ПОДРАЗДЕЛЕНИЕ WHERE КОД_ПОДРАЗДЕЛЕНИЯ=?");
      if (rs.Eof()) return std::nullopt;
      const std::string site = Code(rs, "КОД_ОБЪЕКТА");
      // A division opens the "A1" group node before the site node, the only case with two nodes to
      // expand.
      t.expand = {"A1", "A2" + site};
      t.select = "P2" + site + code;
      return t;
    }
    case model::cls::ExecutiveDevice: {
      // The LEFT JOIN returns a row even when the block row is missing, with its block fields
      // Null, which is why the check below tests КОД_БЛОКА and not just Eof.
      vx::db::Recordset rs = first(
          "SELECT БЛОК.* FROM УСТРОЙСТВО LEFT JOIN БЛОК ON УСТРОЙСТВО.КОД_БЛОКА=БЛОК.КОД_БЛОКА WHERE "
          "КОД_УСТРОЙСТВА=?");
      // A device whose block is gone has no place in the tree.
      if (rs.Eof() || rs["КОД_БЛОКА"].IsNull()) return std::nullopt;
      // Site and panel come from the block's row (БЛОК.*), not from the device.
      const std::string site = Code(rs, "КОД_ОБЪЕКТА");
      t.expand = {"A2" + site};
      t.select = "N2" + site + Code(rs, "КОД_ПРИБОРА") + Code(rs, "КОД_БЛОКА") + code;
      return t;
    }
    // Unsearched classes have no target.
    default: return std::nullopt;
  }
}

}  // namespace vx::tree
