// Every change of what a panel receives marks it. On a configured file with
// a panel of every type (fixtures/every_panel.h; type 11 in every mode),
// with an executive device, a reaction zone with its scenario, an operator
// command, employees owning keys and relays of an earlier copy still
// starting from another panel's partitions, every operation the tree's
// context menu offers on a panel's nodes (and on the sites', divisions' and
// employees'), and every change a user can make on each card it opens (each
// box, tick, list and parameter, saved), is run as a user runs it, each
// from the file as it was; so is the start-up's relay check. Before and
// after, every image command of every panel (the key record for each of its
// keys) and, where the panel is offered it, its settings file are built: a
// panel whose bytes changed (or a new one) is then marked changed (ЗАПИСЬ 1
// with ВРЕМЯ_ИЗМЕНЕНИЯ). The mark comes with the change: an operation that
// commits the data file once is whole or absent by itself, and one that
// commits it more than once is run again with the disk refusing every write
// from each of its later commits on, each run leaving every changed panel
// marked. Exchanges with the devices (programming, the event log, the
// read-back through the programmer) and the printouts are left to their own
// tests.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QAction>
#include <QApplication>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/relay_starts.h"
#include "editors/fcopykey.h"
#include "editors/key_commands.h"
#include "fixtures/commit_watch.h"
#include "fixtures/configuration.h"
#include "fixtures/data_files.h"
#include "fixtures/every_panel.h"
#include "fixtures/template_cache.h"
#include "forms/card_registry.h"
#include "image/panel_image.h"
#include "image/settings_file.h"
#include "library/panel_image.h"
#include "library/window_lock.h"
#include "model/parameter_image.h"
#include "scenarios/cfscript.h"
#include "schedules/fschedule_week.h"
#include "shell/card_edits.h"
#include "shell/context_actions.h"
#include "shell/main_window_fixture.h"
#include "support/failing_vfs.h"
#include "tree/fsubtree.h"

namespace vx::shell {
namespace {

namespace cls = model::cls;
using testing::CardEdit;

using Bytes = std::vector<std::uint8_t>;
// What a panel receives, by name: each image command ("command 3"), the key
// record of each key ("command 46, key 12") and the settings file. A build
// that is refused is its refusal's text.
using Received = std::map<std::string, Bytes>;
using AllReceived = std::map<std::int32_t, Received>;

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The time the settings files are built at.
constexpr double kBuildTime = 45000.5;

// An operation of the sweep: what it is, the node it starts from (its
// branches are opened first; none for the start-up's check) and its run.
struct Operation {
  std::string what;
  QString node;
  std::function<void()> run;
};

// A case of the sweep: a panel's nodes, or (panel 0) the sites', divisions'
// and employees' nodes with the start-up's relay check.
struct PanelCase {
  const char* what;
  std::int32_t panel;
};
void PrintTo(const PanelCase& c, std::ostream* os) { *os << c.what; }

class EveryChangeMarks : public testing::MainWindowTest, public ::testing::WithParamInterface<PanelCase> {
 protected:
  void Prepare() override {
    tree::RegisterSubTreeForm();
    scenarios::RegisterScenarioCards();
    const std::string front = db().Name();
    db().Close();
    fixtures::CopyBuilt("a panel of every type with scenarios, owners and an earlier copy's relays", dataPath_,
                        [](const std::string& file) { BuildFile(file); });
    core::Shared().LocalBase = db::Database::Open(front, false, false, fixtures::ShippedConnect());
    image::InstallPanelImageBuilder();
    library::SetImageDumpFolder(fixtures::ProcessFolder());
    Dialogs().ChooseApplianceType = [](std::int32_t) { return 5; };
    Dialogs().AskDivisionName = [](const QString&) { return std::optional<QString>(QStringLiteral("Смена Б")); };
    editors::SetKeyReader([] {
      editors::KeyReading r;
      r.identifier = "0A00000000C1D277";
      return r;
    });
  }
  void TearDown() override {
    vx::testing::StopFailingWrites();
    Dialogs() = {};
    editors::SetKeyReader({});
    library::SetPanelImageBuilder({});
    library::SetImageDumpFolder({});
    MainWindowTest::TearDown();
  }

  // ------------------------------------------------------------- the file

