/*
 * Copies a version-1.0.2 data file into the current data through the front end, and offers that
 * copy at start-up and from the menu. Importer walks the old file top down (sites, then their
 * employees and panels, then each panel's blocks, outputs, partitions, zones and keys), keeping
 * the new codes of the current parent rows in members so that each child row points at its new
 * parent. The old file is opened through OpenedLegacyFile into the one shared LegacyBase()
 * connection, recognised by RecognizeLegacyDatabase, and then handed to ImportLegacyDatabase. That
 * function wraps the whole walk, and the PCNDB.Convert mark, in one write transaction. FailureText
 * turns any failure into the message the user is shown.
 */
#include "core/legacy_import.h"

#include <QCoreApplication>
#include <QString>
#include <QWidget>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "core/legacy_packing.h"
#include "core/loop_types.h"
#include "core/progress_window.h"
#include "core/shared_state.h"
#include "model/parameter_image.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"

namespace vx::core {

using vx::db::Database;
using vx::db::Value;

const char* const kImportErrorText = "Ошибка импорта данных! Возможно данный файл не является базой данных.";
const char* const kImportFailedText = "Ошибка импорта данных!";
const char* const kWrongLegacyVersionText = "Неправильная версия базы данных! Импорт невозможен!";
const char* const kLegacyFoundQuestion = "Обнаружена база данных версии 1.0.2! Выполнить импорт данных?";
const char* const kAlreadyConvertedQuestion = "Конвертация базы данных уже была произведена. Выполнить импорт данных?";

namespace {

// The first `n` characters of a text, counted as the database counts them
// (a character made of two UTF-16 units is one, and never split); Null
// stays Null.
Value Left(const Value& v, int n) {
  // Null is returned untouched. Otherwise the loop counts characters, not UTF-16 units: a high
  // surrogate followed by a low one moves `units` by 2, so n=1 on a text that starts with such a
  // pair keeps both units.
  if (v.IsNull()) return v;
  const QString text = QString::fromStdString(v.ToText());
  qsizetype units = 0;
  for (int chars = 0; chars < n && units < text.size(); ++chars)
    units += text[units].isHighSurrogate() && units + 1 < text.size() && text[units + 1].isLowSurrogate() ? 2 : 1;
  return Value(text.left(units).toStdString());
}

// a & " " & b, Null counting as empty.
std::string Joined(const Value& a, const Value& b) { return a.ToText() + " " + b.ToText(); }

// Returns the first column of the first row, or 0 when there is no row or the value is Null.
// Callers use that 0 to mean "none yet", as in ImportUnassigned.
std::int32_t ScalarLong(Database& db, const std::string& sql, const std::vector<Value>& params = {}) {
  auto rs = db.OpenRecordset(sql, params);
  if (rs.Eof() || rs[0].IsNull()) return 0;
  return rs[0].ToLong();
}

using Row = std::vector<std::pair<const char*, Value>>;

// Adds one row with exactly these columns and returns its new code.
std::int32_t AddRow(Database& local, const char* table, const char* /*counter*/, const Row& row) {
  // The column list and the "?" marks are built in the same order as `values`, so each value binds
  // to its column. Only the columns named in `row` are written; the rest take the table's
  // defaults.
  std::string sql = std::string("INSERT INTO ") + table + " (";
  std::string marks;
  std::vector<Value> values;
  values.reserve(row.size());
  for (const auto& [name, value] : row) {
    if (!values.empty()) {
      sql += ", ";
      marks += ",";
    }
    sql += name;
    marks += "?";
    values.push_back(value);
  }
  sql += ") VALUES (" + marks + ")";
  local.Execute(sql, values);
  // The new code is the table's counter: the key the insert itself gave.
  return static_cast<std::int32_t>(local.LastInsertId());
}

// One run of the import.
class Importer {
 public:
  // The packer reads the old file and writes the new one, through the same two connections as the
  // import.
  Importer(Database& legacy, Database& local) : legacy_(legacy), local_(local), packer_(legacy, local) {}

