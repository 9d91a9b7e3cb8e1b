#pragma once
// A front end built from data/localbase.sql (with the shipped tree rows),
// linked to a data file built from data/integrity.sql, holding a small
// configuration: two sites, panels of three types with their parts, and a
// division with an employee (the two files are built once per process and
// copied for each test). The component tree is filled into a keyed tree
// view registered as tree 1.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "fixtures/data_files.h"
#include "fixtures/template_cache.h"
#include "platform/db/database.h"
#include "platform/db/script.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/window_registry.h"
#include "tree/tree_engine.h"

namespace vx::tree::testing {

// One line per node, depth first, indented by two blanks per level: key,
// text and, when set, the tag, a "*" for bold and a colour other than black.
inline std::vector<std::string> Dump(const ui::KeyedTreeView& tree) {
  std::vector<std::string> out;
  std::function<void(ui::TreeNode*, int)> walk = [&](ui::TreeNode* n, int depth) {
    std::string line =
        std::string(static_cast<size_t>(depth) * 2, ' ') + n->Key().toStdString() + " " + n->Text().toStdString();
    if (!n->Tag().isEmpty()) line += " [" + n->Tag().toStdString() + "]";
    if (n->Bold()) line += " *";
    const QColor c = n->ForeColor();
    if (c.isValid() && c != QColor(0, 0, 0)) line += " " + c.name().toStdString();
    out.push_back(line);
    for (ui::TreeNode* child : n->ChildNodes()) walk(child, depth + 1);
  };
  for (ui::TreeNode* r : tree.RootNodes()) walk(r, 0);
  return out;
}

// The scripts the build makes a shipped database from, in order, as
// data/CMakeLists.txt names them ("vx_database(<name> <scripts>…)", on one
// line or several).
inline std::vector<std::string> ShippedScripts(const std::string& name) {
  std::ifstream in(fixtures::DataScript("CMakeLists.txt"));
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string head = "vx_database(" + name;
  for (size_t at = text.find(head); at != std::string::npos; at = text.find(head, at + 1)) {
    const size_t from = at + head.size();
    if (from >= text.size() || !std::isspace(static_cast<unsigned char>(text[from]))) continue;
    std::istringstream words(text.substr(from, text.find(')', from) - from));
    std::vector<std::string> scripts;
    for (std::string w; words >> w;) scripts.push_back(fixtures::DataScript(w));
    return scripts;
  }
  return {};
}

inline void RunShippedScripts(db::Database& db, const std::string& name) {
  const auto scripts = ShippedScripts(name);
  ASSERT_FALSE(scripts.empty()) << name;
  for (const auto& s : scripts) db::RunSqlScriptFile(db, s);
}

inline std::vector<std::string> Keys(const ui::KeyedTreeView& tree) {
  std::vector<std::string> out;
  for (const std::string& line : Dump(tree)) {
    const size_t b = line.find_first_not_of(' ');
    out.push_back(line.substr(b, line.find(' ', b) - b));
  }
  return out;
}

// Ticks or clears a node's check box as the user does, through the view.
inline void UserTick(ui::KeyedTreeView& tree, const QString& key, bool on) {
  ui::TreeNode* node = tree.Find(key);
  ASSERT_NE(node, nullptr) << key.toStdString();
  ASSERT_TRUE(tree.model()->setData(tree.IndexOf(node), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole));
}

class TreeDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::Shared().Reset();
    ResetState();
    // The two files are built, linked and filled once per process (the
    // links name the data file's path, so every test of the process works
    // on the same two paths) and copied fresh for each test.
    const std::string folder = fixtures::ProcessFolder();
    dataPath_ = folder + "/Integrity.qdx";
    const std::string frontPath = folder + "/LocalBase.qdx";
    static const std::string kept = folder + "/tree-template";
    static bool built = false;
    if (!built) {
      BuildFiles(frontPath);
      if (::testing::Test::HasFatalFailure()) return;
      std::filesystem::create_directory(kept);
      for (const char* name : {"/Integrity.qdx", "/LocalBase.qdx"})
        std::filesystem::copy_file(folder + name, kept + name, std::filesystem::copy_options::overwrite_existing);
      built = true;
    } else {
      for (const char* name : {"/Integrity.qdx", "/LocalBase.qdx"}) {
        fixtures::RemoveDatabaseFiles(folder + name);
        std::filesystem::copy_file(kept + name, folder + name);
      }
    }
    core::Shared().LocalBase = db::Database::Open(frontPath, false, false, fixtures::ShippedConnect());
    core::Shared().IntegrityPath = dataPath_;
    State().TreeQueries[1] = kTree1Name;
    tree_ = std::make_unique<ui::KeyedTreeView>();
    tree_->resize(600, 2000);
    RegisterTreeControl(1, tree_.get());
    core::Shared().CurrentTreeIndex = 1;
  }

  // The data file from data/ with the configuration below and the front end
  // from data/ linked to it with the query of tree 1; both closed after.
  void BuildFiles(const std::string& frontPath) {
    const std::string connect = fixtures::ShippedConnect();
    fixtures::RemoveDatabaseFiles(dataPath_);
    fixtures::RemoveDatabaseFiles(frontPath);
    {
      db::Database data = db::Database::Create(dataPath_, connect);
      RunShippedScripts(data, "Integrity.qdx");
      data.Close();
    }
    db::Database front = db::Database::Create(frontPath, connect);
    RunShippedScripts(front, "LocalBase.qdx");
    fixtures::LinkDataTables(front, dataPath_);
    front.CreateQueryDef(kTree1Name, kTree1Sql);
    core::Shared().LocalBase = front;
    FillConfiguration();
    core::Shared().LocalBase.Close();
    core::Shared().Reset();
  }

  void TearDown() override {
    RegisterTreeControl(1, nullptr);
    ResetState();
    ui::UnloadAllForms();
    tree_.reset();
    core::Shared().LocalBase.Close();
    core::Shared().Reset();
  }

  db::Database& db() { return core::Shared().LocalBase; }
  // The first column of a query's first row; Null when it has no rows.
  db::Value One(const std::string& sql) {
    db::Recordset rs = db().OpenRecordset(sql);
    return rs.Eof() ? db::Value() : rs[0];
  }
  void Exec(const std::string& sql) { db().Execute(sql); }
  ui::KeyedTreeView& tree() { return *tree_; }

  // Site 1 "Склад" and site 2 "Администрация".
  // Panel 1 (site 1): type 8, number 1, partition 1 with key 1 linked,
  //   zones 1 and 2 (2 round the clock), keys 1 and 2 (2 blocked), block 1.
  // Panel 2 (site 1): type 10, number 2, blocks 2 (ЦБ), 3 (БИУ), 4 (БР)
  //   with device 1 on the relay block; partition 2; access point 3 with
  //   key 3; reaction zone 4 of scenario type 3; operator command 1.
  // Panel 3 (site 2): type 11, number 5, changed (red), modem 1.
  // Division 1 "Охрана" of site 1 and its division 2 "Смена А" with
  // employee 1.
  void FillConfiguration() {
    Exec("INSERT INTO ОБЪЕКТ (КОД_ОБЪЕКТА, КОД_ТИПА_ОБЪЕКТА, НОМЕР_ОБЪЕКТА, НАИМЕНОВАНИЕ) VALUES (1, 1, 10, 'Склад')");
    Exec(
        "INSERT INTO ОБЪЕКТ (КОД_ОБЪЕКТА, КОД_ТИПА_ОБЪЕКТА, НОМЕР_ОБЪЕКТА, НАИМЕНОВАНИЕ) VALUES (2, 1, 20, "
        "'Администрация')");
    Exec("INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА) VALUES (1, 1, 8, 1)");
    Exec("INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА) VALUES (2, 1, 10, 2)");
    Exec("INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА, ЗАПИСЬ) VALUES (3, 2, 11, 5, 1)");
    Exec("INSERT INTO БЛОК (КОД_БЛОКА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА) VALUES (1, 1, 1, 6, 1)");
    Exec("INSERT INTO БЛОК (КОД_БЛОКА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА) VALUES (2, 1, 2, 8, 1)");
    Exec("INSERT INTO БЛОК (КОД_БЛОКА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА) VALUES (3, 1, 2, 9, 2)");
    Exec("INSERT INTO БЛОК (КОД_БЛОКА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА) VALUES (4, 1, 2, 12, 3)");
    Exec(
        "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА, "
        "НАИМЕНОВАНИЕ) VALUES (1, 1, 1, 1, 1, 1, 'Периметр')");
    Exec(
        "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА) "
        "VALUES (2, 1, 2, 2, 1, 1)");
    Exec(
        "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА, "
        "НАИМЕНОВАНИЕ) VALUES (3, 1, 2, 2, 2, 1, 'Проходная')");
    Exec(
        "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА) "
        "VALUES (4, 1, 2, 2, 3, 1)");
    Exec(
        "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ) "
        "VALUES (1, 1, 1, 1, 1, 1, 1)");
    Exec(
        "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ, "
        "КРУГЛОСУТОЧНАЯ, ХАРАКТЕРИСТИКА) VALUES (2, 1, 1, 1, 1, 2, 2, True, 'Склад ГСМ')");
    Exec(
        "INSERT INTO ВЫХОД (КОД_ВЫХОДА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА) "
        "VALUES (1, 1, 2, 4, 9, 1)");
    Exec("INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА) VALUES (1, 1, 1, 2, 1)");
    Exec(
        "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА, БЛОКИРОВКА) "
        "VALUES (2, 1, 1, 2, 2, True)");
    Exec("INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА) VALUES (3, 1, 2, 3, 1)");
    Exec("INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (1, 1)");
    Exec("INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (3, 3)");
    Exec(
        "INSERT INTO УСТРОЙСТВО (КОД_УСТРОЙСТВА, КОД_БЛОКА, НАИМЕНОВАНИЕ, НОМЕР_УСТРОЙСТВА, КОД_ТИПА_УСТРОЙСТВА, "
        "КОД_ПРИБОРА) VALUES (1, 4, 'Сирена', 1, 1, 2)");
    Exec(
        "INSERT INTO СИТУАЦИЯ (КОД_СИТУАЦИИ, КОД_РАЗДЕЛА, КОД_СОБЫТИЯ, НОМЕР_СИТУАЦИИ, НАИМЕНОВАНИЕ, КОД_ПРИБОРА, "
        "КОД_ТИПА_РАЗДЕЛА, УПРАВЛЕНИЕ) VALUES (1, 0, 0, 2, 'Пуск', 2, 3, 1)");
    Exec("INSERT INTO МОДЕМ (КОД_МОДЕМА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_МОДЕМА, ПРИОРИТЕТ) VALUES (1, 2, 3, 1, 1)");
    Exec(
        "INSERT INTO ПОДРАЗДЕЛЕНИЕ (КОД_ПОДРАЗДЕЛЕНИЯ, КОД_ОБЪЕКТА, КОД_РОДИТЕЛЯ, НАИМЕНОВАНИЕ) VALUES (1, 1, 0, "
        "'Охрана')");
    Exec(
        "INSERT INTO ПОДРАЗДЕЛЕНИЕ (КОД_ПОДРАЗДЕЛЕНИЯ, КОД_ОБЪЕКТА, КОД_РОДИТЕЛЯ, НАИМЕНОВАНИЕ) VALUES (2, 1, 1, "
        "'Смена А')");
    Exec(
        "INSERT INTO ПЕРСОНАЛ (КОД_ПЕРСОНАЛА, КОД_ОБЪЕКТА, КОД_ПОДРАЗДЕЛЕНИЯ, ФАМИЛИЯ, ИМЯ, ОТЧЕСТВО) VALUES (1, 1, "
        "2, 'Иванов', 'Иван', 'Иванович')");
  }

  // Panel 2 made ready for its executive devices: its display unit (block
  // 3) at version 3, its relay block 4 with four output numbers from
  // `firstNumber` on (a relay and a control-line row each; 33 is where the
  // program puts the lines of relay block 3, which the panel's image takes),
  // device 1 on the numbers from the `deviceFrom`th on.
  void RelayBlockOfPanel2(int deviceFrom, int firstNumber = 1) {
    Exec("UPDATE БЛОК SET ВЕРСИЯ=3 WHERE КОД_БЛОКА=3");
    Exec("DELETE * FROM ВЫХОД WHERE КОД_БЛОКА=4");
    for (int n = 1; n <= 4; ++n)
      for (int type : {9, 7})
        Exec(
            "INSERT INTO ВЫХОД (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА, КОД_УСТРОЙСТВА) "
            "VALUES (1, 2, 4, " +
            std::to_string(type) + ", " + std::to_string(firstNumber + n - 1) + ", " + (n >= deviceFrom ? "1" : "0") +
            ")");
  }

  // Panel 2's central block (2) with the four outputs it brings (ПЦН 1 to
  // 4, mode 0), which the panel's image reads.
  void CentralOutputsOfPanel2() {
    for (int n = 1; n <= 4; ++n)
      Exec(
          "INSERT INTO ВЫХОД (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА, КОД_РЕЖИМА) VALUES "
          "(1, 2, 2, 1, " +
          std::to_string(n) + ", 0)");
  }

  std::string dataPath_;
  std::unique_ptr<ui::KeyedTreeView> tree_;
};

}  // namespace vx::tree::testing