  // The configured file with its panels of every type, a panel 16 of type
  // 22, and: panel 2's
  // device 1000 renumbered 100 (the settings file carries device codes in a
  // byte), its display unit at version 3 (its settings file carries the
  // scenarios), its reaction zone 50 (scenario type 3) answering loop 9 of
  // its ГНЗ4 with an alarm scenario and its operator command 51, both
  // reacting through device 100; panel 3's partition 60 numbered 5; every
  // card savable as it stands; and two relays of panel 2 left by an earlier
  // copy naming panel 3's partitions: relay 34 partition 60 (panel 2 has no
  // partition numbered 5), relay 35 partition 4 (numbered 1, as panel 2's
  // partition 2). The file's relay check has not run.
  static void BuildFile(const std::string& file) {
    fixtures::MakeConfiguredDataFile(file, 210);
    const std::string scratch = fixtures::ProcessFolder() + "/every-panel-front.qdx";
    fixtures::CopyShipped("LocalBase.qdx", scratch);
    db::Database& db = core::Shared().LocalBase;
    db = db::Database::Open(scratch, false, false, fixtures::ShippedConnect());
    fixtures::LinkDataTables(db, file);
    fixtures::AddEveryPanelType();
    // A Велорит-24 with its display unit (type 22), always offered the
    // settings file.
    fixtures::every_panel::NewPanel(22, 0);
    fixtures::every_panel::Fill(db.FirstLong("SELECT Max(КОД_ПРИБОРА) FROM ПРИБОР"), 22, 16);
    for (const char* sql : {
             "INSERT INTO УСТРОЙСТВО (КОД_УСТРОЙСТВА, КОД_БЛОКА, НАИМЕНОВАНИЕ, НОМЕР_УСТРОЙСТВА, КОД_ТИПА_УСТРОЙСТВА, "
             "КОД_ПРИБОРА, УПРАВЛЕНИЕ, ТАЙМАУТ, Ignor) SELECT 100, КОД_БЛОКА, НАИМЕНОВАНИЕ, НОМЕР_УСТРОЙСТВА, "
             "КОД_ТИПА_УСТРОЙСТВА, КОД_ПРИБОРА, УПРАВЛЕНИЕ, ТАЙМАУТ, Ignor FROM УСТРОЙСТВО WHERE КОД_УСТРОЙСТВА=1000",
             "UPDATE ФУНКЦИЯ SET КОД_УСТРОЙСТВА=100 WHERE КОД_УСТРОЙСТВА=1000",
             "UPDATE ВЫХОД SET КОД_УСТРОЙСТВА=100 WHERE КОД_УСТРОЙСТВА=1000",
             "DELETE FROM УСТРОЙСТВО WHERE КОД_УСТРОЙСТВА=1000",
             "UPDATE БЛОК SET ВЕРСИЯ=3 WHERE КОД_БЛОКА=3",
             "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА, "
             "НАИМЕНОВАНИЕ) VALUES (50, 1, 2, 2, 3, 1, 'Склад')",
             "INSERT INTO [Р-З] (КОД_ЗОНЫ, КОД_РАЗДЕЛА) VALUES (9, 50)",
             "INSERT INTO СИТУАЦИЯ (КОД_СИТУАЦИИ, КОД_РАЗДЕЛА, КОД_СОБЫТИЯ, НОМЕР_СИТУАЦИИ, НАИМЕНОВАНИЕ, КОД_ПРИБОРА, "
             "КОД_ТИПА_РАЗДЕЛА, УПРАВЛЕНИЕ) VALUES (50, 50, 3, 3, 'ТРЕВ., Склад', 2, 3, 1)",
             "INSERT INTO СИТУАЦИЯ (КОД_СИТУАЦИИ, КОД_РАЗДЕЛА, КОД_СОБЫТИЯ, НОМЕР_СИТУАЦИИ, НАИМЕНОВАНИЕ, КОД_ПРИБОРА, "
             "КОД_ТИПА_РАЗДЕЛА, УПРАВЛЕНИЕ) VALUES (51, 0, 0, 2, 'Пуск', 2, 3, 1)",
             "INSERT INTO РЕАКЦИЯ (КОД_СИТУАЦИИ, КОД_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ, ЗАДЕРЖКА) SELECT 50, "
             "Min(КОД_ФУНКЦИИ), "
             "1, 10 FROM ФУНКЦИЯ WHERE КОД_УСТРОЙСТВА=100",
             "INSERT INTO РЕАКЦИЯ (КОД_СИТУАЦИИ, КОД_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ, ЗАДЕРЖКА) SELECT 51, "
             "Max(КОД_ФУНКЦИИ), "
             "2, 0 FROM ФУНКЦИЯ WHERE КОД_УСТРОЙСТВА=100",
             "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА, "
             "НАИМЕНОВАНИЕ) VALUES (60, 2, 3, 6, 1, 5, 'Архив')",
         })
      db.Execute(sql);
    MakeCardsWhole();
    const model::ParametrField start = *model::FindParametrField(db, model::kRelayStartPartition);
    for (const auto& [relay, partition] : std::vector<std::pair<int, int>>{{34, 60}, {35, 4}}) {
      const std::string where = " WHERE КОД_ПРИБОРА=2 AND КОД_ТИПА_ВЫХОДА=9 AND НОМЕР_ВЫХОДА=" + std::to_string(relay);
      model::Image image = db.OpenRecordset("SELECT ДАННЫЕ FROM ВЫХОД" + where)[0].AsBytes();
      model::WriteParametrValue(image, start.offset, start.typeValue, start.sizeValue, partition);
      db.Execute("UPDATE ВЫХОД SET ДАННЫЕ=?" + where, {db::Value(image)});
    }
    db.Close();
  }
  // Every record's card can be saved as it stands, as the cards' saves
  // leave their records: each card opened for editing, each parameter and
  // required list without a valid value given its first one, saved.
  static void MakeCardsWhole() {
    core::SharedState& s = core::Shared();
    for (const auto& [classId, sql] :
         std::vector<std::pair<int, std::string>>{{cls::Panel, "SELECT КОД_ПРИБОРА FROM ПРИБОР"},
                                                  {cls::Zone, "SELECT КОД_ЗОНЫ FROM ЗОНА"},
                                                  {cls::Output, "SELECT КОД_ВЫХОДА FROM ВЫХОД"},
                                                  {cls::Key, "SELECT КОД_КЛЮЧА FROM КЛЮЧИ"},
                                                  {cls::ExecutiveDevice, "SELECT КОД_УСТРОЙСТВА FROM УСТРОЙСТВО"}}) {
      std::vector<std::int32_t> codes;
      for (db::Recordset r = s.LocalBase.OpenRecordset(sql); !r.Eof(); r.MoveNext()) codes.push_back(r[0].ToLong());
      for (std::int32_t code : codes) {
        tree::SetCurrentContext(classId, code);
        s.CurrentClassId = classId;
        s.EditState = model::EditStateKind::StateEdit;
        forms::SelectCardForm();
        ui::MessageBoxScript boxes;
        ui::ModalScript modal;
        QWidget* card = forms::LoadSelectedCard();
        if (!card) continue;
        const bool parameters = testing::FillParameters();
        if (testing::FillRequiredLists(card) || parameters) {
          forms::CheckRequiredFields(card);
          forms::ExecuteStandartButton(card, forms::ButtonOK);
        }
        ui::UnloadAllForms();
      }
    }
    s.EditState = model::EditStateKind::StateView;
  }