  void Run(const std::function<void()>& step) {
    // Kept in a member so that ImportPanel can step the progress once per panel it imports.
    step_ = step;
    auto sites = legacy_.OpenRecordset("SELECT * FROM ОБЪЕКТ ORDER BY КОД_ОБЪЕКТА");
    for (; !sites.Eof(); sites.MoveNext()) ImportSite(sites);
  }

 private:
  void ImportSite(const vx::db::Recordset& old) {
    // IIF turns an empty ОБЪЕКТ into number 1; otherwise the number is one above the highest, e.g.
    // 7 when the highest is 6.
    const std::int32_t number =
        ScalarLong(local_, "SELECT IIF(IsNull(MAX(НОМЕР_ОБЪЕКТА))=True,1,MAX(НОМЕР_ОБЪЕКТА)+1) FROM ОБЪЕКТ");
    site_ = AddRow(local_, "ОБЪЕКТ", "КОД_ОБЪЕКТА",
                   {{"ХАРАКТЕРИСТИКА", old["ХАРАКТЕРИСТИКА"]},
                    {"НАИМЕНОВАНИЕ", Left(old["НАИМЕНОВАНИЕ"], 255)},
                    {"АДРЕС", old["АДРЕС"]},
                    {"НОМЕР_ОБЪЕКТА", number}});
    // Each site gets one new division, and every employee of the site is placed in it.
    local_.Execute("INSERT INTO ПОДРАЗДЕЛЕНИЕ(КОД_ОБЪЕКТА, НАИМЕНОВАНИЕ) VALUES(?,'Персонал')", {site_});
    division_ = static_cast<std::int32_t>(local_.LastInsertId());
    const Value oldSite = old["КОД_ОБЪЕКТА"];

    // The pairs are cleared for each site, so AddKey matches an owner only among the employees of
    // the same site.
    employees_.clear();
    auto staff = legacy_.OpenRecordset("SELECT * FROM ПЕРСОНАЛ WHERE КОД_ОБЪЕКТА=? ORDER BY КОД_ПЕРСОНАЛА", {oldSite});
    for (; !staff.Eof(); staff.MoveNext()) {
      Row row{{"КОД_ОБЪЕКТА", site_},
              {"КОД_ПОДРАЗДЕЛЕНИЯ", division_},
              {"ФАМИЛИЯ", Left(staff["ФАМИЛИЯ"], 100)},
              {"ИМЯ", Left(staff["ИМЯ"], 50)},
              {"ОТЧЕСТВО", Left(staff["ОТЧЕСТВО"], 50)},
              {"ТЕЛЕФОН", Left(staff["ТЕЛЕФОН"], 50)},
              {"АДРЕС", staff["АДРЕС"]}};
      // An employee without a post keeps the column empty.
      if (!staff["ДОЛЖНОСТЬ"].IsNull())
        row.emplace_back("КОД_ДОЛЖНОСТИ", FindOrAddPost(local_, staff["ДОЛЖНОСТЬ"].ToText()));
      const std::int32_t code = AddRow(local_, "ПЕРСОНАЛ", "КОД_ПЕРСОНАЛА", row);
      employees_.emplace_back(code, staff["КОД_ПЕРСОНАЛА"]);
    }

    // Only panels of old types 1, 2 and 3 are read; panels of any other type are left out of the
    // import.
    auto panels = legacy_.OpenRecordset("SELECT * FROM ПРИБОР WHERE КОД_ТП IN(1,2,3) AND КОД_ОБЪЕКТА=?", {oldSite});
    for (; !panels.Eof(); panels.MoveNext()) ImportPanel(panels);
  }

