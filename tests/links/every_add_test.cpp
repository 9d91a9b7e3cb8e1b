// Every "Добавить …" the tree's context menu offers on the inside of a panel,
// done as a user does it on a configured file of every panel type (type 11
// in every mode): after each, every image of the panel builds, and a panel
// of the COM families is programmed into its emulator. No menu item leaves
// a row that a panel's image cannot take.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "editors/cfappliance.h"
#include "editors/cfkey.h"
#include "editors/cfpartition.h"
#include "editors/cfpcn.h"
#include "editors/cfzone.h"
#include "editors/fchoisetype.h"
#include "editors/frame_personal.h"
#include "editors/key_commands.h"
#include "editors/text_area.h"
#include "forms/buttons.h"
#include "image/every_panel_file.h"
#include "image/panel_image.h"
#include "library/output_slots.h"
#include "links/link_fixture.h"
#include "model/node_key.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"
#include "scenarios/cfreaction.h"
#include "scenarios/cfscript.h"
#include "shell/context_actions.h"
#include "shell/main_window_fixture.h"

namespace vx::links::testing {
namespace {

namespace cls = model::cls;

// One add as the menu offers it: the node's class, its kind (group or
// record) and the menu index, with its caption.
struct Offer {
  int classId;
  bool group;
  int index;
  std::string caption;
  bool operator<(const Offer& o) const {
    return std::tie(classId, group, index, caption) < std::tie(o.classId, o.group, o.index, o.caption);
  }
};

class EveryAdd : public shell::testing::MainWindowTest, protected image::testing::EveryPanelFile, protected LinkRig {
 protected:
  void Prepare() override {
    scenarios::RegisterScenarioCards();
    shell::InstallChoiceDialogs();
    editors::SetKeyReader([this] { return editors::KeyReading{Identifier(++keysRead_), 0, 0}; });
    core::Shared().LocalBase.Close();
    OpenEveryPanelFile("every-add");
    image::InstallPanelImageBuilder();
    FillEveryPanelFile();
    NewPanel(22, 0);
    WireLink();
  }
  void TearDown() override {
    UnwireLink();
    editors::SetKeyReader(nullptr);
    library::SetPanelImageBuilder({});
    MainWindowTest::TearDown();
  }
  using MainWindowTest::db;

  static std::string Identifier(int n) {
    char text[17];
    std::snprintf(text, sizeof text, "4D0000%08X01", 0x12340000 + n);
    return text;
  }
  static QString Key(char letter, char kind, std::int32_t site, std::int32_t panel, std::int32_t record = 0) {
    std::string k = std::string(1, letter) + kind + model::FormatNodeCode(site) + model::FormatNodeCode(panel);
    if (record != 0) k += model::FormatNodeCode(record);
    return QString::fromStdString(k);
  }

  // The letters of the nodes under a panel (its blocks, devices, partitions,
  // keys, zones, outputs, access points, modems, scenarios).
  static constexpr std::string_view kPanelParts = "MNCEDOFGJHSYK";

  // The nodes under a panel, every level opened.
  std::vector<QString> NodesOf(std::int32_t site, std::int32_t panel) {
    const QString panelKey = Key('B', '2', site, panel);
    ClickOn(panelKey, Qt::LeftButton);
    const std::string codes = model::FormatNodeCode(site) + model::FormatNodeCode(panel);
    std::vector<QString> out;
    for (int round = 0; round < 4; ++round) {
      out.clear();
      for (const std::string& k : tree::testing::Keys(view()))
        if (k.size() >= 16 && k.compare(2, codes.size(), codes) == 0 && kPanelParts.find(k[0]) != std::string::npos) {
          out.push_back(QString::fromStdString(k));
          if (ui::TreeNode* n = view().Node(QString::fromStdString(k)); !n->Expanded()) n->SetExpanded(true);
        }
      QApplication::processEvents();
    }
    return out;
  }

  // The adds a node's menu offers, by index.
  std::map<int, QString> AddsOn(const QString& node) {
    std::map<int, QString> out;
    Click(node, Qt::RightButton);
    for (int index : {model::cmd::Add, model::cmd::AddSecond}) {
      QAction* a = main_->MenuItem("MContext", index);
      if (a && a->isVisible() && a->isEnabled() && a->text().startsWith(QStringLiteral("Добавить")))
        out[index] = a->text();
    }
    return out;
  }