  // The main window and the tree on the file as it was, every panel marked
  // programmed; the files' pages are kept for Restore.
  void Fresh() {
    MainWindowTest::TearDown();
    commands_ = {};
    MainWindowTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    Exec("UPDATE ПРИБОР SET ЗАПИСЬ=0, ВРЕМЯ_ИЗМЕНЕНИЯ=Null");
    main_->setUpdatesEnabled(false);  // nothing is looked at: nothing painted
    written_ = false;
    base_.clear();
    for (QWidget* w : ui::LoadedForms()) base_.insert(ui::FormName(w));
    schemas_.clear();
    for (int i = 0; const char* name = sqlite3_db_name(db().Handle(), i); ++i) schemas_.push_back(name);
    for (const std::string& schema : schemas_) CopyPages(db().Handle(), schema, Kept(schema), false);
  }
  // The file as Fresh kept it, in place: the windows the last operation
  // left closed, every page of the front end, the data file and the
  // temporary views as they were, the tree read again with the branches
  // down to `node` open.
  void Restore(const QString& node) {
    vx::testing::StopFailingWrites();
    CloseWindows();
    if (written_)
      for (const std::string& schema : schemas_) CopyPages(db().Handle(), schema, Kept(schema), true);
    written_ = false;
    core::SharedState& s = core::Shared();
    s.EditState = model::EditStateKind::StateView;
    s.PanelChanged = false;
    s.CurrentCommand = model::cmd::None;
    EXPECT_FALSE(library::MainWindowHeld()) << "a holder of the main window's lock is left";
    if (QWidget* tree = ui::FindForm(QStringLiteral("FTree"))) ui::SetWindowEnabled(tree, true);
    tree_->LoadTreeArray();
    const auto path = ancestors_.find(node);
    if (path != ancestors_.end())
      for (const QString& up : path->second)
        if (ui::TreeNode* n = view().Find(up); n && !n->Expanded()) n->SetExpanded(true);
    QApplication::processEvents();
  }
  static std::string Kept(const std::string& schema) { return fixtures::ProcessFolder() + "/kept-" + schema + ".qdx"; }
  // Copies the pages of `schema` of the connection to the file `path`, or
  // (`back`) the file's pages to the schema.
  static void CopyPages(sqlite3* connection, const std::string& schema, const std::string& path, bool back) {
    sqlite3* file = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &file,
                              back ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    sqlite3_backup* b = back ? sqlite3_backup_init(connection, schema.c_str(), file, "main")
                             : sqlite3_backup_init(file, "main", connection, schema.c_str());
    ASSERT_NE(b, nullptr) << sqlite3_errmsg(back ? connection : file);
    EXPECT_EQ(sqlite3_backup_step(b, -1), SQLITE_DONE);
    EXPECT_EQ(sqlite3_backup_finish(b), SQLITE_OK) << sqlite3_errmsg(back ? connection : file);
    sqlite3_close(file);
  }
  // Unloads every window the operation left open.
  void CloseWindows() {
    for (int round = 0; round < 3; ++round)
      for (QWidget* w : ui::LoadedForms())
        if (!base_.count(ui::FormName(w))) ui::UnloadForm(w);
    QApplication::processEvents();
    core::Shared().EditState = model::EditStateKind::StateView;
  }
  // The data file's version as this connection sees it: it moves when
  // another connection commits.
  long DataVersion() {
    long version = 0;
    for (const std::string& schema : schemas_) {
      sqlite3_stmt* q = nullptr;
      if (sqlite3_prepare_v2(db().Handle(), ("PRAGMA \"" + schema + "\".data_version").c_str(), -1, &q, nullptr) ==
              SQLITE_OK &&
          sqlite3_step(q) == SQLITE_ROW)
        version += sqlite3_column_int64(q, 0);
      sqlite3_finalize(q);
    }
    return version;
  }