  void ImportPanel(const vx::db::Recordset& old) {
    if (step_) step_();
    const std::int32_t oldCode = old["КОД_ПРИБОРА"].ToLong();
    // Old type 1, 2 or 3 becomes 8, 9 or 10, e.g. 2 gives 9. The packer and AddZone read this
    // member for the panel type.
    panelType_ = old["КОД_ТП"].ToLong() + 7;
    std::vector<std::uint8_t> image;
    packer_.PackPanelSettings(image, oldCode, panelType_);

    const Value oldNumber = old["НОМЕР_ПРИБОРА"];
    Value number = oldNumber;
    // An old number already taken in the new file is replaced by one above the highest: with 3 and
    // 5 taken, an old 3 becomes 6.
    if (ScalarLong(local_, "SELECT Count(*) FROM ПРИБОР WHERE НОМЕР_ПРИБОРА=?", {oldNumber}) != 0)
      number = ScalarLong(local_, "SELECT MAX(НОМЕР_ПРИБОРА)+1 FROM ПРИБОР");
    panel_ = AddRow(local_, "ПРИБОР", "КОД_ПРИБОРА",
                    {{"КОД_ОБЪЕКТА", site_},
                     {"ХАРАКТЕРИСТИКА", old["ХАРАКТЕРИСТИКА"]},
                     {"ВРЕМЯ_ИЗМЕНЕНИЯ", old["ВРЕМЯ_ПРОГРАММИРОВАНИЯ"]},
                     {"ВРЕМЯ_ВЫГРУЗКИ", old["ВРЕМЯ_ПРОГРАММИРОВАНИЯ"]},
                     {"КОД_ТП", panelType_},
                     {"НОМЕР_ПРИБОРА", number},
                     {"ДАННЫЕ", Value(std::move(image))}});

    // Zones and keys in no partition go to the panel once, on its first
    // block that is not a display unit.
    unassignedDone_ = false;
    // ImportUnassigned looks the zones and keys up by this old code, because they are still keyed
    // by the old panel.
    oldPanel_ = oldCode;
    auto blocks = legacy_.OpenRecordset("SELECT * FROM БЛОК WHERE КОД_ПРИБОРА=?", {oldCode});
    for (; !blocks.Eof(); blocks.MoveNext()) ImportBlock(blocks);
  }

  // Old block types 5, 6, 2 and 1 map to 6, 7, 8 and 9. Null and any other type give Null.
  static Value NewBlockType(const Value& oldType) {
    if (oldType.IsNull()) return {};
    switch (oldType.ToLong()) {
      case 5: return Value(6);
      case 6: return Value(7);
      case 2: return Value(8);
      case 1: return Value(9);
      default: return {};
    }
  }