  // Does the add as a user does: whatever window it opens is filled as
  // little as it asks and confirmed. Gives what it did, for the trace.
  std::string DoAdd(const QString& node, int index, int choice) {
    Click(node, Qt::RightButton);
    QAction* add = main_->MenuItem("MContext", index);
    if (!add) return "no item";
    modal_.Then([choice](QWidget* w) {
      auto* d = static_cast<editors::FChoiseType*>(w);
      if (choice < d->CBType->count()) d->CBType->setCurrentIndex(choice);
      emit d->CBType->activated(d->CBType->currentIndex());
      d->BOk->click();
    });
    add->trigger();
    QApplication::processEvents();
    if (auto* card = ui::FindForm<editors::CFPCN>()) {
      card->TBDescription->setPlainText(QStringLiteral("Сирена"));
      return Confirm(card, "output card");
    }
    if (auto* card = ui::FindForm<editors::CFPartition>()) return Confirm(card, "partition card");
    if (auto* card = ui::FindForm<editors::CFZone>()) return Confirm(card, "zone card");
    if (auto* card = ui::FindForm<editors::CFKey>()) {
      // A security key of the first partition offered, its owner the first
      // employee; a general key where no partition is offered.
      card->CBType->setCurrentIndex(card->CBType->findData(card->LV->Count() > 0 ? 2 : 1));
      if (card->LV->Count() > 0) card->LV->Items()[0]->setData(0, Qt::CheckStateRole, Qt::Checked);
      card->Personal->CBPersonal->setCurrentIndex(0);
      return Confirm(card, "key card");
    }
    if (auto* card = ui::FindForm<scenarios::CFReaction>()) {
      card->TBName->setText(QStringLiteral("Склад"));
      return Confirm(card, "reaction zone card");
    }
    if (auto* card = ui::FindForm<scenarios::CFScript>()) {
      card->TBName->setText(QStringLiteral("Оповестить"));
      return Confirm(card, "command card");
    }
    if (auto* card = ui::FindForm<editors::CFAppliance>()) {
      card->StandartButton(forms::ButtonClose)->click();
      return "device card";
    }
    return "no card";
  }
  template <class Card>
  std::string Confirm(Card* card, const std::string& what) {
    QPushButton* ok = card->StandartButton(forms::ButtonOK);
    EXPECT_TRUE(ok->isEnabled()) << what;
    if (ok->isEnabled())
      ok->click();
    else
      card->StandartButton(forms::ButtonClose)->click();
    QApplication::processEvents();
    EXPECT_EQ(ui::FindForm<Card>(), nullptr) << what << " stays open";
    return what;
  }

  // The rows of a panel's parts.
  long RowsOf(std::int32_t panel) {
    long n = 0;
    for (const char* table : {"БЛОК", "РАЗДЕЛ", "ЗОНА", "ВЫХОД", "КЛЮЧИ", "УСТРОЙСТВО", "СИТУАЦИЯ"})
      n += EveryPanelFile::Long(std::string("SELECT Count(*) FROM ") + table + " WHERE КОД_ПРИБОРА=?",
                                {db::Value(panel)});
    return n;
  }

  // Every image of the panel builds.
  void ExpectImagesBuild(std::int32_t panel, int type) {
    for (db::Recordset c = db().OpenRecordset(
             "SELECT CommandID FROM ExportCommand WHERE CommandID<>46 AND ArrayID=(SELECT ArrayID FROM ТИП_ПРИБОРА "
             "WHERE КОД_ТП=?)",
             {db::Value(type)});
         !c.Eof(); c.MoveNext()) {
      const library::PanelImageResult r = image::BuildImage(c[0].ToLong(), {panel, 0});
      EXPECT_TRUE(r.ok()) << "command " << c[0].ToLong() << ": " << r.error;
    }
    EXPECT_EQ(library::PanelOutputsRefusal(panel), "");
  }