  // ----------------------------------------------------- what they receive

  static Bytes Built(const library::PanelImageResult& r) { return r.ok() ? r.bytes : Text(r.error); }

  // Every panel's image commands (the key record once per key) and, where
  // the panel is offered the settings file (type 10 from version 3, type
  // 22), that file.
  AllReceived WhatPanelsReceive() {
    struct Panel {
      std::int32_t code;
      bool file;
      std::vector<std::int32_t> commands;
    };
    std::vector<Panel> panels;
    for (db::Recordset p =
             db().OpenRecordset("SELECT КОД_ПРИБОРА, (КОД_ТП=10 AND ВЕРСИЯ>=3) OR КОД_ТП=22, (SELECT ArrayID FROM "
                                "ТИП_ПРИБОРА AS T WHERE T.КОД_ТП=ПРИБОР.КОД_ТП) FROM ПРИБОР ORDER BY КОД_ПРИБОРА");
         !p.Eof(); p.MoveNext())
      panels.push_back({p[0].ToLong(), !p[1].IsNull() && p[1].ToLong() != 0, Commands(p[2])});
    AllReceived out;
    for (const Panel& panel : panels) {
      Received& r = out[panel.code];
      for (std::int32_t c : panel.commands) {
        if (c != 46) {
          r["command " + std::to_string(c)] = Built(image::BuildImage(c, {panel.code, 0}));
          continue;
        }
        for (db::Recordset k = db().OpenRecordset("SELECT КОД_КЛЮЧА FROM КЛЮЧИ WHERE КОД_ПРИБОРА=?", {panel.code});
             !k.Eof(); k.MoveNext())
          r["command 46, key " + k[0].ToText()] = Built(image::BuildImage(c, {panel.code, k[0].ToLong()}));
      }
      if (!panel.file) continue;
      try {
        r["settings file"] = image::BuildSettingsContent(panel.code, [] { return kBuildTime; });
      } catch (const std::exception& e) {
        r["settings file"] = Text(e.what());
      }
    }
    return out;
  }
  std::vector<std::int32_t> Commands(const db::Value& array) {
    std::vector<std::int32_t> out;
    for (db::Recordset c =
             db().OpenRecordset("SELECT CommandID FROM ExportCommand WHERE ArrayID=? ORDER BY CommandID", {array});
         !c.Eof(); c.MoveNext())
      out.push_back(c[0].ToLong());
    return out;
  }
  // The panels whose bytes differ, or that are new, each with the parts
  // that changed.
  static std::map<std::int32_t, std::string> Changed(const AllReceived& before, const AllReceived& after) {
    std::map<std::int32_t, std::string> out;
    for (const auto& [panel, parts] : after) {
      const auto was = before.find(panel);
      if (was == before.end()) {
        out[panel] = "new";
        continue;
      }
      std::string what;
      auto note = [&what](const std::string& part) { what += (what.empty() ? "" : ", ") + part; };
      for (const auto& [name, bytes] : parts)
        if (const auto old = was->second.find(name); old == was->second.end() || old->second != bytes) note(name);
      for (const auto& [name, bytes] : was->second)
        if (!parts.count(name)) note(name + " gone");
      if (!what.empty()) out[panel] = what;
    }
    return out;
  }
  // The panels the file holds marked changed.
  std::set<std::int32_t> Marked() {
    std::set<std::int32_t> out;
    for (db::Recordset r =
             db().OpenRecordset("SELECT КОД_ПРИБОРА FROM ПРИБОР WHERE ЗАПИСЬ=1 AND ВРЕМЯ_ИЗМЕНЕНИЯ Is Not Null");
         !r.Eof(); r.MoveNext())
      out.insert(r[0].ToLong());
    return out;
  }

