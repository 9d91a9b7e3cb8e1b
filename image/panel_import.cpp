// The import of a read-back panel image: the dump, the decoding
// (import_decode.cpp, import_partitions.cpp), the write of the new panel in
// one transaction, and the tree brought to the new panel's node.
#include "image/panel_import.h"

#include <QString>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "library/block_creation.h"
#include "library/panel_image.h"
#include "model/codes.h"
#include "model/node_key.h"
#include "model/parameter_image.h"
#include "model/schedule_layout.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tree_view.h"
#include "tree/tree_engine.h"

namespace vx::image {

namespace {

namespace cls = model::cls;
namespace sel = model::sel;
using db::Value;

// Builds the ДАННЫЕ of each record: the image of a new record of its class
// and type (the forms engine's loader, through CurrentSelection), with the
// decoded parameters written in by their kinds. Parameter metadata is read
// once per import.
class RecordImages {
 public:
  explicit RecordImages(db::Database& db) : db_(db) {}

  // Sets this class's selection to code 0 with the decoded type and number so that
  // library::NewRecordImage gives the image of a new record of that type. Each decoded parameter
  // is then written at its field's offset, with its type and size. The selection stays changed
  // afterwards; InsertImportedPanel puts it back.
  model::Image Make(int classId, std::int32_t type, std::int32_t number, const DecodedParameters& values) {
    model::SelectionArray& cur = core::Shared().CurrentSelection;
    cur(sel::Code, classId) = 0;
    cur(sel::Type, classId) = type;
    cur(sel::Number, classId) = number;
    model::Image image = library::NewRecordImage(classId);
    for (const auto& [id, value] : values) {
      const Field& f = FieldOf(id);
      model::WriteParametrValue(image, f.offset, f.typeValue, f.sizeValue, Value(value));
    }
    return image;
  }

 private:
  using Field = model::ParametrField;
  // Reads each parameter's metadata from the database once and caches it. The returned reference
  // stays valid because std::map never moves its nodes when other entries are added.
  const Field& FieldOf(int id) {
    auto it = fields_.find(id);
    if (it != fields_.end()) return it->second;
    // An unknown parameter would be placed at offset 0, over another one.
    const std::optional<Field> f = model::FindParametrField(db_, id);
    if (!f) throw ImportRefused("parameter " + std::to_string(id) + " is not described");
    return fields_.emplace(id, *f).first->second;
  }

  db::Database& db_;
  std::map<int, Field> fields_;
};

// Writes the panel's rows one table at a time. After each insert it reads back the new row's code
// into the decoded record, so later rows can refer to it by position.
class Writer {
 public:
  Writer(ImportedPanel& p, std::int32_t site) : p_(p), site_(site), db_(core::Shared().LocalBase), images_(db_) {}