  // A panel of the COM families programmed into its emulator.
  void ExpectProgrammed(std::int32_t panel, int type) {
    std::unique_ptr<PanelEmulator> device;
    if (type == 11)
      device = std::make_unique<OlminEmulator>(
          EveryPanelFile::Long("SELECT Nz(ВЕРСИЯ,0) FROM ПРИБОР WHERE КОД_ПРИБОРА=?", {db::Value(panel)}), 0);
    else
      device = std::make_unique<PeltanEmulator>();
    MapPorts({device->DevicePath()});
    SelectPanel(panel, type);
    const std::size_t said = boxes_.Texts().size();
    ended = false;
    result.reset();
    link.ProgramSelectedPanel();
    ASSERT_TRUE(RunExchange());
    const std::vector<QString> texts = boxes_.Texts();
    EXPECT_EQ(result, ExchangeResult::Programmed)
        << (texts.size() > said ? texts.back().toStdString() : std::string("no message"));
    EXPECT_EQ(EveryPanelFile::Long("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=?", {db::Value(panel)}), 0);
  }

  ui::ModalScript modal_;
  int keysRead_ = 0;
};

TEST_F(EveryAdd, EveryAddOfAPanelsNodesLeavesImagesThePanelTakes) {
  struct Panel {
    std::int32_t code, site;
    int type, mode;
  };
  std::vector<Panel> panels;
  for (db::Recordset p =
           db().OpenRecordset("SELECT КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, Nz(РЕЖИМ,0) FROM ПРИБОР ORDER BY КОД_ПРИБОРА");
       !p.Eof(); p.MoveNext())
    panels.push_back({p[0].ToLong(), p[1].ToLong(), p[2].ToLong(), p[3].ToLong()});
  std::set<std::pair<int, int>> kinds;
  for (const Panel& p : panels) kinds.insert({p.type, p.type == 11 ? p.mode : 0});
  ASSERT_EQ(kinds.size(), 15u) << "every panel type, type 11 in its six modes";

  std::map<int, std::set<Offer>> offered;  // by panel type
  int done = 0;
  for (const Panel& p : panels) {
    SCOPED_TRACE("panel " + std::to_string(p.code) + " of type " + std::to_string(p.type) + ", mode " +
                 std::to_string(p.mode));
    ExpectImagesBuild(p.code, p.type);
    // The adds of the panel's nodes, as they stand before any is done.
    std::vector<std::pair<QString, std::map<int, QString>>> adds;
    for (const QString& node : NodesOf(p.site, p.code)) {
      const std::map<int, QString> here = AddsOn(node);
      if (!here.empty()) adds.emplace_back(node, here);
    }
    for (const auto& [node, here] : adds)
      for (const auto& [index, caption] : here) {
        Click(node, Qt::RightButton);
        const int nodeClass = core::Shared().CurrentClassId;
        offered[p.type].insert({nodeClass, node[1] == QLatin1Char('1'), index, caption.toStdString()});
        // A block is added of each kind the type dialog offers.
        const int choices = nodeClass == cls::Block && index == model::cmd::Add ? 2 : 1;
        for (int choice = 0; choice < choices; ++choice) {
          SCOPED_TRACE(node.toStdString() + " " + caption.toStdString() + " #" + std::to_string(choice));
          if (!view().Contains(node)) NodesOf(p.site, p.code);
          if (!view().Contains(node)) continue;
          const std::size_t said = boxes_.Texts().size();
          const long rows = RowsOf(p.code);
          const std::string did = DoAdd(node, index, choice);
          SCOPED_TRACE(did);
          // The add wrote its rows, or said why it could not.
          const bool told = boxes_.Texts().size() > said;
          EXPECT_NE(RowsOf(p.code) > rows, told);
          ++done;
          ExpectImagesBuild(p.code, p.type);
          if (p.type == 11 || p.type == 17) ExpectProgrammed(p.code, p.type);
        }
      }
  }
  for (const auto& [type, offers] : offered)
    for (const Offer& o : offers)
      EXPECT_NE(o.classId, cls::Output) << "type " << type << ": " << o.caption << " on the outputs";
  // Partitions, zones, temperature sensors, keys, blocks, devices, reaction
  // zones and commands: 126 adds over the panels.
  EXPECT_GE(done, 120);
  const std::set<std::string> every = [&] {
    std::set<std::string> out;
    for (const auto& [type, offers] : offered)
      for (const Offer& o : offers) out.insert(o.caption);
    return out;
  }();
  EXPECT_EQ(every, (std::set<std::string>{"Добавить блок", "Добавить устройство", "Добавить раздел", "Добавить зону",
                                          "Добавить температурный датчик", "Добавить ключ", "Добавить зону реакции",
                                          "Добавить команду"}));
}

}  // namespace
}  // namespace vx::links::testing