  // ------------------------------------------------------------ the sweep

  // Runs an operation from the file as it was, as a user runs it (each
  // question answered with its default button, a modal window that asks
  // for a choice confirmed as it stands), the disk refusing every write from
  // write `failFrom` on (0: none). Returns its commits of the data file.
  std::vector<fixtures::CommitWatch::Commit> RunOnce(const Operation& op, long failFrom) {
    Restore(op.node);
    if (HasFatalFailure()) return {};
    ui::MessageBoxScript boxes;
    ui::ModalScript modal;
    for (int i = 0; i < 8; ++i) modal.Then(ConfirmChoice);
    fixtures::CommitWatch watch(db());
    const long version = DataVersion();
    {
      std::optional<vx::testing::FailingWrites> full;
      if (failFrom > 0) full.emplace(failFrom);
      try {
        op.run();
        QApplication::processEvents();
      } catch (const std::exception& e) {
        ADD_FAILURE() << op.what << ": " << e.what();
      }
    }
    CloseWindows();
    // Another connection's commit (the start-up's check opens the file
    // itself) shows in the file's version.
    if (watch.commits.empty() && DataVersion() != version) watch.commits.push_back({});
    written_ = watch.anyCommit || !watch.commits.empty();
    return watch.commits;
  }
  static void ConfirmChoice(QWidget* w) {
    if (auto* ok = w->findChild<QPushButton*>(QStringLiteral("BOk")); ok && ok->isEnabled()) ok->click();
  }
  // Notes every panel whose bytes changed from `before` and that is not
  // marked changed; returns the panels that changed.
  std::map<std::int32_t, std::string> NoteUnmarked(const std::string& what, const AllReceived& before) {
    const std::map<std::int32_t, std::string> changed = Changed(before, WhatPanelsReceive());
    const std::set<std::int32_t> marked = Marked();
    for (const auto& [panel, parts] : changed)
      if (!marked.count(panel))
        unmarked_.push_back(what + ": panel " + std::to_string(panel) + " not marked changed (" + parts + ")");
    return changed;
  }
  // The operation once; when it changed a panel over more than one commit,
  // once more for each later commit with the disk refusing every write from
  // that commit's first on.
  void Sweep(const Operation& op, const AllReceived& before) {
    SCOPED_TRACE(op.what);
    const auto commits = RunOnce(op, 0);
    if (HasFatalFailure() || commits.empty()) return;  // the data file as it was
    ++swept_;
    const auto changed = NoteUnmarked(op.what, before);
    if (changed.empty() || commits.size() < 2) return;
    ++rerun_;
    for (std::size_t i = 1; i < commits.size(); ++i) {
      RunOnce(op, commits[i].writesBefore + 1);
      std::string tables;
      for (const std::string& t : commits[i].tables) tables += " " + t;
      NoteUnmarked(op.what + ", the disk full from commit " + std::to_string(i + 1) + " of " +
                       std::to_string(commits.size()) + " (" + tables + " )",
                   before);
    }
  }