  // Checks the site first, so no row is inserted for a site that is missing. SettleRemainingZones
  // runs before any write, so the zones loop sees their final values.
  void Run() {
    // A panel of no site would be written where no tree shows it.
    db::Recordset site = db_.OpenRecordset("SELECT Count(*) FROM ОБЪЕКТ WHERE КОД_ОБЪЕКТА=?", {Value(site_)});
    if (site.Eof() || site[0].ToLong() == 0) throw ImportRefused("site " + std::to_string(site_) + " does not exist");
    SettleRemainingZones(p_);
    Panel();
    for (ImportedBlock& b : p_.blocks) {
      Insert("INSERT INTO БЛОК (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА, ВЕРСИЯ) VALUES (?, ?, ?, ?, ?)",
             {site_, p_.code, b.blockType, b.number, b.version});
      // The new row's code is taken as the table's highest КОД_БЛОКА right after the insert. The
      // same pattern follows for outputs, partitions, zones and keys.
      b.code = Max("SELECT MAX(КОД_БЛОКА) FROM БЛОК");
    }
    for (ImportedOutput& o : p_.outputs) {
      // An output's image carries only one decoded value: its mode, written as parameter 509.
      const model::Image image = images_.Make(cls::Output, o.outputType, o.number, {{509, o.mode}});
      Insert(
          "INSERT INTO ВЫХОД (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА, КОД_РЕЖИМА, "
          "ДАННЫЕ, ХАРАКТЕРИСТИКА) VALUES (?, ?, ?, ?, ?, ?, ?, '')",
          {site_, p_.code, BlockCode(o.blockIndex), o.outputType, o.number, o.mode, Value(image)});
      o.code = Max("SELECT MAX(КОД_ВЫХОДА) FROM ВЫХОД");
    }
    for (ImportedPartition& r : p_.partitions) {
      Insert(
          "INSERT INTO РАЗДЕЛ (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА, НАИМЕНОВАНИЕ) "
          "VALUES (?, ?, ?, ?, ?, ?)",
          {site_, p_.code, BlockCode(r.blockIndex), r.partitionType, r.number,
           Value("Раздел №" + std::to_string(r.number))});
      r.code = Max("SELECT MAX(КОД_РАЗДЕЛА) FROM РАЗДЕЛ");
    }
    for (ImportedZone& z : p_.zones) {
      const model::Image image = images_.Make(cls::Zone, z.zoneType, z.number, z.parameters);
      Insert(
          "INSERT INTO ЗОНА (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ, ДАННЫЕ, "
          "КРУГЛОСУТОЧНАЯ, ХАРАКТЕРИСТИКА) VALUES (?, ?, ?, ?, ?, ?, ?, ?, '')",
          {site_, p_.code, BlockCode(z.blockIndex), PartitionCode(z.partitionIndex), z.zoneType, z.number, Value(image),
           Value(z.roundTheClock)});
      z.code = Max("SELECT MAX(КОД_ЗОНЫ) FROM ЗОНА");
    }
    for (ImportedKey& k : p_.keys) {
      const model::Image image = images_.Make(cls::Key, k.keyType, k.number, {});
      Insert(
          "INSERT INTO КЛЮЧИ (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА, ИДЕНТИФИКАТОР, ДАННЫЕ, "
          "ХАРАКТЕРИСТИКА) VALUES (?, ?, ?, ?, ?, ?, '')",
          {site_, p_.code, k.keyType, k.number, Value(k.identifier), Value(image)});
      k.code = Max("SELECT MAX(КОД_КЛЮЧА) FROM КЛЮЧИ");
      // A partition index of 0 means the key has no partition, so no [Р-К] link is written.
      // Otherwise the index is 1-based into p_.partitions, whose codes are already filled in.
      if (k.partitionIndex != 0)
        Insert("INSERT INTO [Р-К](КОД_РАЗДЕЛА,КОД_КЛЮЧА) VALUES(?,?)", {PartitionCode(k.partitionIndex), k.code});
    }
  }

 private:
  void Panel() {
    // Numbers the panel one above the highest НОМЕР_ПРИБОРА in the whole table, or 1 when the
    // table has no panels. For example, highest 7 gives 8.
    const std::int32_t number = Max("SELECT IIF(IsNull(MAX(НОМЕР_ПРИБОРА))=True,1,MAX(НОМЕР_ПРИБОРА)+1) FROM ПРИБОР");
    const model::Image image = images_.Make(cls::Panel, p_.panelType, number, p_.parameters);
    Insert(
        "INSERT INTO ПРИБОР (КОД_ОБЪЕКТА, КОД_ТП, ВЕРСИЯ, РЕЖИМ, НОМЕР_ПРИБОРА, ХАРАКТЕРИСТИКА, ВРЕМЯ_ИЗМЕНЕНИЯ, "
        "ВРЕМЯ_ВЫГРУЗКИ, АТРИБУТ, ЗАПИСЬ, ДАННЫЕ, РАСПИСАНИЕ) VALUES (?, ?, ?, 0, ?, ?, Now, Null, 0, 1, ?, ?)",
        {site_, p_.panelType, p_.version, number, Value(kImportedPanelText), Value(image),
         Value(model::EmptyScheduleImage())});
    p_.code = Max("SELECT MAX(КОД_ПРИБОРА) FROM ПРИБОР");
  }