  void ImportBlock(const vx::db::Recordset& old) {
    const Value oldType = old["КОД_ТБ"];
    const Value oldBlock = old["КОД_БЛОКА"];
    block_ = AddRow(local_, "БЛОК", "КОД_БЛОКА",
                    {{"КОД_ОБЪЕКТА", site_},
                     {"КОД_ПРИБОРА", panel_},
                     {"КОД_ТБ", NewBlockType(oldType)},
                     {"НОМЕР_БЛОКА", old["НОМЕР_БЛОКА"]}});

    // One image serves every output of the block. Its mode byte is rewritten before each row is
    // added, so each row carries that output's own mode.
    std::vector<std::uint8_t> outputImage = packer_.NewImage(model::cls::Output);
    const int modeOffset = packer_.Offset(509);
    auto outputs = legacy_.OpenRecordset("SELECT * FROM ПЦН WHERE КОД_БЛОКА=?", {oldBlock});
    for (; !outputs.Eof(); outputs.MoveNext()) {
      model::WriteParametrValue(outputImage, modeOffset, model::kind::Byte, 1, outputs["КОД_РЕЖИМА"]);
      AddRow(local_, "ВЫХОД", "КОД_ВЫХОДА",
             {{"КОД_ОБЪЕКТА", site_},
              {"КОД_ПРИБОРА", panel_},
              {"КОД_БЛОКА", block_},
              {"КОД_РЕЖИМА", outputs["КОД_РЕЖИМА"]},
              {"КОД_ТИПА_ВЫХОДА", 1},
              {"НОМЕР_ВЫХОДА", outputs["НОМЕР_ПЦН"]},
              {"ХАРАКТЕРИСТИКА", Left(Value(Joined(outputs["НАИМЕНОВАНИЕ"], outputs["ХАРАКТЕРИСТИКА"])), 255)},
              {"ДАННЫЕ", Value(outputImage)}});
    }

    auto partitions = legacy_.OpenRecordset("SELECT * FROM РАЗДЕЛ WHERE КОД_БЛОКА=?", {oldBlock});
    for (; !partitions.Eof(); partitions.MoveNext()) {
      // partition_ holds the new code of this partition while its zones and keys are added, since
      // AddZone and AddKey read it.
      partition_ = AddRow(local_, "РАЗДЕЛ", "КОД_РАЗДЕЛА",
                          {{"КОД_ОБЪЕКТА", site_},
                           {"КОД_ПРИБОРА", panel_},
                           {"КОД_БЛОКА", block_},
                           {"КОД_ТИПА_РАЗДЕЛА", 1},
                           {"НОМЕР_РАЗДЕЛА", partitions["НОМЕР_РАЗДЕЛА"]},
                           {"НАИМЕНОВАНИЕ", Left(partitions["НАИМЕНОВАНИЕ"], 50)}});
      const Value oldPartition = partitions["КОД_РАЗДЕЛА"];
      auto zones = legacy_.OpenRecordset("SELECT * FROM ЗОНА WHERE КОД_РАЗДЕЛА=?", {oldPartition});
      for (; !zones.Eof(); zones.MoveNext()) AddZone(zones, false);
      auto keys = legacy_.OpenRecordset("SELECT * FROM КЛЮЧ WHERE КОД_РАЗДЕЛА=?", {oldPartition});
      for (; !keys.Eof(); keys.MoveNext()) AddKey(keys, false);
    }

    // The first block whose old type is Null or not 1 takes the panel's zones and keys that are in
    // no partition. unassignedDone_ makes sure this happens once per panel.
    if (!unassignedDone_ && (oldType.IsNull() || oldType.ToLong() != 1)) {
      unassignedDone_ = true;
      ImportUnassigned();
    }
  }

  void ImportUnassigned() {
    auto zones = legacy_.OpenRecordset("SELECT * FROM ЗОНА WHERE КОД_РАЗДЕЛА=0 AND КОД_ПРИБОРА=?", {oldPanel_});
    auto keys = legacy_.OpenRecordset("SELECT * FROM КЛЮЧ WHERE КОД_РАЗДЕЛА=0 AND КОД_ПРИБОРА=?", {oldPanel_});
    // Without any such zone or key, no empty partition is made.
    if (zones.Eof() && keys.Eof()) return;
    std::int32_t number = ScalarLong(local_, "SELECT MAX(НОМЕР_РАЗДЕЛА)+1 FROM РАЗДЕЛ WHERE КОД_ПРИБОРА=?", {panel_});
    // With no partition on the panel yet, MAX is Null, ScalarLong gives 0, and the number becomes
    // 1. With partitions 1 to 3 it is 4.
    if (number == 0) number = 1;
    partition_ = AddRow(local_, "РАЗДЕЛ", "КОД_РАЗДЕЛА",
                        {{"КОД_ОБЪЕКТА", site_},
                         {"КОД_ПРИБОРА", panel_},
                         {"КОД_БЛОКА", block_},
                         {"КОД_ТИПА_РАЗДЕЛА", 1},
                         {"НОМЕР_РАЗДЕЛА", number},
                         {"НАИМЕНОВАНИЕ", ""}});
    for (; !zones.Eof(); zones.MoveNext()) AddZone(zones, true);
    for (; !keys.Eof(); keys.MoveNext()) AddKey(keys, true);
  }