  // ------------------------------------------------------- the operations

  // A right click on the node and the menu item, which must be offered.
  void Choose(const QString& key, int index) {
    Click(key, Qt::RightButton);
    QAction* item = main_->MenuItem("MContext", index);
    if (!item || !item->isVisible() || !item->isEnabled()) {
      ADD_FAILURE() << key.toStdString() << ": item " << index << " not offered";
      return;
    }
    item->trigger();
    QApplication::processEvents();
  }
  // What a menu item leads to, carried on as the user goes on: the
  // zone-settings window's first zone ticked and applied; the key copy's
  // keys all ticked into the first partition it offers; a card it opened
  // filled where new, and saved.
  void CarryOn() {
    if (auto* sub = ui::FindForm<tree::FSubTree>(); sub && sub->LV->Count() > 0) {
      ui::ListItem* item = sub->LV->Item(0);
      item->SetChecked(true);
      emit sub->LV->ItemCheck(item);
      sub->bApply->click();
      QApplication::processEvents();
    }
    if (auto* copy = ui::FindForm<editors::FCopyKey>()) {
      if (!copy->TVKey->RootNodes().empty()) copy->TVKey_NodeCheck(copy->TVKey->RootNodes().front(), true);
      std::function<ui::TreeNode*(ui::TreeNode*)> partition = [&](ui::TreeNode* n) -> ui::TreeNode* {
        if (n->Key().startsWith(QStringLiteral("C2"))) return n;
        for (ui::TreeNode* c : n->ChildNodes())
          if (ui::TreeNode* found = partition(c)) return found;
        return nullptr;
      };
      for (ui::TreeNode* r : copy->TVPart->RootNodes())
        if (ui::TreeNode* p = partition(r)) {
          copy->TVPart_Click(p);
          break;
        }
      if (copy->bApply->isEnabled()) copy->bApply_Click();
      QApplication::processEvents();
    }
    if (forms::CardFrame* card = testing::OpenCard()) {
      if (core::Shared().EditState == model::EditStateKind::StateNew) testing::FillNew(card);
      testing::SaveCard(card);
    }
  }
  // The weekly schedule of a panel: row 1's end typed, then Apply.
  void SaveWeeklySchedule(std::int32_t panel) {
    core::Shared().CurrentClassId = cls::Panel;
    tree::SetCurrentContext(cls::Panel, panel);
    auto* week = ui::LoadForm<schedules::FScheduleWeek>();
    ASSERT_NE(week, nullptr);
    week->LV->SetSelectedItem(week->LV->Item(0));
    emit week->LV->ItemClick(week->LV->Item(0));
    week->TB2->setText(QStringLiteral("7:3"));
    week->TB_Change(2);
    week->StandartButton(2)->click();
  }

