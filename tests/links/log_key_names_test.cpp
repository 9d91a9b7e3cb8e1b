// The key a panel's log event names, looked up in the administrator journal
// as the program itself writes it: the key card's saves and the context
// menu's delete name a key by its record's display text ("2,
// 0000000019F0AA02": its number, then its identifier). The rows here are
// written by those operations, never by hand.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QMainWindow>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>

#include "editors/cfkey.h"
#include "editors/cfobject.h"
#include "editors/key_commands.h"
#include "fixtures/statement_trace.h"
#include "forms/buttons.h"
#include "forms/card_registry.h"
#include "library/journal.h"
#include "links/link_fixture.h"
#include "links/log_events.h"
#include "platform/db/ole_date.h"
#include "platform/ui/message_box.h"
#include "shell/context_actions.h"
#include "tree/context_services.h"

namespace vx::links::testing {
namespace {

namespace cls = model::cls;

// A type-11 record of a key event (code 1) naming key `key`.
Bytes KeyEvent(int key) {
  Bytes b(39, 0);
  b[22] = 20;
  b[23] = 1;
  b[26] = static_cast<std::uint8_t>(key);
  b[27] = static_cast<std::uint8_t>(key >> 8);
  return b;
}

class KeyNamesInTheLog : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    if (HasFatalFailure()) return;
    editors::RegisterEditorCards();
    core::Shared().ReminderSetting = true;  // no reminder to program the panel
    ui::RegisterForm("FReminding", [] { return new QWidget; });
    host_ = std::make_unique<QMainWindow>();
    area_ = new QMdiArea(host_.get());
    host_->setCentralWidget(area_);
    ui::SetMdiArea(area_);
    // Panel 3's keys 5, 1 and 2 (records 101, 102, 103) were read from
    // their keys' codes.
    for (auto [code, identifier] :
         {std::pair{101, "0000001200A3B4C5"}, std::pair{102, "00000000B1C2D3E4"}, std::pair{103, "0000000019F0AA02"}})
      db().Execute("UPDATE КЛЮЧИ SET ИДЕНТИФИКАТОР=? WHERE КОД_КЛЮЧА=?", {db::Value(identifier), db::Value(code)});
  }
  void TearDown() override {
    editors::SetKeyReader(nullptr);
    ui::UnloadAllForms();
    ui::SetMdiArea(nullptr);
    host_.reset();
    forms::ClearCardForms();
    LinkTest::TearDown();
  }
  // The key's card opened on it, its description changed and saved.
  void SaveOnItsCard(std::int32_t key, const char* description) {
    auto& s = core::Shared();
    tree::SetCurrentContext(cls::Key, key);
    s.CurrentClassId = cls::Key;
    s.EditState = model::EditStateKind::StateEdit;
    forms::SelectCardForm();
    auto* card = dynamic_cast<editors::CFKey*>(forms::LoadSelectedCard());
    ASSERT_NE(card, nullptr);
    card->TBDescription->setPlainText(QString::fromUtf8(description));
    const long rows = Rows();
    ui::MessageBoxScript boxes;
    card->StandartButton_Click(forms::ButtonOK);
    EXPECT_TRUE(boxes.Texts().empty());
    ASSERT_EQ(Rows(), rows + 1) << "the card saved";
  }
  // A new key of panel 3 read as `identifier`, saved on its card; its number.
  int MakeOnItsCard(const std::string& identifier) {
    tree::SetCurrentContext(cls::Panel, kOlminPanel);
    core::Shared().CurrentClassId = cls::Key;
    editors::SetKeyReader([identifier] { return editors::KeyReading{identifier, 0, 0}; });
    EXPECT_TRUE(editors::AddKeyCommand());
    auto* card = ui::FindForm<editors::CFKey>();
    if (!card) return 0;
    card->CBType->setCurrentIndex(card->CBType->findData(1));  // a key of no partition
    card->TBDescription->setPlainText(QStringLiteral("Новый"));
    const long rows = Rows();
    ui::MessageBoxScript boxes;
    card->StandartButton_Click(forms::ButtonOK);
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(Rows(), rows + 1) << "the card saved";
    return core::Shared().CurrentSelection(model::sel::Number, cls::Key);
  }
  // The key deleted by the context menu's delete, as the user confirms it.
  void DeleteFromTheTree(std::int32_t key) {
    auto& s = core::Shared();
    tree::SetCurrentContext(cls::Key, key);
    s.CurrentClassId = cls::Key;
    s.CurrentCommand = model::cmd::Delete;
    ui::MessageBoxScript boxes;
    boxes.Answer(ui::vbOK);
    shell::DeleteComponent();
    ASSERT_EQ(One("SELECT Count(*) FROM КЛЮЧИ WHERE КОД_КЛЮЧА=" + std::to_string(key)).ToLong(), 0);
  }
  long Rows() { return static_cast<long>(One("SELECT Count(*) FROM Journal").ToLong()); }
  // Everything journalled so far moves `days` into the past (the rows'
  // texts and order stay as written).
  void AgeTheJournal(double days) { db().Execute("UPDATE Journal SET E=E-?", {db::Value(days)}); }