  void Insert(const char* sql, const std::vector<Value>& values) { db_.Execute(sql, values); }
  std::int32_t Max(const char* sql) {
    db::Recordset rs = db_.OpenRecordset(sql);
    // An empty or Null result throws, which ends Run before the transaction is committed.
    if (rs.Eof() || rs[0].IsNull()) throw ImportRefused(std::string("no code from ") + sql);
    return static_cast<std::int32_t>(rs[0].ToLong());
  }
  // Index 0 gives code 0 (no block). Index n gives the code of block n-1. at() throws
  // std::out_of_range for an index past the end, and that also aborts the import.
  std::int32_t BlockCode(std::size_t index) const { return index == 0 ? 0 : p_.blocks.at(index - 1).code; }
  std::int32_t PartitionCode(std::size_t index) const { return index == 0 ? 0 : p_.partitions.at(index - 1).code; }

  ImportedPanel& p_;
  std::int32_t site_;
  db::Database& db_;
  RecordImages images_;
};

// Inserts the panel's node under its site in tree 1 and selects it. The
// panel is written by then: a tree that does not show the site, or a
// refresh that fails, leaves the selection where it was.
void ShowInTree(std::int32_t site, std::int32_t panel) {
  // The panel is already committed here, so a failed refresh only skips the selection of the node.
  try {
    tree::RefreshTree(tree::RefreshKind::Insert, cls::Panel, panel, 1, 0, false, "");
  } catch (const std::exception&) {
    return;
  }
  ui::KeyedTreeView* view = tree::FindTreeControl(1);
  // Looks the node up by its key: "B2" followed by the formatted site code and panel code.
  ui::TreeNode* node =
      view ? view->Find(QString::fromStdString("B2" + model::FormatNodeCode(site) + model::FormatNodeCode(panel)))
           : nullptr;
  if (!node) return;
  node->EnsureVisible();
  view->SetSelectedNode(node);
}

}  // namespace

std::int32_t InsertImportedPanel(ImportedPanel& panel, std::int32_t siteCode) {
  core::SharedState& s = core::Shared();
  const model::SelectionArray kept = s.CurrentSelection;
  // The writer works on a copy, so the caller's panel gets its codes only after the commit. After
  // a failure it is left untouched.
  ImportedPanel work = panel;
  try {
    // If anything throws before Commit, the transaction ends uncommitted and no row of the panel
    // remains.
    db::Transaction transaction(s.LocalBase);
    Writer(work, siteCode).Run();
    transaction.Commit();
  } catch (...) {
    // The selection is restored on both the failure path and the success path, because
    // RecordImages::Make overwrites the selection's code, type and number.
    s.CurrentSelection = kept;
    throw;
  }
  s.CurrentSelection = kept;
  panel = std::move(work);
  return panel.code;
}

bool ImportPanelImage(std::int32_t siteCode) {
  try {
    const library::ImageBytes& image = library::ExportBuffer();
    // The dump is written before decoding. If it cannot be written, the import is refused before
    // anything reaches the database.
    if (!library::WriteImageDump(kReadBackDumpFile, image)) throw ImportRefused("arrRead.bin cannot be written");
    ImportedPanel panel = DecodeReadBackImage(image);
    const std::int32_t code = InsertImportedPanel(panel, siteCode);
    // The tree places the new node under the site of the selection.
    model::SelectionArray& cur = core::Shared().CurrentSelection;
    // These values are set after InsertImportedPanel has restored the selection, so they remain in
    // CurrentSelection for the tree and for the caller.
    cur(sel::Code, cls::Site) = siteCode;
    cur(sel::Code, cls::Panel) = code;
    cur(sel::Type, cls::Panel) = panel.panelType;
    ShowInTree(siteCode, code);
    return true;
  } catch (const std::exception&) {
    ui::MsgBox(QString::fromUtf8(kImportFailedText), ui::vbCritical);
    return false;
  }
}

}  // namespace vx::image