  // The commands of the menu the sweep runs: all but the exchanges with a
  // device (programming, the event log, the read-back through the
  // programmer), the printout and the schedules' submenu (a schedule's save
  // is swept on its own).
  static bool Swept(int index) {
    switch (index) {
      case model::cmd::Export:
      case model::cmd::Print:
      case model::cmd::Schedule:
      case model::cmd::ReadLog:
      case model::cmd::ClearLog:
      case model::cmd::ReadBackOrIdentify:
      case 30: return false;
      default: return true;
    }
  }
  // Opens the case's branches whole (a panel's, or the sites' own for
  // panel 0) and returns their nodes in the tree's order, keeping for each
  // the nodes above it.
  std::vector<QString> OpenBranches() {
    const std::int32_t panel = GetParam().panel;
    std::vector<QString> nodes, path;
    bool opened = true;
    std::function<void(ui::TreeNode*, bool)> walk = [&](ui::TreeNode* n, bool inside) {
      const QString key = n->Key();
      const bool ours = panel == 0 ? key.size() <= 9 || key.startsWith('P') || key.startsWith('Q') ||
                                         key.startsWith(QStringLiteral("B1"))
                                   : key.size() >= 16 && key.mid(9, 7).toInt() == panel;
      inside = inside || (panel != 0 && ours);
      const bool onTheWay = key.startsWith('A') || (panel != 0 && key.startsWith(QStringLiteral("B1")));
      if (!inside && !ours && !onTheWay) return;
      if (inside || ours) {
        nodes.push_back(key);
        ancestors_[key] = path;
      }
      if (!n->ChildNodes().empty() && !n->Expanded()) {
        n->SetExpanded(true);
        opened = true;
      }
      path.push_back(key);
      for (ui::TreeNode* c : n->ChildNodes()) walk(c, inside);
      path.pop_back();
    };
    while (opened) {
      opened = false;
      nodes.clear();
      for (ui::TreeNode* r : view().RootNodes()) walk(r, false);
    }
    QApplication::processEvents();
    return nodes;
  }
  // The nodes the case takes: every group node and every site, panel,
  // block, partition, executive device, reaction zone, operator command,
  // division and employee; of the zones, outputs, access points and keys
  // the first and the last (a key once, under whichever node shows it
  // first).
  static std::vector<QString> Sampled(const std::vector<QString>& nodes) {
    auto family = [](const QString& key) {
      const QChar c = key.at(0);
      return c == 'E' || c == 'G' ? QChar('J') : c;
    };
    std::map<QChar, std::vector<QString>> records;
    std::set<std::pair<QChar, QString>> seen;
    for (const QString& key : nodes)
      if (key.at(1) == '2' && seen.insert({family(key), key.right(7)}).second) records[family(key)].push_back(key);
    std::set<QString> taken;
    for (const auto& [letter, keys] : records)
      for (std::size_t i = 0; i < keys.size(); ++i)
        if (QStringLiteral("ABCKMNPQY").contains(letter) || i == 0 || i + 1 == keys.size()) taken.insert(keys[i]);
    std::vector<QString> out;
    for (const QString& key : nodes)
      if (key.at(1) != '2' || taken.count(key)) out.push_back(key);
    return out;
  }
  // The operations of the case, found on the file as it was: each menu
  // item of each node taken, an edit as each change its card offers, saved.
  // (That every parameter of every panel type marks its panel is pinned
  // where the parameters are: forms' PackedParameters.)
  std::vector<Operation> Operations() {
    std::vector<Operation> ops;
    Fresh();
    if (HasFatalFailure()) return ops;
    for (const QString& key : Sampled(OpenBranches())) {
      ui::MessageBoxScript boxes;
      Click(key, Qt::RightButton);
      std::vector<int> offered;
      for (int index : tree::kContextIndices)
        if (QAction* item = main_->MenuItem("MContext", index);
            item && item->isVisible() && item->isEnabled() && Swept(index))
          offered.push_back(index);
      for (int index : offered) {
        const std::string what = key.toStdString() + " " + main_->MenuItem("MContext", index)->text().toStdString();
        if (index != model::cmd::Edit || key.startsWith('P')) {
          ops.push_back({what, key, [this, key, index] {
                           Choose(key, index);
                           CarryOn();
                         }});
          continue;
        }
        Choose(key, index);
        forms::CardFrame* card = testing::OpenCard();
        EXPECT_NE(card, nullptr) << what;
        const std::vector<CardEdit> edits = card ? testing::EditsOf(card) : std::vector<CardEdit>{};
        CloseWindows();
        for (const CardEdit& e : edits)
          ops.push_back({what + ": " + e.Describe(), key, [this, key, index, e] {
                           Choose(key, index);
                           forms::CardFrame* card = testing::OpenCard();
                           if (!card || !testing::MakeEdit(card, e)) return;
                           if ((card = testing::OpenCard())) testing::SaveCard(card);
                         }});
      }
    }
    const std::int32_t panel = GetParam().panel;
    if (panel == 0) {
      ops.push_back({"the start-up's relay check", {}, [this] {
                       db::Database data = db::Database::Open(dataPath_, false, false, fixtures::ShippedConnect());
                       core::PointRelaysAtOwnPartitionsOnce(db(), data);
                     }});
    } else if (db().FirstLong("SELECT КОД_ТП FROM ПРИБОР WHERE КОД_ПРИБОРА=?", {panel}) == 11) {
      ops.push_back({"the weekly schedule saved", {}, [this, panel] { SaveWeeklySchedule(panel); }});
    }
    CloseWindows();
    return ops;
  }

