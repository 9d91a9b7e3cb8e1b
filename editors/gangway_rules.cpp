/*
 * Reads and writes for the access-point card that need no window: the caption, the mapping between
 * direction entries and reader directions, the card-collector check, the list of access keys with
 * their partitions and links, and the save. SaveGangway writes every change in one transaction and
 * raises PanelChanged only after the commit.
 */
#include "editors/gangway_rules.h"

#include <QStringList>

#include "core/shared_state.h"
#include "editors/partition_rules.h"
#include "library/journal.h"
#include "library/selection_context.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"

namespace vx::editors {

namespace {

using vx::db::Recordset;
using vx::db::Value;

QString Q(const Value& v) { return v.IsNull() ? QString() : QString::fromStdString(v.ToText()); }

// The owner text of the key list: "Иванов И. П. -  post".
QString OwnerText(const QString& surname, const QString& name, const QString& patronymic, const QString& post) {
  // For example "иванов", "иван", "петрович", "Инженер " gives "Иванов И. П. -  Инженер". Each
  // name part is cased by its first letter, and the post is trimmed.
  return surname.left(1).toUpper() + surname.mid(1).toLower() + QLatin1Char(' ') + name.left(1).toUpper() +
         QStringLiteral(". ") + patronymic.left(1).toUpper() + QStringLiteral(". -  ") + post.trimmed();
}

}  // namespace

QString GangwayTitle(int panelMode, int number) {
  // Negative modes give an empty caption. Modes 0 to 2 give a numbered access point.
  if (panelMode < 0) return QString();
  if (panelMode < 3) return QStringLiteral("ТОЧКА ДОСТУПА №") + QString::number(number);
  switch (panelMode) {
    case 3: return QStringLiteral("ШЛЮЗ");
    case 4: return QStringLiteral("ПУНКТ ПРОХОДА");
    case 5: return QStringLiteral("ТУРНИКЕТ");
    default: return QString();
  }
}

QStringList DirectionEntries() {
  return {QStringLiteral("Без направления"), QStringLiteral("Считыватель №1 - вход, считыватель №2 - выход"),
          QStringLiteral("Считыватель №1 - выход, считыватель №2 - вход")};
}

std::pair<int, int> ReaderDirections(int entry) {
  switch (entry) {
    // Entry 1 writes reader 1 as 1 and reader 2 as 2, and entry 2 swaps them. Any other entry,
    // including -1, writes 0 to both.
    case 1: return {1, 2};
    case 2: return {2, 1};
    default: return {0, 0};
  }
}

std::optional<int> DirectionEntry(int reader1Direction) {
  // A stored direction of 0, 1 or 2 is itself the entry, so 2 opens "Считыватель №1 - выход…",
  // which writes {2, 1} back.
  if (reader1Direction < 0 || reader1Direction > 2) return std::nullopt;
  return reader1Direction;
}

bool CardCollectorAvailable(std::int32_t panel) {
  return library::QueryLongValue("Select Count(*) from ПРИБОР where ВЕРСИЯ>=3 and РЕЖИМ=5 and КОД_ПРИБОРА=?",
                                 {panel}) != 0;
}

std::vector<GangwayKeyRow> GangwayKeyRows(std::int32_t panel, std::int32_t accessPoint, bool view) {
  vx::db::Database& db = core::Shared().LocalBase;
  std::vector<GangwayKeyRow> out;
  for (Recordset rs = db.OpenRecordset(
           "SELECT КЛЮЧИ.НОМЕР_КЛЮЧА, ТИП_КЛЮЧА.НАИМЕНОВАНИЕ, ФАМИЛИЯ, ИМЯ, ОТЧЕСТВО, ДОЛЖНОСТЬ.НАИМЕНОВАНИЕ, "
           "КЛЮЧИ.КОД_КЛЮЧА FROM ((КЛЮЧИ LEFT JOIN ТИП_КЛЮЧА ON КЛЮЧИ.КОД_ТИПА_КЛЮЧА = ТИП_КЛЮЧА.КОД_ТИПА_КЛЮЧА) "
           "LEFT JOIN ПЕРСОНАЛ ON КЛЮЧИ.КОД_ПЕРСОНАЛА = ПЕРСОНАЛ.КОД_ПЕРСОНАЛА) LEFT JOIN ДОЛЖНОСТЬ ON "
           "ДОЛЖНОСТЬ.КОД_ДОЛЖНОСТИ = ПЕРСОНАЛ.КОД_ДОЛЖНОСТИ WHERE КЛЮЧИ.КОД_ПРИБОРА=? AND КЛЮЧИ.КОД_ТИПА_КЛЮЧА=3 "
           "Order By НОМЕР_КЛЮЧА",
           {panel});
       !rs.Eof(); rs.MoveNext()) {
    GangwayKeyRow r;
    // A key with a null number is listed as number 0.
    r.number = rs[0].IsNull() ? 0 : rs[0].ToLong();
    r.type = Q(rs[1]);
    r.owner = OwnerText(Q(rs[2]), Q(rs[3]), Q(rs[4]), Q(rs[5]));
    r.code = rs[6].ToLong();
    // Partitions are looked up once per key, which also tells whether the key is linked to this
    // access point.
    const KeyPartitions opens = PartitionsOfKey(r.code, accessPoint);
    r.partitions = QString::fromStdString(opens.numbers);
    r.linked = opens.includes;
    // In view only the keys linked to this access point are kept. Otherwise every access key of
    // the panel is listed, so links can be ticked.
    if (view && !r.linked) continue;
    out.push_back(r);
  }
  return out;
}

bool KeyMayLeaveAccessPoint(std::int32_t accessPoint, std::int32_t key) {
  // True when the key is linked to at least one partition other than this access point.
  return library::QueryLongValue("SELECT Count(*) FROM [Р-К] WHERE КОД_РАЗДЕЛА<>? AND КОД_КЛЮЧА=?",
                                 {accessPoint, key}) != 0;
}

void SaveGangway(const GangwayChange& c) {
  core::SharedState& s = core::Shared();
  vx::db::Database& db = s.LocalBase;
  vx::db::Transaction transaction(db);
  db.Execute("UPDATE РАЗДЕЛ SET  НАИМЕНОВАНИЕ=? , CardCollector=? WHERE КОД_РАЗДЕЛА=?",
             {Value(c.name), c.cardCollector ? 1 : 0, c.accessPoint});
  library::AddJournalRecord(library::JournalOperation::Changed, c.accessPoint, model::cls::AccessPoint, std::string());
  for (const GangwayChange::Key& k : c.keys) {
    // Only changed ticks touch [Р-К]: new ticks insert a link and cleared ticks delete one.
    // Unchanged keys cause no write.
    if (k.ticked && !k.linked)
      db.Execute("INSERT INTO [Р-К] (КОД_КЛЮЧА, КОД_РАЗДЕЛА) VALUES(?,?)", {k.code, c.accessPoint});
    else if (!k.ticked && k.linked)
      db.Execute("DELETE * FROM [Р-К] WHERE КОД_РАЗДЕЛА=? AND КОД_КЛЮЧА=?", {c.accessPoint, k.code});
  }
  // Both readers are always written, so "no direction" stores 0 for each.
  const auto [first, second] = ReaderDirections(c.direction);
  db.Execute("UPDATE СЧИТЫВАТЕЛЬ SET НАПРАВЛЕНИЕ=? WHERE НОМЕР=1 AND КОД_ПРИБОРА=?", {first, c.panel});
  db.Execute("UPDATE СЧИТЫВАТЕЛЬ SET НАПРАВЛЕНИЕ=? WHERE НОМЕР=2 AND КОД_ПРИБОРА=?", {second, c.panel});
  transaction.Commit();
  // Reached only after the commit, so a failed save leaves PanelChanged as it was.
  s.PanelChanged = true;
}

}  // namespace vx::editors