  QString KeyText(LogKeyNames& names, int key, double date) {
    return DecodeLogEvent(KeyEvent(key), 11, kOlminPanel, 1, 1, date, names).key;
  }

  std::unique_ptr<QMainWindow> host_;
  QMdiArea* area_ = nullptr;
};

TEST_F(KeyNamesInTheLog, AnEventNamesTheKeyOfItsNumberAsTheJournalLastNamedItBeforeTheEvent) {
  // Keys 5, 1 and 2 saved on their cards, in that order, then panel 1's key
  // 1 (another panel's key of the same number).
  for (auto [key, description] :
       {std::pair{101, "Охрана"}, std::pair{102, "Склад"}, std::pair{103, "Касса"}, std::pair{1, "Другой прибор"}}) {
    SaveOnItsCard(key, description);
    if (HasFatalFailure()) return;
  }
  ASSERT_EQ(One("SELECT G FROM Journal WHERE C=103 AND D=7").ToText(), "2, 0000000019F0AA02")
      << "the journal names a key by its record's display text";
  AgeTheJournal(10);
  // Key 1 deleted from the tree; then a new key, numbered 1 again, made on
  // its card from another code.
  DeleteFromTheTree(102);
  if (HasFatalFailure()) return;
  AgeTheJournal(5);
  ASSERT_EQ(MakeOnItsCard("00000000CAFE0001"), 1);

  const double now = db::OleNow();
  struct Case {
    const char* what;
    int key;
    double date;
    QString text;
  };
  const Case cases[] = {
      {"key 1, whose identifier another key's holds the digits of", 1, now - 12, "1, 00000000B1C2D3E4"},
      {"key 2", 2, now - 12, "2, 0000000019F0AA02"},
      {"key 5", 5, now - 12, "5, 0000001200A3B4C5"},
      {"key 12: no key of that number, though an identifier holds 0012", 12, now - 12, "0012"},
      {"key 3: no row", 3, now - 12, "0003"},
      {"before every row", 1, now - 30, "0001"},
      {"key 1 after its delete: the row of the delete", 1, now - 2, "1, 00000000B1C2D3E4"},
      {"key 1 after the new key 1 was made", 1, now + 1, "1, 00000000CAFE0001"},
      {"key 5 after all", 5, now + 1, "5, 0000001200A3B4C5"},
  };
  LogKeyNames names;  // one reading
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(KeyText(names, c.key, c.date).toStdString(), c.text.toStdString());
  }
  // Each event read on its own names the key alike.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogKeyNames alone;
    EXPECT_EQ(KeyText(alone, c.key, c.date).toStdString(), c.text.toStdString());
  }
}

// A reading reads the journal's rows about its panel's keys, not the
// journal: beside 6,000 more rows about other panels' keys (panels 30 to
// 39 and 300 to 309 among them, whose pieces begin as panel 3's) and about
// other components, it runs the same steps and names the keys alike.
TEST_F(KeyNamesInTheLog, AReadingCostsTheSameHoweverLongTheJournal) {
  for (auto [key, description] : {std::pair{101, "Охрана"}, std::pair{103, "Касса"}}) {
    SaveOnItsCard(key, description);
    if (HasFatalFailure()) return;
  }
  const double later = db::OleNow() + 1;
  const auto read = [&] {
    fixtures::StatementTrace trace(db());
    LogKeyNames names;
    const std::vector<QString> texts{KeyText(names, 5, later), KeyText(names, 2, later), KeyText(names, 7, later)};
    return std::make_pair(trace.steps, texts);
  };
  const auto few = read();
  EXPECT_EQ(few.second, (std::vector<QString>{"5, 0000001200A3B4C5", "2, 0000000019F0AA02", "0007"}));
  db().BeginTrans();
  for (int i = 0; i < 6000; ++i) {
    library::PreparedJournalRecord row;
    const int panel = i % 3 == 0 ? 30 + i % 10 : i % 3 == 1 ? 300 + i % 10 : 4 + i % 50;
    row.operation = 3;
    row.classId = i % 3 == 2 ? cls::Zone : cls::Key;
    row.record = 5000 + i;
    row.path = library::JournalPathPiece(cls::Site, 1 + i % 2) + library::JournalPathPiece(cls::Panel, panel) +
               library::JournalPathPiece(row.classId, row.record);
    row.name = std::to_string(1 + i % 7) + ", 00000000000000" + std::to_string(10 + i % 90);
    library::WriteJournalRecord(row);
  }
  db().CommitTrans();
  EXPECT_EQ(read(), few);
}

}  // namespace
}  // namespace vx::links::testing