  std::set<QString> base_;  // the windows of the main window itself
  bool written_ = true;     // the files differ from the kept ones
  std::vector<std::string> schemas_;
  std::map<QString, std::vector<QString>> ancestors_;
  std::vector<std::string> unmarked_;
  int swept_ = 0, rerun_ = 0;
};

// How many operations apart the swept ones are: all of them, but under the
// sanitizers every other one (from the first or the second, by the case),
// so that their tree runs the suite in its time; VX_FULL_SWEEP=1 sweeps all
// of them there too.
std::size_t SweepStride() {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
  const char* full = std::getenv("VX_FULL_SWEEP");
  if (!full || std::string(full) != "1") return 2;
#endif
#endif
  return 1;
}

TEST_P(EveryChangeMarks, EveryChangeOfWhatAPanelReceivesMarksItWithTheChange) {
  const std::vector<Operation> ops = Operations();
  ASSERT_FALSE(ops.empty());
  Restore({});
  const AllReceived before = WhatPanelsReceive();
  ASSERT_TRUE(Changed(before, WhatPanelsReceive()).empty()) << "the builds give the same bytes twice over";
  const std::size_t stride = SweepStride();
  for (std::size_t i = static_cast<std::size_t>(GetParam().panel) % stride; i < ops.size(); i += stride) {
    Sweep(ops[i], before);
    if (HasFatalFailure()) return;
  }
  std::printf("[ swept    ] %s: %zu operations, %d writing, %d run again under a full disk\n", GetParam().what,
              ops.size(), swept_, rerun_);
  std::string list;
  for (const std::string& line : unmarked_) list += "\n  " + line;
  EXPECT_TRUE(unmarked_.empty()) << unmarked_.size() << " changes left unmarked:" << list;
}

INSTANTIATE_TEST_SUITE_P(Sites, EveryChangeMarks, ::testing::Values(PanelCase{"the sites and the file", 0}));
INSTANTIATE_TEST_SUITE_P(Type8And17, EveryChangeMarks,
                         ::testing::Values(PanelCase{"panel 1 (type 8)", 1}, PanelCase{"panel 5 (type 17)", 5}));
INSTANTIATE_TEST_SUITE_P(Type10, EveryChangeMarks,
                         ::testing::Values(PanelCase{"panel 2 (type 10, version 3, mode 3)", 2},
                                           PanelCase{"panel 3 (type 10, version 2, mode 1)", 3}));
INSTANTIATE_TEST_SUITE_P(Type11, EveryChangeMarks,
                         ::testing::Values(PanelCase{"panel 4 (type 11, mode 0)", 4},
                                           PanelCase{"panel 11 (type 11, mode 1)", 11},
                                           PanelCase{"panel 12 (type 11, mode 2)", 12}));
INSTANTIATE_TEST_SUITE_P(Type11Modes3To5, EveryChangeMarks,
                         ::testing::Values(PanelCase{"panel 13 (type 11, mode 3)", 13},
                                           PanelCase{"panel 14 (type 11, mode 4)", 14},
                                           PanelCase{"panel 15 (type 11, mode 5)", 15}));
INSTANTIATE_TEST_SUITE_P(Types9And13, EveryChangeMarks,
                         ::testing::Values(PanelCase{"panel 6 (type 9)", 6}, PanelCase{"panel 7 (type 13)", 7}));
INSTANTIATE_TEST_SUITE_P(Types14To16, EveryChangeMarks,
                         ::testing::Values(PanelCase{"panel 8 (type 14)", 8}, PanelCase{"panel 9 (type 15)", 9},
                                           PanelCase{"panel 10 (type 16)", 10}));
INSTANTIATE_TEST_SUITE_P(Type22, EveryChangeMarks, ::testing::Values(PanelCase{"panel 16 (type 22)", 16}));

}  // namespace
}  // namespace vx::shell