  void AddZone(const vx::db::Recordset& old, bool unassigned) {
    const Value oldType = old["КОД_ТЗ"];
    std::vector<std::uint8_t> image;
    // A zone with a Null type is packed as type 0. The row keeps the Null, or 4 when it is in no
    // partition.
    packer_.PackZoneSettings(image, old["КОД_ЗОНЫ"].ToLong(), oldType.IsNull() ? 0 : oldType.ToLong(), panelType_);
    AddRow(local_, "ЗОНА", "КОД_ЗОНЫ",
           {{"КОД_ОБЪЕКТА", site_},
            {"КОД_ПРИБОРА", panel_},
            {"КОД_БЛОКА", block_},
            {"КОД_РАЗДЕЛА", partition_},
            {"КОД_ТЗ", unassigned ? Value(4) : oldType},
            {"НОМЕР_ЗОНЫ", old["НОМЕР_ЗОНЫ"]},
            {"ХАРАКТЕРИСТИКА", old["ХАРАКТЕРИСТИКА"]},
            {"КРУГЛОСУТОЧНАЯ", old["КРУГЛОСУТОЧНАЯ"]},
            {"ДАННЫЕ", Value(std::move(image))}});
  }

  void AddKey(const vx::db::Recordset& old, bool unassigned) {
    Row row{{"КОД_ОБЪЕКТА", site_}, {"КОД_ПРИБОРА", panel_}};
    const Value owner = old["КОД_ПЕРСОНАЛА"];
    // An owner whose old code is not among this site's employees, or is Null, leaves the key
    // without КОД_ПЕРСОНАЛА.
    for (const auto& [code, oldCode] : employees_) {
      if (!owner.IsNull() && !oldCode.IsNull() && owner.ToInt64() == oldCode.ToInt64()) {
        row.emplace_back("КОД_ПЕРСОНАЛА", code);
        break;
      }
    }
    row.emplace_back("КОД_ТИПА_КЛЮЧА", old["КОД_ТК"]);
    row.emplace_back("НОМЕР_КЛЮЧА", old["НОМЕР_КЛЮЧА"]);
    row.emplace_back("ХАРАКТЕРИСТИКА", old["ХАРАКТЕРИСТИКА"]);
    row.emplace_back("ИДЕНТИФИКАТОР", old["ИДЕНТИФИКАТОР"]);
    // Keys that were in no partition are written blocked.
    if (unassigned) row.emplace_back("БЛОКИРОВКА", true);
    row.emplace_back("ДАННЫЕ", Value(packer_.NewImage(model::cls::Key)));
    const std::int32_t key = AddRow(local_, "КЛЮЧИ", "КОД_КЛЮЧА", row);
    // Each key is tied to the current partition_ through [Р-К].
    local_.Execute("INSERT INTO [Р-К](КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES(?,?)", {partition_, key});
  }

