#include "reports/card_sections.h"

#include <QCoreApplication>
#include <stdexcept>

#include "core/shared_state.h"
#include "model/codes.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "reports/recordset_table.h"

namespace vx::reports {

namespace {

struct SectionInfo {
  int id;
  const char* title;
  std::vector<std::uint8_t> widths;
};

const std::vector<SectionInfo>& Sections() {
  static const std::vector<SectionInfo> sections = {
      // The mode and the type columns hold their longest texts
      // ("Круглосуточная", "Температурный датчик") on one line: at 15 per
      // cent both broke, and every zone took two lines.
      {section::PanelZones, "Зоны прибора", {5, 24, 17, 8, 46}},
      {section::PanelKeys, "Ключи прибора", {33, 33, 33}},
      {section::PanelOutputs, "Выходы прибора", {10, 10, 80}},
      {section::PanelPartitions, "Разделы прибора", {5, 30, 25, 20, 20}},
      {section::SiteEquipment, "Оборудование объекта", {30, 30, 20, 20}},
      {section::SiteKeys, "Ключи объекта", {25, 25, 25, 25}},
      {section::SitePersonnel, "Персонал объекта", {40, 20, 20, 20}},
  };
  return sections;
}

const SectionInfo& Section(int id) {
  for (const SectionInfo& s : Sections())
    if (s.id == id) return s;
  throw std::invalid_argument("No card section " + std::to_string(id));
}

std::string Join(std::initializer_list<std::string> fragments) {
  std::string sql;
  for (const std::string& f : fragments) sql += f;
  return sql;
}

// An employee's post as the employee card shows it: an employee without
// one (none chosen, code 0, or none stored) is "Сотрудник", the card's
// first entry; a code that names no post shows nothing.
std::string PostText() { return "IIf(Nz(ПЕРСОНАЛ.КОД_ДОЛЖНОСТИ,0)=0,'Сотрудник',ДОЛЖНОСТЬ.НАИМЕНОВАНИЕ)"; }

// Empties the scratch table of the keys section.
void EmptyTmpR(db::Database& db) { db.Execute("Delete * From TmpR"); }

}  // namespace

ColumnWidthArray& ColumnWidths() {
  static ColumnWidthArray widths{};
  return widths;
}

QString SectionTitle(int id) { return QString::fromUtf8(Section(id).title); }
std::vector<std::uint8_t> SectionWidths(int id) { return Section(id).widths; }

// The records a section lists lead its joins: they are found by the panel's
// or the site's code and each finds its partition, panel, type or mode by
// that table's key (a right join led by the partitions or the types would
// walk their rows of the whole file first).
std::string SectionQuery(int id) {
  switch (id) {
    case section::PanelZones:
      return Join({"SELECT ", " ЗОНА.НОМЕР_ЗОНЫ AS №, ", " ТИП_ЗОНЫ.НАИМЕНОВАНИЕ AS Тип, ",
                   " IIf(ЗОНА.КРУГЛОСУТОЧНАЯ=True,'Круглосуточная',' ') AS Режим, ",
                   " '      ' & (Format(РАЗДЕЛ.НОМЕР_РАЗДЕЛА,'<')) AS Раздел, ",
                   " Trim(ЗОНА.Характеристика) As Характеристика ",
                   " FROM (ЗОНА LEFT JOIN ТИП_ЗОНЫ ON ТИП_ЗОНЫ.КОД_ТЗ = ЗОНА.КОД_ТЗ) LEFT JOIN РАЗДЕЛ ON "
                   "РАЗДЕЛ.КОД_РАЗДЕЛА = ЗОНА.КОД_РАЗДЕЛА ",
                   " Where ЗОНА.КОД_ПРИБОРА = ?", " AND ЗОНА.КОД_ТЗ<>3 ", " ORDER BY ЗОНА.НОМЕР_ЗОНЫ"});
    case section::PanelKeys:
      return Join(
          {" SELECT Format(КЛЮЧИ.НОМЕР_КЛЮЧА,'0000') & ' ' & ТИП_КЛЮЧА.НАИМЕНОВАНИЕ AS Ключ, ",
           " Format(ПРИБОР.НОМЕР_ПРИБОРА,'0000') & ' ' & ТИП_ПРИБОРА.НАИМЕНОВАНИЕ AS Прибор, ", " КЛЮЧИ.КОД_КЛЮЧА,",
           " ПЕРСОНАЛ.ФАМИЛИЯ & ' ' & Left(ПЕРСОНАЛ.ИМЯ,1) & '. ' & Left(ПЕРСОНАЛ.ОТЧЕСТВО,1) & '.' AS Владелец ",
           " FROM ((((КЛЮЧИ ", " LEFT JOIN ПЕРСОНАЛ ON КЛЮЧИ.КОД_ПЕРСОНАЛА = ПЕРСОНАЛ.КОД_ПЕРСОНАЛА) ",
           " LEFT JOIN ДОЛЖНОСТЬ ON ПЕРСОНАЛ.КОД_ДОЛЖНОСТИ = ДОЛЖНОСТЬ.КОД_ДОЛЖНОСТИ) ",
           " LEFT JOIN ТИП_КЛЮЧА ON КЛЮЧИ.КОД_ТИПА_КЛЮЧА = ТИП_КЛЮЧА.КОД_ТИПА_КЛЮЧА) ",
           " LEFT JOIN ПРИБОР ON КЛЮЧИ.КОД_ПРИБОРА = ПРИБОР.КОД_ПРИБОРА) ",
           " LEFT JOIN ТИП_ПРИБОРА ON ПРИБОР.КОД_ТП = ТИП_ПРИБОРА.КОД_ТП ", " WHERE КЛЮЧИ.КОД_ПРИБОРА=?",
           " ORDER BY ПРИБОР.НОМЕР_ПРИБОРА, КЛЮЧИ.НОМЕР_КЛЮЧА"});
    case section::PanelOutputs:
      return Join({"SELECT ", " ТИП_ВЫХОДА.НАИМЕНОВАНИЕ as Тип, ",
                   " IIF(IsNull(ВЫХОД.НОМЕР_ВЫХОДА)=True,' ',ВЫХОД.НОМЕР_ВЫХОДА) as №, ",
                   " IIF(ВЫХОД.КОД_ТИПА_ВЫХОДА=1,ТИП_РЕЖИМА.НАИМЕНОВАНИЕ,'') as Режим ",
                   " FROM (ВЫХОД LEFT JOIN ТИП_РЕЖИМА ON ТИП_РЕЖИМА.КОД_РЕЖИМА = ВЫХОД.КОД_РЕЖИМА) LEFT JOIN "
                   "ТИП_ВЫХОДА ON ВЫХОД.КОД_ТИПА_ВЫХОДА=ТИП_ВЫХОДА.КОД_ТИПА_ВЫХОДА Where ВЫХОД.КОД_ПРИБОРА =?",
                   " ORDER BY ВЫХОД.КОД_ТИПА_ВЫХОДА,ВЫХОД.НОМЕР_ВЫХОДА"});
    case section::PanelPartitions:
      return Join({"SELECT ", " РАЗДЕЛ.НОМЕР_РАЗДЕЛА as №, ", " РАЗДЕЛ.НАИМЕНОВАНИЕ as Наименование, ",
                   " format(ОБЪЕКТ.НОМЕР_ОБЪЕКТА,'0000') & ' '& ОБЪЕКТ.НАИМЕНОВАНИЕ as Объект, ",
                   " (SELECT Count(*) FROM ЗОНА WHERE КОД_РАЗДЕЛА=[РАЗДЕЛ].[КОД_РАЗДЕЛА]) as КоличествоЗон, ",
                   " (SELECT Count(*) FROM КЛЮЧИ WHERE КОД_КЛЮЧА IN (SELECT КОД_КЛЮЧА FROM [Р-К] WHERE "
                   "КОД_РАЗДЕЛА=[РАЗДЕЛ].[КОД_РАЗДЕЛА])) as КоличествоКлючей ",
                   " FROM РАЗДЕЛ LEFT JOIN ОБЪЕКТ ON РАЗДЕЛ.КОД_ОБЪЕКТА=ОБЪЕКТ.КОД_ОБЪЕКТА Where КОД_ТИПА_РАЗДЕЛА=1 "
                   "AND РАЗДЕЛ.КОД_ПРИБОРА=?",
                   " ORDER BY РАЗДЕЛ.НОМЕР_РАЗДЕЛА "});
    case section::SiteEquipment:
      return Join({" SELECT Format(ПРИБОР.НОМЕР_ПРИБОРА,'0000') & ' ' &  ТИП_ПРИБОРА.НАИМЕНОВАНИЕ as Прибор, ",
                   " Format(РАЗДЕЛ.НОМЕР_РАЗДЕЛА,'0000') & ' ' & РАЗДЕЛ.НАИМЕНОВАНИЕ as Раздел, ",
                   " (SELECT Count(*) FROM ЗОНА WHERE КОД_РАЗДЕЛА=[РАЗДЕЛ].[КОД_РАЗДЕЛА]) as КоличествоЗон,",
                   " (SELECT Count(*) FROM КЛЮЧИ WHERE КОД_КЛЮЧА IN (SELECT КОД_КЛЮЧА FROM [Р-К] WHERE "
                   "КОД_РАЗДЕЛА=[РАЗДЕЛ].[КОД_РАЗДЕЛА])) as КоличествоКлючей ",
                   " FROM (РАЗДЕЛ LEFT JOIN ПРИБОР ON ПРИБОР.КОД_ПРИБОРА = РАЗДЕЛ.КОД_ПРИБОРА) ",
                   " LEFT JOIN ТИП_ПРИБОРА ON ПРИБОР.КОД_ТП = ТИП_ПРИБОРА.КОД_ТП WHERE РАЗДЕЛ.КОД_ТИПА_РАЗДЕЛА<3 AND "
                   "РАЗДЕЛ.КОД_ОБЪЕКТА=?",
                   " ", " ORDER BY ПРИБОР.НОМЕР_ПРИБОРА,РАЗДЕЛ.НОМЕР_РАЗДЕЛА"});
    case section::SiteKeys:
      return Join({" SELECT Format(КЛЮЧИ.НОМЕР_КЛЮЧА,'0000') & ' ' & ТИП_КЛЮЧА.НАИМЕНОВАНИЕ AS Ключ, ",
                   " Format(ПРИБОР.НОМЕР_ПРИБОРА,'0000') & ' ' & ТИП_ПРИБОРА.НАИМЕНОВАНИЕ AS Прибор, ",
                   " (Select TOP 1 Format(НОМЕР_РАЗДЕЛА,'0000') & ' ' & НАИМЕНОВАНИЕ from РАЗДЕЛ where КОД_РАЗДЕЛА "
                   "in(Select КОД_РАЗДЕЛА from [Р-К] where КОД_КЛЮЧА=[КЛЮЧИ].[КОД_КЛЮЧА])) AS Раздел, ",
                   " ПЕРСОНАЛ.ФАМИЛИЯ & ' ' & Left(ПЕРСОНАЛ.ИМЯ,1) & '. ' & Left(ПЕРСОНАЛ.ОТЧЕСТВО,1) & '. - ' & "
                   "IIf(ПЕРСОНАЛ.КОД_ПЕРСОНАЛА Is Null, Null, " +
                       PostText() + ") AS Владелец ",
                   " FROM (((КЛЮЧИ LEFT JOIN ПЕРСОНАЛ ON КЛЮЧИ.КОД_ПЕРСОНАЛА = ПЕРСОНАЛ.КОД_ПЕРСОНАЛА) ",
                   " LEFT JOIN ДОЛЖНОСТЬ ON ПЕРСОНАЛ.КОД_ДОЛЖНОСТИ = ДОЛЖНОСТЬ.КОД_ДОЛЖНОСТИ) ",
                   " LEFT JOIN ТИП_КЛЮЧА ON КЛЮЧИ.КОД_ТИПА_КЛЮЧА = ТИП_КЛЮЧА.КОД_ТИПА_КЛЮЧА) ", " LEFT JOIN (ПРИБОР ",
                   " LEFT JOIN ТИП_ПРИБОРА ON ПРИБОР.КОД_ТП = ТИП_ПРИБОРА.КОД_ТП) ON КЛЮЧИ.КОД_ПРИБОРА = "
                   "ПРИБОР.КОД_ПРИБОРА",
                   " WHERE ПРИБОР.КОД_ОБЪЕКТА=?", " ORDER BY ПРИБОР.НОМЕР_ПРИБОРА, КЛЮЧИ.НОМЕР_КЛЮЧА"});
    case section::SitePersonnel:
      return Join({" SELECT ПЕРСОНАЛ.ФАМИЛИЯ & ' ' & ПЕРСОНАЛ.ИМЯ  & ' ' & ПЕРСОНАЛ.ОТЧЕСТВО as ФИО, ",
                   " " + PostText() + " AS Должность, ", " ПОДРАЗДЕЛЕНИЕ.НАИМЕНОВАНИЕ as Подразделение, ",
                   " (SELECT Count(*) FROM КЛЮЧИ WHERE КОД_ПЕРСОНАЛА=[ПЕРСОНАЛ].[КОД_ПЕРСОНАЛА]) as КоличествоКлючей",
                   " FROM (ПЕРСОНАЛ LEFT JOIN ДОЛЖНОСТЬ ON ПЕРСОНАЛ.КОД_ДОЛЖНОСТИ = ДОЛЖНОСТЬ.КОД_ДОЛЖНОСТИ) ",
                   " LEFT JOIN ПОДРАЗДЕЛЕНИЕ ON ПЕРСОНАЛ.КОД_ПОДРАЗДЕЛЕНИЯ = ПОДРАЗДЕЛЕНИЕ.КОД_ПОДРАЗДЕЛЕНИЯ ",
                   " WHERE ПЕРСОНАЛ.КОД_ОБЪЕКТА=?", " ORDER BY ПЕРСОНАЛ.ФАМИЛИЯ,ПЕРСОНАЛ.ИМЯ,ПЕРСОНАЛ.ОТЧЕСТВО "});
    default: throw std::invalid_argument("No card section " + std::to_string(id));
  }
}

std::string KeyPartitionsQuery() {
  return "SELECT * FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА IN(SELECT КОД_РАЗДЕЛА FROM [Р-К] WHERE КОД_КЛЮЧА=?) ORDER BY "
         "НОМЕР_РАЗДЕЛА";
}

void PrintCardSection(int id) {
  core::SharedState& s = core::Shared();
  ColumnWidthArray& widths = ColumnWidths();
  widths.fill(0);
  const int owner = id <= section::PanelPartitions ? model::cls::Panel : model::cls::Site;
  db::Database& db = s.LocalBase;
  db::Recordset records = db.OpenRecordset(SectionQuery(id), {db::Value(s.CurrentSelection(model::sel::Code, owner))});
  const std::vector<std::uint8_t> shares = SectionWidths(id);
  std::copy(shares.begin(), shares.end(), widths.begin());

  if (id != section::PanelKeys) {
    PrintRecordsetTable(SectionTitle(id), records, widths);
  } else {
    // The keys with all their partitions go through TmpR, one row a key,
    // in one transaction: emptied, filled, read out and emptied again, it
    // commits once, however many keys the panel has (a commit a key waited
    // for the disk a key). The table is read whole at its opening, so it is
    // printed after the commit: nothing that runs while it is drawn meets
    // the transaction.
    db::Recordset table;
    db.BeginTrans();
    try {
      EmptyTmpR(db);
      db::Recordset rows = db.OpenRecordset("TmpR");
      for (; !records.Eof(); records.MoveNext()) {
        rows.AddNew();
        rows.Set("Ключ", records["Ключ"]);
        rows.Set("ПРИБОР", records["Прибор"]);
        rows.Set("Владелец", records["Владелец"]);
        std::string numbers;
        db::Recordset partitions = db.OpenRecordset(KeyPartitionsQuery(), {records["КОД_КЛЮЧА"]});
        for (; !partitions.Eof(); partitions.MoveNext()) {
          if (!numbers.empty()) numbers += ", ";
          numbers += partitions["НОМЕР_РАЗДЕЛА"].ToText();
        }
        if (!numbers.empty()) rows.Set("Раздел", numbers);
        rows.Update();
      }
      table = db.OpenRecordset("SELECT Ключ,Раздел,Владелец FROM TmpR ");
      EmptyTmpR(db);
      db.CommitTrans();
    } catch (...) {
      // The scratch rows never outlive the failure: TmpR is as it was.
      if (db.InTransaction()) {
        try {
          db.Rollback();
        } catch (...) {
          // The failure that ended the section goes on below.
        }
      }
      throw;
    }
    PrintRecordsetTable(SectionTitle(id), table, widths);
  }
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

}  // namespace vx::reports
