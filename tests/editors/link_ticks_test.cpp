// The ticks of the key card's partition list, of the partition card's key
// list and of the access point card's key list, swept: on a panel of every
// type that takes keys, for a new and an existing record, every key type
// the card offers, each row ticked or unticked alone and (on types 8 and
// 10) together with the other edits the card offers (type changed away and
// back, blocking, description, name, the list filled again by a page
// switch or by Edit). After each save the links in [Р-К] are exactly the
// ticks the list showed when it was saved; a refused save writes nothing;
// the panel is marked when its links changed, and a save of ticks that end
// where they began does not mark it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "editors/cfgangway.h"
#include "editors/cfkey.h"
#include "editors/cfpartition.h"
#include "editors/key_commands.h"
#include "editors/key_rules.h"
#include "editors/panel_parts_fixture.h"
#include "library/panel_image.h"
#include "library/panel_marks.h"

namespace vx::editors {
namespace {

namespace cls = model::cls;
using Codes = std::set<long>;

// The edits made beside the ticks.
enum class Beside { Nothing, TypeAwayAndBack, Blocking, Description, PageSwitch, EditFromView, Name };

// Gives each Beside value the words that end a fault message, so a failure reads like "panel 1 key
// 0 type 2 row 0 x1 alone". A value outside the enum falls through the switch to the empty string.
const char* Name(Beside b) {
  switch (b) {
    case Beside::Nothing: return "alone";
    case Beside::TypeAwayAndBack: return "type away and back";
    case Beside::Blocking: return "blocking";
    case Beside::Description: return "description";
    case Beside::PageSwitch: return "page switch";
    case Beside::EditFromView: return "opened to view, then Edit";
    case Beside::Name: return "name";
  }
  return "";
}

// The panel types that take keys beside the configuration's 8 and 10, as
// panels (and their keys) coded from kOtherPanels.
constexpr int kOtherTypes[] = {9, 11, 13, 14, 15, 16, 22};
// The first code of the panels, keys and partitions built for kOtherTypes. Index i takes panel and
// key kOtherPanels + i and partitions kOtherPanels + 3*i to kOtherPanels + 3*i + 2. For example,
// type 13 is index 2, so it gets panel and key 22 and partitions 26, 27 and 28.
constexpr int kOtherPanels = 20;

// Builds extra partitions, keys and [Р-К] links on the tree's configuration, then remembers the
// links, the key types and the highest codes. PutBack can then restore that starting state before
// every case of a sweep.
class LinkTicks : public testing::PanelPartsTest {
 protected:
  // Reminders are switched on and the tree is refreshed. Panel images are dumped into a temporary
  // folder, and they come from a builder that returns one fixed result for every request.
  void SetUp() override {
    PanelPartsTest::SetUp();
    core::Shared().ReminderSetting = true;
    tree::RefreshTree(tree::RefreshKind::Insert, 0, 0, 1, 0, false);
    library::SetImageDumpFolder(dumps_.path().toStdString());
    library::SetPanelImageBuilder([](std::int32_t, const library::PanelImageRequest&) {
      return library::PanelImageResult{{1, 2, 3}, {}, {}};
    });
    // A second security partition on panels 1 and 2 and a second access
    // point on panel 2; a Touch Memory key and a short one on each panel.
    Exec(
        "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА) "
        "VALUES (11, 1, 1, 1, 1, 2)");
    // Partition 12 sits on panel 2, block 2, in the same way partition 11 sits on panel 1, block
    // 1.
    Exec(
        "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА) "
        "VALUES (12, 1, 2, 2, 1, 2)");
    // Partition 13 takes partition type 2, where partitions 11 and 12 take type 1. The access
    // point test opens it, together with code 3, as an access point card.
    Exec(
        "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА) "
        "VALUES (13, 1, 2, 2, 2, 2)");
    Exec("UPDATE КЛЮЧИ SET ИДЕНТИФИКАТОР='0100000000AB01' WHERE КОД_КЛЮЧА=1");
    Exec("UPDATE КЛЮЧИ SET ИДЕНТИФИКАТОР='0100000000AB0201' WHERE КОД_КЛЮЧА=2");
    Exec(
        "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА, ИДЕНТИФИКАТОР) "
        "VALUES (4, 1, 2, 2, 2, '0100000000AB0401')");
    Exec(
        "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА, ИДЕНТИФИКАТОР) "
        "VALUES (5, 1, 2, 2, 3, '123')");
    // Key 6 takes key type 3, where keys 4 and 5 take type 2. The links below give it partition
    // 13.
    Exec(
        "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА, ИДЕНТИФИКАТОР) "
        "VALUES (6, 1, 2, 3, 4, '0100000000AB0601')");
    // Key 5 is linked to two partitions, 2 and 12. Unticking one of its rows must leave the other
    // link in place for a case to pass.
    Exec("INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (13, 6)");
    Exec("INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (11, 2)");
    Exec("INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (2, 4)");
    Exec("INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (2, 5)");
    Exec("INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (12, 5)");
    // A panel of each other type that takes keys: two security partitions,
    // an access point and a key linked to the first partition.
    for (int i = 0; i < static_cast<int>(std::size(kOtherTypes)); ++i) {
      // The panel's code also serves as its panel number.
      const std::string n = std::to_string(kOtherTypes[i]), panel = std::to_string(kOtherPanels + i);
      // ВЕРСИЯ is 4 for type 11 and 3 for every other type here.
      Exec("INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА, ВЕРСИЯ) VALUES (" + panel + ", 1, " +
           n + ", " + panel + ", " + (kOtherTypes[i] == 11 ? "4" : "3") + ")");
      // The three partitions are j=0 (partition type 1, number 1), j=1 (type 1, number 2) and j=2
      // (type 2, number 1).
      for (int j = 0; j < 3; ++j)
        Exec("INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА) VALUES (" +
             std::to_string(kOtherPanels + 3 * i + j) + ", 1, " + panel + ", " + (j == 2 ? "2" : "1") + ", " +
             (j == 1 ? "2" : "1") + ")");
      // The key's identifier ends with 10 + i, so each of these keys gets its own identifier. It
      // takes key type 2 and number 1.
      Exec(
          "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА, ИДЕНТИФИКАТОР) "
          "VALUES (" +
          std::to_string(kOtherPanels + i) + ", 1, " + panel + ", 2, 1, '0100000000AC" + std::to_string(10 + i) + "')");
      // Only the first of the three partitions starts linked to the panel's key.
      Exec("INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (" + std::to_string(kOtherPanels + 3 * i) + ", " +
           std::to_string(kOtherPanels + i) + ")");
    }
    // The snapshot takes every link in the table, including those of the base configuration,
    // because PutBack rebuilds the whole table from it.
    for (db::Recordset rs = db().OpenRecordset("SELECT КОД_РАЗДЕЛА, КОД_КЛЮЧА FROM [Р-К]"); !rs.Eof(); rs.MoveNext())
      links_.push_back({rs[0].ToLong(), rs[1].ToLong()});
    // Any key or partition with a code above these values was created by a case, and PutBack
    // deletes it. Long reads a NULL maximum as 0.
    maxKey_ = Long("SELECT Max(КОД_КЛЮЧА) FROM КЛЮЧИ");
    maxPartition_ = Long("SELECT Max(КОД_РАЗДЕЛА) FROM РАЗДЕЛ");
    // The key types are kept because a case can change a key's type. PutBack writes them back, and
    // the key test reads them to tell whether the type ended where it began.
    for (db::Recordset rs = db().OpenRecordset("SELECT КОД_КЛЮЧА, КОД_ТИПА_КЛЮЧА FROM КЛЮЧИ"); !rs.Eof(); rs.MoveNext())
      types_.push_back({rs[0].ToLong(), rs[1].ToLong()});
  }
  // Clears the image builder, the dump folder and the key reader before the base teardown unloads
  // the forms.
  void TearDown() override {
    library::SetPanelImageBuilder(nullptr);
    library::SetImageDumpFolder(std::string());
    SetKeyReader(nullptr);
    PanelPartsTest::TearDown();
  }
  // The links, keys and marks as the sweep began.
  void PutBack() {
    // Any card left open by the previous case is closed before the tables under it are rewritten.
    ui::UnloadAllForms();
    // The table is emptied and refilled from links_, so links added or removed by the last case
    // leave no trace.
    Exec("DELETE FROM [Р-К]");
    for (const auto& [p, k] : links_)
      Exec("INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (" + std::to_string(p) + "," + std::to_string(k) + ")");
    // Removes keys and partitions created by a case: new ones get codes above the snapshot's
    // maxima.
    Exec("DELETE FROM КЛЮЧИ WHERE КОД_КЛЮЧА>" + std::to_string(maxKey_));
    Exec("DELETE FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА>" + std::to_string(maxPartition_));
    for (const auto& [k, t] : types_)
      Exec("UPDATE КЛЮЧИ SET КОД_ТИПА_КЛЮЧА=" + std::to_string(t) + " WHERE КОД_КЛЮЧА=" + std::to_string(k));
    // ЗАПИСЬ is the panel mark that Marked reads. It is cleared on every panel together with
    // PanelChanged, so each case starts unmarked.
    Exec("UPDATE ПРИБОР SET ЗАПИСЬ=0");
    core::Shared().PanelChanged = false;
  }
  // Returns a set, so the order of rows and any duplicate link do not affect the comparisons with
  // a list's ticks.
  Codes LinksOfKey(long key) {
    Codes out;
    for (db::Recordset rs = db().OpenRecordset("SELECT КОД_РАЗДЕЛА FROM [Р-К] WHERE КОД_КЛЮЧА=" + std::to_string(key));
         !rs.Eof(); rs.MoveNext())
      out.insert(rs[0].ToLong());
    return out;
  }
  Codes KeysOfPartition(long partition) {
    Codes out;
    for (db::Recordset rs =
             db().OpenRecordset("SELECT КОД_КЛЮЧА FROM [Р-К] WHERE КОД_РАЗДЕЛА=" + std::to_string(partition));
         !rs.Eof(); rs.MoveNext())
      out.insert(rs[0].ToLong());
    return out;
  }
  // Gives the whole table as text sorted by partition, then key, such as "2-4 2-5 11-2 ". A
  // refused save is then checked by comparing two strings.
  std::string AllLinks() {
    std::string out;
    for (db::Recordset rs = db().OpenRecordset("SELECT КОД_РАЗДЕЛА, КОД_КЛЮЧА FROM [Р-К] ORDER BY 1, 2"); !rs.Eof();
         rs.MoveNext())
      out += rs[0].ToText() + "-" + rs[1].ToText() + " ";
    return out;
  }
  // True only when ЗАПИСЬ is 1. A missing panel or a NULL value reads as 0 through Long, so it
  // counts as unmarked.
  bool Marked(long panel) { return Long("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=" + std::to_string(panel)) == 1; }
  static void Choose(QComboBox* box, int data) { box->setCurrentIndex(box->findData(data)); }
  // Flips the row's current tick the way a user click does. Two calls leave the row where it
  // began.
  static void Toggle(ui::ListView* list, int row) {
    ui::ListItem* item = list->Item(row);
    UserTick(item, !item->Checked());
  }
  // Saves as the user does: Apply when it may be pressed.
  static bool Save(forms::CardFrame* card) {
    QPushButton* apply = card->StandartButton(forms::ButtonApply);
    if (!apply->isEnabled()) return false;
    card->StandartButton_Click(forms::ButtonApply);
    return true;
  }
  // Owns the folder that image dumps go to. It is removed when the fixture is destroyed.
  QTemporaryDir dumps_;
  // links_ holds pairs of (partition, key), and types_ holds pairs of (key, key type).
  std::vector<std::pair<long, long>> links_, types_;
  long maxKey_ = 0, maxPartition_ = 0;  // the codes the sweep began with
};

// The partition codes a key card's list shows ticked.
Codes Ticked(ui::ListView* list, int codeColumn) {
  Codes out;
  for (ui::ListItem* i : list->Items())
    if (i->Checked()) out.insert(i->SubItem(codeColumn).toLong());
  return out;
}

// Sweeps every record, key type, accompanying edit, row and tick count that the filters allow.
// Each case opens a card, edits it, saves it and compares [Р-К] with the list. Faults are gathered
// rather than asserted, so one run reports every failing case.
TEST_F(LinkTicks, TheKeyCardSavesExactlyTheTicksItsListShows) {
  struct KeyOf {
    long panel, key;  // key 0: a new key of the panel
  };
  // Key 0 stands for a new key of the panel. The existing keys are 1 and 2 on panel 1 and 3, 4 and
  // 5 on panel 2.
  std::vector<KeyOf> records = {{1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 3}, {2, 4}, {2, 5}};
  // The other types' keys with the ticks alone.
  for (int i = 0; i < static_cast<int>(std::size(kOtherTypes)); ++i) {
    records.push_back({kOtherPanels + i, 0});
    records.push_back({kOtherPanels + i, kOtherPanels + i});
  }
  // cases counts the combinations that reach the edits, saved counts the saves that were accepted,
  // and savedOn keeps the saved count per panel for the final check.
  int cases = 0, saved = 0;
  std::map<long, int> savedOn;  // saves by panel
  std::vector<std::string> faults;
  for (const KeyOf& r : records) {
    for (int type : {2, 3, 1}) {
      for (Beside beside :
           {Beside::Nothing, Beside::TypeAwayAndBack, Beside::Blocking, Beside::Description, Beside::EditFromView}) {
        for (int row = 0; row < 3; ++row) {
          for (int ticks = 1; ticks <= 2; ++ticks) {
            // A tick made and taken back is tried on the list as the card
            // opened it; beside another edit one tick is enough.
            if (ticks == 2 && beside != Beside::Nothing && beside != Beside::EditFromView) continue;
            // Panels of the other types are swept with the ticks alone.
            if (r.panel >= kOtherPanels && beside != Beside::Nothing) continue;
            // Predicts the rows before a card is opened, so cases without such a row cost no card.
            // The list actually shown is checked again after the type is chosen.
            if (type != kKeyCommon && row >= static_cast<int>(KeyPartitionRows(r.panel, r.key, type).size())) continue;
            // The common type has no ticks to make, so it keeps one case per record and
            // accompanying edit.
            if (type == kKeyCommon && (row > 0 || ticks > 1)) continue;
            PutBack();
            CFKey* card = nullptr;
            if (r.key == 0) {
              tree::SetCurrentContext(cls::Panel, r.panel);
              core::Shared().CurrentClassId = cls::Key;
              // Each new key gets an identifier built from the case count captured by value, so
              // new keys in different cases do not share one.
              SetKeyReader([n = cases] { return KeyReading{"01000012AB34" + std::to_string(1000 + n), 0, 0}; });
              ASSERT_TRUE(AddKeyCommand());
              card = ui::FindForm<CFKey>();
            } else if (beside == Beside::EditFromView) {
              card = Open<CFKey>(cls::Key, r.key, model::EditStateKind::StateView);
              ASSERT_NE(card, nullptr);
              // A card opened to view must offer Edit. Otherwise the EditFromView case would test
              // nothing.
              ASSERT_TRUE(card->StandartButton(forms::ButtonEdit)->isVisibleTo(card));
              card->StandartButton_Click(forms::ButtonEdit);
            } else {
              card = Open<CFKey>(cls::Key, r.key, model::EditStateKind::StateEdit);
            }
            ASSERT_NE(card, nullptr);
            ui::WindowFrame(card)->hide();  // nothing painted: the sweep reads the widgets
            // A new key cannot be opened to view first, so EditFromView cases for new keys are
            // dropped. The next PutBack unloads their card.
            if (r.key == 0 && beside == Beside::EditFromView) continue;
            // The type is skipped when this panel's card does not offer it.
            if (card->CBType->findData(type) < 0) continue;
            const std::string what = "panel " + std::to_string(r.panel) + " key " + std::to_string(r.key) + " type " +
                                     std::to_string(type) + " row " + std::to_string(row) + " x" +
                                     std::to_string(ticks) + " " + Name(beside);
            // An existing key starts with its stored links; a new key starts with none.
            const Codes before = r.key ? LinksOfKey(r.key) : Codes{};
            Choose(card->CBType, type);
            // Choosing the type refills the list, so the row is checked again against the list now
            // shown.
            if (type != kKeyCommon && row >= card->LV->Count()) continue;
            ++cases;
            switch (beside) {
              case Beside::TypeAwayAndBack:
                // The card switches to the other type, ticks that list's first row and comes back.
                // The save must match the list shown after the return, not the tick made on the
                // other type.
                Choose(card->CBType, type == kKeySecurity ? kKeyAccess : kKeySecurity);
                if (card->LV->Count() > 0) Toggle(card->LV, 0);
                Choose(card->CBType, type);
                break;
              case Beside::Blocking: card->ChBBlok->click(); break;
              case Beside::Description: card->TBDescription->setPlainText(QStringLiteral("Z")); break;
              default: break;
            }
            if (type != kKeyCommon)
              for (int t = 0; t < ticks; ++t) Toggle(card->LV, row);
            // What the saved links must equal. The common type must save no links at all.
            const Codes shown = type == kKeyCommon ? Codes{} : Ticked(card->LV, 1);
            const bool onlyTicks = beside == Beside::Nothing || beside == Beside::EditFromView;
            // Panels that take a settings file are excused from the checks that nothing marked the
            // panel.
            const bool settings = library::TakesSettingsFile(r.panel);
            const std::string linksBefore = AllLinks();
            const bool wasNew = r.key == 0;
            // A refused save must write no link and leave the panel unmarked.
            if (!Save(card)) {
              if (AllLinks() != linksBefore) faults.push_back(what + ": refused, links changed");
              if (Marked(r.panel)) faults.push_back(what + ": refused, panel marked");
              continue;
            }
            ++saved;
            ++savedOn[r.panel];
            // A new key is found as the highest key code. If that is not above maxKey_, no key was
            // stored.
            const long key = wasNew ? Long("SELECT Max(КОД_КЛЮЧА) FROM КЛЮЧИ") : r.key;
            if (wasNew && key <= maxKey_) {
              faults.push_back(what + ": no key saved");
              continue;
            }
            const Codes after = LinksOfKey(key);
            if (after != shown) {
              std::string s = what + ": links";
              for (long c : after) s += " " + std::to_string(c);
              s += " shown";
              for (long c : shown) s += " " + std::to_string(c);
              faults.push_back(s);
            }
            // A new key, or any change in its links, requires the panel to be marked.
            const bool changed = wasNew || after != before;
            if (changed && !Marked(r.panel)) faults.push_back(what + ": links changed, panel not marked");
            // A new key is not in types_, so its typeBefore stays 0.
            int typeBefore = 0;
            for (const auto& [k, t] : types_)
              if (k == key) typeBefore = static_cast<int>(t);
            // A mark is a fault only when nothing else could explain it: the links did not change,
            // only ticks were touched, the type is where it began and the panel takes no settings
            // file.
            if (!changed && onlyTicks && type == typeBefore && !settings && Marked(r.panel))
              faults.push_back(what + ": nothing changed, panel marked");
            // A later save of ticks that end where they began marks nothing.
            if (type != kKeyCommon && !settings) {
              // The marks are cleared so that only this second save can set them again. The same
              // row is ticked twice, which is a net change of nothing.
              Exec("UPDATE ПРИБОР SET ЗАПИСЬ=0");
              const Codes before1 = LinksOfKey(key);
              Toggle(card->LV, row);
              Toggle(card->LV, row);
              // If the save is refused, nothing is checked.
              if (Save(card) && LinksOfKey(key) == before1 && Marked(r.panel))
                faults.push_back(what + ": a later save of no change marked the panel");
            }
            // A second save of the same card saves what it shows then.
            if (type != kKeyCommon && card->LV->Count() > 1) {
              Exec("UPDATE ПРИБОР SET ЗАПИСЬ=0");
              // A single tick on another row, so this save does change the list.
              Toggle(card->LV, (row + 1) % card->LV->Count());
              const Codes shown2 = Ticked(card->LV, 1);
              const Codes before2 = LinksOfKey(key);
              if (Save(card)) {
                const Codes after2 = LinksOfKey(key);
                if (after2 != shown2) faults.push_back(what + ": second save, links differ from the list");
                if (after2 != before2 && !Marked(r.panel))
                  faults.push_back(what + ": second save changed links, panel not marked");
              }
            }
          }
        }
      }
    }
  }
  // The thresholds catch a sweep whose filters skipped almost everything. savedOn requires at
  // least one accepted save on every panel in records.
  EXPECT_GT(saved, 100) << cases;
  for (const KeyOf& r : records) EXPECT_GT(savedOn[r.panel], 0) << "panel " << r.panel;
  EXPECT_TRUE(faults.empty()) << faults.size() << " of " << cases << " cases";
  // Only the first 40 faults are listed, each as its own failure.
  for (std::size_t i = 0; i < faults.size() && i < 40; ++i) ADD_FAILURE() << faults[i];
}

// Sweeps partition cards, new and existing, on the configuration's two panels, and the first
// partition of each other type's panel. It ticks rows of the key list alone, with a name edit or
// with a page switch.
TEST_F(LinkTicks, ThePartitionCardSavesExactlyTheTicksItsKeyListShows) {
  struct PartitionOf {
    long panel, partition;  // 0: a new partition of the panel
  };
  std::vector<PartitionOf> records = {{1, 0}, {1, 1}, {1, 11}, {2, 0}, {2, 2}, {2, 12}};
  for (int i = 0; i < static_cast<int>(std::size(kOtherTypes)); ++i)
    records.push_back({kOtherPanels + i, kOtherPanels + 3 * i});
  // The key list's column that holds the key code.
  constexpr int kKeyCode = 5;
  int cases = 0, saved = 0;
  std::vector<std::string> faults;
  for (const PartitionOf& r : records) {
    for (Beside beside : {Beside::Nothing, Beside::Name, Beside::PageSwitch}) {
      for (int row = 0; row < 3; ++row) {
        for (int ticks = 1; ticks <= 2; ++ticks) {
          PutBack();
          CFPartition* card = r.partition
                                  ? Open<CFPartition>(cls::Partition, r.partition, model::EditStateKind::StateEdit)
                                  : OpenNew<CFPartition>(cls::Partition, cls::Panel, r.panel);
          ASSERT_NE(card, nullptr);
          ui::WindowFrame(card)->hide();  // nothing painted: the sweep reads the widgets
          // Switches to page 1, the key list, and processes events before the list's rows are
          // counted.
          card->SSTab1->setCurrentIndex(1);
          QApplication::processEvents();
          if (row >= card->lvItemKey->Count()) continue;
          ++cases;
          const std::string what = "panel " + std::to_string(r.panel) + " partition " + std::to_string(r.partition) +
                                   " row " + std::to_string(row) + " x" + std::to_string(ticks) + " " + Name(beside);
          // Ticks the first unticked zone.
          if (r.partition == 0) {
            // A new partition needs a zone.
            for (ui::ListItem* z : card->lvItemZone->Items())
              if (!z->Checked()) {
                UserTick(z, true);
                break;
              }
          }
          for (int t = 0; t < ticks; ++t) Toggle(card->lvItemKey, row);
          if (beside == Beside::Name) card->TBName->setText(card->TBName->text() + QStringLiteral("Z"));
          // The ticks read before leaving the page must come back unchanged after returning to it.
          if (beside == Beside::PageSwitch) {
            const Codes ticked = Ticked(card->lvItemKey, kKeyCode);
            card->SSTab1->setCurrentIndex(0);
            QApplication::processEvents();
            card->SSTab1->setCurrentIndex(1);
            QApplication::processEvents();
            if (Ticked(card->lvItemKey, kKeyCode) != ticked) faults.push_back(what + ": the page switch dropped ticks");
          }
          const Codes shown = Ticked(card->lvItemKey, kKeyCode);
          const Codes before = r.partition ? KeysOfPartition(r.partition) : Codes{};
          const std::string linksBefore = AllLinks();
          if (!Save(card)) {
            if (AllLinks() != linksBefore) faults.push_back(what + ": refused, links changed");
            if (Marked(r.panel)) faults.push_back(what + ": refused, panel marked");
            continue;
          }
          ++saved;
          // A new partition is found as the highest partition code.
          const long p = r.partition ? r.partition : Long("SELECT Max(КОД_РАЗДЕЛА) FROM РАЗДЕЛ");
          const Codes after = KeysOfPartition(p);
          if (after != shown) {
            std::string s = what + ": keys";
            for (long c : after) s += " " + std::to_string(c);
            s += " shown";
            for (long c : shown) s += " " + std::to_string(c);
            faults.push_back(s);
          }
          if (after != before && !Marked(r.panel)) faults.push_back(what + ": keys changed, panel not marked");
          // A name edit may mark the panel by itself, and a new partition always changes
          // something, so both are left out of this check.
          if (after == before && r.partition && beside != Beside::Name && Marked(r.panel) &&
              !library::TakesSettingsFile(r.panel))
            faults.push_back(what + ": nothing changed, panel marked");
          // A second save of the same card saves what it shows then.
          Exec("UPDATE ПРИБОР SET ЗАПИСЬ=0");
          // The key page is selected again and events are processed before the list is read, as at
          // the start of the case.
          card->SSTab1->setCurrentIndex(1);
          QApplication::processEvents();
          // The list may have fewer rows after the save, in which case the second save is skipped.
          if (card->lvItemKey->Count() > row) {
            Toggle(card->lvItemKey, row);
            const Codes shown2 = Ticked(card->lvItemKey, kKeyCode);
            const Codes before2 = KeysOfPartition(p);
            if (Save(card)) {
              const Codes after2 = KeysOfPartition(p);
              if (after2 != shown2) faults.push_back(what + ": second save, keys differ from the list");
              if (after2 != before2 && !Marked(r.panel))
                faults.push_back(what + ": second save changed keys, panel not marked");
            }
          }
        }
      }
    }
  }
  // Passes only when more than 30 saves were accepted and no fault was gathered.
  EXPECT_GT(saved, 30) << cases;
  EXPECT_TRUE(faults.empty()) << faults.size() << " of " << cases << " cases";
  for (std::size_t i = 0; i < faults.size() && i < 40; ++i) ADD_FAILURE() << faults[i];
}

TEST_F(LinkTicks, TheAccessPointCardSavesExactlyTheTicksItsKeyListShows) {
  // Panel 2 is set to РЕЖИМ 2 before the cards are opened. It is set again after each PutBack.
  Exec("UPDATE ПРИБОР SET РЕЖИМ=2 WHERE КОД_ПРИБОРА=2");
  // The key list's column that holds the key code on the access point card.
  constexpr int kKeyCode = 4;
  int cases = 0, saved = 0;
  std::vector<std::string> faults;
  // The point codes are partition codes, so KeysOfPartition reads their links.
  for (long point : {3, 13}) {
    for (Beside beside : {Beside::Nothing, Beside::Name, Beside::EditFromView}) {
      for (int row = 0; row < 3; ++row) {
        for (int ticks = 1; ticks <= 2; ++ticks) {
          PutBack();
          Exec("UPDATE ПРИБОР SET РЕЖИМ=2 WHERE КОД_ПРИБОРА=2");
          CFGangway* card = Open<CFGangway>(
              cls::AccessPoint, point,
              beside == Beside::EditFromView ? model::EditStateKind::StateView : model::EditStateKind::StateEdit);
          ASSERT_NE(card, nullptr);
          ui::WindowFrame(card)->hide();
          // In view state the card is switched to editing before any tick.
          if (beside == Beside::EditFromView) card->StandartButton_Click(forms::ButtonEdit);
          if (row >= card->LVItem->Count()) continue;
          ++cases;
          const std::string what = "access point " + std::to_string(point) + " row " + std::to_string(row) + " x" +
                                   std::to_string(ticks) + " " + Name(beside);
          for (int t = 0; t < ticks; ++t) Toggle(card->LVItem, row);
          if (beside == Beside::Name) card->TBName->setText(card->TBName->text() + QStringLiteral("Z"));
          const Codes shown = Ticked(card->LVItem, kKeyCode);
          const Codes before = KeysOfPartition(point);
          const std::string linksBefore = AllLinks();
          if (!Save(card)) {
            if (AllLinks() != linksBefore) faults.push_back(what + ": refused, links changed");
            // Marks are read on panel 2 for both points.
            if (Marked(2)) faults.push_back(what + ": refused, panel marked");
            continue;
          }
          ++saved;
          const Codes after = KeysOfPartition(point);
          if (after != shown) faults.push_back(what + ": keys saved differ from the list");
          if (after != before && !Marked(2)) faults.push_back(what + ": keys changed, panel not marked");
          // A second save of the same card saves what it shows then.
          Exec("UPDATE ПРИБОР SET ЗАПИСЬ=0");
          // The same row is ticked back, so after this second save the links should return to
          // those read before the first save.
          Toggle(card->LVItem, row);
          const Codes shown2 = Ticked(card->LVItem, kKeyCode);
          const Codes before2 = KeysOfPartition(point);
          if (Save(card)) {
            const Codes after2 = KeysOfPartition(point);
            if (after2 != shown2) faults.push_back(what + ": second save, keys differ from the list");
            if (after2 != before2 && !Marked(2))
              faults.push_back(what + ": second save changed keys, panel not marked");
          }
        }
      }
    }
  }
  // Passes only when more than 10 saves were accepted and no fault was gathered.
  EXPECT_GT(saved, 10) << cases;
  EXPECT_TRUE(faults.empty()) << faults.size() << " of " << cases << " cases";
  for (std::size_t i = 0; i < faults.size() && i < 40; ++i) ADD_FAILURE() << faults[i];
}

}  // namespace
}  // namespace vx::editors