  Database& legacy_;
  Database& local_;
  LegacyPacker packer_;
  std::function<void()> step_;
  std::vector<std::pair<std::int32_t, Value>> employees_;  // (new code, old code)
  // The new codes of the rows now being imported. Each is overwritten when the next row at its
  // level is added, so they are valid only inside the walk that set them.
  std::int32_t site_ = 0, division_ = 0, panel_ = 0, block_ = 0, partition_ = 0;
  std::int32_t panelType_ = 0, oldPanel_ = 0;
  bool unassignedDone_ = false;
};

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

// What a failed import tells the user: a disk that refused the rows names
// its cause ("Недостаточно места на диске." …), and so does a file refused
// for the name it was chosen by (a symbolic link, one of several names);
// anything else may be the file chosen.
QString FailureText(const std::exception& e) {
  // A disk failure is checked first, then a refusal by name. When neither names a cause, the
  // generic text hints that the chosen file may not be a database.
  std::string reason = vx::db::DiskFailureReason(e);
  if (reason.empty()) reason = vx::db::NameRefusalReason(e);
  if (reason.empty()) return Text(kImportErrorText);
  return Text(kImportFailedText) + QStringLiteral(" ") + QString::fromStdString(reason);
}

// Reads Convert from the current row of PCNDB.
bool PcndbConverted(Database& local) {
  auto rs = local.OpenRecordset("SELECT * FROM PCNDB");
  return rs["Convert"].ToBool();
}

// The old file, read as it stands (no byte of it written, nothing made
// beside it) while the import has it, and let go however the import ends.
class OpenedLegacyFile {
 public:
  // Opening assigns into the shared LegacyBase(). The destructor closes it whether the import
  // returns or throws, so only one of these should exist at a time.
  OpenedLegacyFile(const std::string& path, const std::string& connect) {
    LegacyBase() = Database::Open(path, true, true, connect);
  }
  ~OpenedLegacyFile() { LegacyBase().Close(); }
  OpenedLegacyFile(const OpenedLegacyFile&) = delete;
  OpenedLegacyFile& operator=(const OpenedLegacyFile&) = delete;
};

}  // namespace

Database& LegacyBase() {
  // A function-local static: one connection, made on first use and shared by the start-up offer
  // and the menu command.
  static Database base;
  return base;
}

bool ImportLegacyDatabase(Database& legacyBase, Database& localBase, model::Progress& progress) {
  const std::int32_t panels = ScalarLong(legacyBase, "SELECT Count(*) FROM ПРИБОР");
  // The bar's length counts every old panel, with at least 1 so that a file with no panels still
  // gets a valid bar.
  progress.Start(panels > 0 ? panels : 1, kImportProgressText, 0);
  // The old file is read inside one read transaction (one lock and one
  // snapshot for the whole run); the new rows are written in one transaction.
  try {
    // The read transaction is declared first, so it ends after the write transaction is gone.
    vx::db::ReadTransaction reading(legacyBase);
    vx::db::Transaction writing(localBase);
    Importer(legacyBase, localBase).Run([&progress] { progress.Step(); });
    // The mark goes with the rows: a file holds both or neither, so an
    // import cut short is neither kept unmarked nor offered again on top.
    localBase.Execute("UPDATE PCNDB SET Convert=True");
    writing.Commit();
  } catch (...) {
    // The progress is finished on failure too. The writing transaction leaves scope without
    // Commit, and the error goes on to the caller.
    progress.Finish();
    throw;
  }
  progress.Finish();
  return true;
}

bool ImportLegacyDatabase() {
  ProgressWindow progress;
  return ImportLegacyDatabase(LegacyBase(), Shared().LocalBase, progress);
}

std::int32_t FindOrAddPost(Database& localBase, const std::string& name) {
  {
    // The inner scope closes this recordset before the INSERT below runs.
    auto rs = localBase.OpenRecordset("SELECT * FROM ДОЛЖНОСТЬ WHERE НАИМЕНОВАНИЕ=?", {name});
    if (!rs.Eof()) return rs["КОД_ДОЛЖНОСТИ"].ToLong();
  }
  localBase.Execute("INSERT INTO ДОЛЖНОСТЬ (НАИМЕНОВАНИЕ) VALUES(?)", {name});
  return static_cast<std::int32_t>(localBase.LastInsertId());
}

LegacyFormat RecognizeLegacyDatabase(Database& legacyBase) {
  for (const auto& def : legacyBase.TableDefs()) {
    // The table name is compared exactly; a file without this table is Unknown.
    if (def.name != "w02jkv5Q") continue;
    auto rs = legacyBase.OpenRecordset("SELECT * FROM [w02jkv5Q]");
    const Value ver = rs["Ver"];
    // A Ver that is Null, or not equal to 102, gives OtherVersion.
    return !ver.IsNull() && ver.ToDouble() == 102 ? LegacyFormat::Version102 : LegacyFormat::OtherVersion;
  }
  return LegacyFormat::Unknown;
}

bool OfferLegacyImport(SharedState& state, const std::string& connect) {
  // Once the mark is set, the start-up never asks again, whatever file is in the folder.
  if (PcndbConverted(state.LocalBase)) return false;
  const std::string path = state.DataFolder + "/Local.qdx";
  std::error_code ec;
  // symlink_status does not follow a link, so a link counts as present and is then refused by the
  // opening. On an error, `ec` is set and the file is treated as absent.
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return false;
  // Held in an optional so that the old file can be closed early, before the loop upgrade, and is
  // still closed on every early return.
  std::optional<OpenedLegacyFile> legacy;
  try {
    legacy.emplace(path, connect);
    if (RecognizeLegacyDatabase(LegacyBase()) != LegacyFormat::Version102) return false;
  } catch (const vx::db::DbError& e) {
    // A file refused for the name it is reached by (a symbolic link, one of
    // several names) is told, as every opening tells it, and left as it is.
    if (!vx::db::NameRefusalReason(e).empty()) ui::MsgBox(FailureText(e), ui::vbCritical);
    return false;  // not a database of ours: passed over like another version
  }
  // Any answer but Yes leaves the data and the mark as they were; the question comes again at the
  // next start.
  if (ui::MsgBox(Text(kLegacyFoundQuestion), ui::vbYesNo | ui::vbInformation) != ui::vbYes) return false;
  try {
    ProgressWindow progress;
    if (!ImportLegacyDatabase(LegacyBase(), state.LocalBase, progress)) return false;
  } catch (const vx::db::DbError& e) {
    ui::MsgBox(FailureText(e), ui::vbCritical);
    return false;
  }
  // The old file is let go before the open data file is touched again.
  legacy.reset();
  // This start has converted its loop types already: the old security
  // loops just imported are converted now, not at the next start.
  if (state.IntegrityBase.IsOpen()) UpgradeSecurityLoopTypesOnce(state.LocalBase, state.IntegrityBase);
  return true;
}

bool ImportDataCommand(SharedState& state, ui::FileDialog& dialog, const std::string& connect,
                       const std::function<void()>& connectDatabase) {
  dialog.SetDialogTitle(QStringLiteral("Путь к базе данных Ventrix версии 1.0.2"));
  dialog.SetFileName(QString());
  dialog.SetFilter(QStringLiteral("Файлы баз данных ЦФ|Local.qdx"));
  dialog.ShowOpen();
  const std::string path = dialog.FileName().trimmed().toStdString();
  // A cancelled dialog gives an empty name. is_regular_file follows links, so a link to a file
  // passes here and is judged by the opening.
  if (path.empty() || !std::filesystem::is_regular_file(path)) return false;
  try {
    std::optional<OpenedLegacyFile> legacy(std::in_place, path, connect);
    switch (RecognizeLegacyDatabase(LegacyBase())) {
      case LegacyFormat::Unknown: return false;
      case LegacyFormat::OtherVersion: ui::MsgBox(Text(kWrongLegacyVersionText), ui::vbCritical); return false;
      case LegacyFormat::Version102: break;
    }
    // A file already converted is imported again only if the user says Yes; the new rows then go
    // in beside those already there.
    if (PcndbConverted(state.LocalBase) &&
        ui::MsgBox(Text(kAlreadyConvertedQuestion), ui::vbYesNo | ui::vbInformation) != ui::vbYes)
      return false;
    ProgressWindow progress;
    if (!ImportLegacyDatabase(LegacyBase(), state.LocalBase, progress)) return false;
    legacy.reset();
    // Runs only after the old file is closed and the import has been committed.
    if (connectDatabase) connectDatabase();
    return true;
  } catch (const std::exception& e) {
    ui::MsgBox(FailureText(e), ui::vbCritical);
    return false;
  }
}

}  // namespace vx::core
