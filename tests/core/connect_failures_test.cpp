// The failure table of the connection of the data file: each error number's
// message, title and end, the lock-file message, and the bound on new tries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/connect_failures.h"
#include "core/shared_state.h"
#include "platform/db/error.h"
#include "platform/ui/message_box.h"

namespace vx::core {
namespace {

namespace err = vx::db::err;

// The same denial text is expected for two error numbers, FileAlreadyOpen and PermissionDenied, so
// a change to its wording must hold for both rows.
const QString kDenied = QStringLiteral(
    "Ошибка при запуске модуля администратора! Возможные причины:\n- нет прав доступа к файлу базы данных;\n- модуль "
    "администратора уже запущен.");
// Shared by FileNotFound and InvalidPath, both of which end by clearing the stored path.
const QString kBadFile = QStringLiteral("База по указанному пути не может быть открыта! Проверьте путь к базе.");

// ConnectFailureAction is checked as a plain lookup: an error number, a detail text and a path
// give a text, a title and an end; in the last three rows the detail "нечто" is expected after the
// open-error text, so those rows also check that the detail is passed through.
TEST(ConnectFailureTable, EachErrorHasItsMessageTitleAndEnd) {
  struct Row {
    int number;
    QString text;
    QString title;
    FailureEnd end;
  };
  // UnrecognizedFormat and InvalidPassword end with the path cleared while FieldExists ends in
  // Retry, although all three share one text and title; the table pins that difference.
  const Row rows[] = {
      {err::FileAlreadyOpen, kDenied, "Ошибка системы", FailureEnd::EndProgram},
      {err::PermissionDenied, kDenied, "Ошибка системы", FailureEnd::EndProgram},
      {err::PathNotFound, "Неправильно указан путь к базе!", "Ошибка системы", FailureEnd::EndKeepPath},
      {err::FileNotFound, kBadFile, "Ошибка системы", FailureEnd::EndClearPath},
      {err::InvalidPath, kBadFile, "Ошибка системы", FailureEnd::EndClearPath},
      {err::DiskOrNetwork, "Сеть недоступна! Проверьте подключение к сети и повторите попытку.", "Ошибка системы",
       FailureEnd::EndClearPath},
      // The file itself: another try reads the same file.
      {err::UnrecognizedFormat, "Ошибка открытия базы данных! \nнечто", "Ошибка открытия", FailureEnd::EndClearPath},
      {err::InvalidPassword, "Ошибка открытия базы данных! \nнечто", "Ошибка открытия", FailureEnd::EndClearPath},
      {err::FieldExists, "Ошибка открытия базы данных! \nнечто", "Ошибка открытия", FailureEnd::Retry},
  };
  for (const auto& r : rows) {
    // The trace names the row's error number in any failure, since all rows run in one loop.
    SCOPED_TRACE(r.number);
    const FailureAction a = ConnectFailureAction(r.number, "нечто", "/nowhere/DL/Integrity.qdx");
    EXPECT_EQ(a.text, r.text);
    EXPECT_EQ(a.title, r.title);
    EXPECT_EQ(a.end, r.end);
  }
}

TEST(LockFileMessage, NamesEachMachineOnceAndNoUser) {
  using H = vx::db::LockHolder;
  const std::string path = "/p/DL/Integrity.qdx";
  const QString head = QStringLiteral("К базе данных '/p/DL/Integrity.qdx' подключены программы со следующих машин: ");
  const QString tail = QStringLiteral(
      ". Указанная база не может быть открыта в монопольном режиме! Закройте все программы, использующие базу и "
      "повторите попытку.");
  // Three holders on two machines: PC1 appears twice but is expected once, and no user name is
  // expected in the text.
  EXPECT_EQ(LockFileMessage(path, {H{"PC1", "ivan"}, H{"PC2", "petr"}, H{"PC1", "oleg"}}), head + "PC1, PC2" + tail);
  // With none, the full stop follows the word "машин".
  EXPECT_EQ(LockFileMessage(path, {}),
            QStringLiteral("К базе данных '/p/DL/Integrity.qdx' подключены программы со следующих машин") + tail);
  // Only the first ten pairs are read.
  std::vector<H> many;
  // Twelve holders, M1 to M12; only M1 to M10 are expected in the message, so M11 and M12 must be
  // left out.
  for (int i = 1; i <= 12; ++i) many.push_back(H{"M" + std::to_string(i), "u"});
  EXPECT_EQ(LockFileMessage(path, many), head + "M1, M2, M3, M4, M5, M6, M7, M8, M9, M10" + tail);
  EXPECT_FALSE(LockFileMessage(path, {H{"PC1", "ivan"}}).contains("ivan"));
}

// Each test gets a fresh SharedState with a path set, and a MessageBoxScript whose Shown and Texts
// give the boxes raised during the test.
class FailureHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override { state_.IntegrityPath = "/p/DL/Integrity.qdx"; }
  SharedState state_;
  ui::MessageBoxScript boxes_;
};

TEST_F(FailureHandlerTest, EndsAsTheTableSays) {
  struct Row {
    int number;
    ConnectionEnd end;
    bool pathKept;
  };
  const Row rows[] = {
      {err::PermissionDenied, ConnectionEnd::EndProgram, true},
      {err::PathNotFound, ConnectionEnd::ReturnFalse, true},
      {err::FileNotFound, ConnectionEnd::ReturnFalse, false},
      {err::DiskOrNetwork, ConnectionEnd::ReturnFalse, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.number);
    // The path is set again for each row, because a row that clears it would otherwise leave the
    // next row starting with an empty path.
    state_.IntegrityPath = "/p/DL/Integrity.qdx";
    FailureHandler handler(state_);
    int runs = 0;
    // Raise throws the error for the row's number inside the step; Run is expected to return
    // false, calling the step once.
    EXPECT_FALSE(handler.Run([&] {
      ++runs;
      vx::db::Raise(r.number, "x");
    }));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(handler.End(), r.end);
    EXPECT_EQ(state_.IntegrityPath.empty(), !r.pathKept);
    // Nothing more runs once the connection has ended.
    EXPECT_FALSE(handler.Run([&] { ++runs; }));
    EXPECT_EQ(runs, 1);
  }
  // Four rows, so four boxes, each expected to be critical with only an OK button.
  ASSERT_EQ(boxes_.Shown().size(), 4u);
  for (const auto& m : boxes_.Shown()) {
    EXPECT_EQ(m.icon, ui::vbCritical);
    EXPECT_EQ(m.buttons, ui::vbOKOnly);
  }
}

TEST_F(FailureHandlerTest, TriesAFailingStepAgainUntilItRuns) {
  FailureHandler handler(state_);
  int runs = 0;
  // The step throws CurrentlyLocked on its first two calls and returns on the third; two boxes are
  // expected, Run returns true and End stays None.
  EXPECT_TRUE(handler.Run([&] {
    if (++runs < 3) throw vx::db::DbError(err::CurrentlyLocked, "занято");
  }));
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(handler.End(), ConnectionEnd::None);
  EXPECT_EQ(boxes_.Texts(), (std::vector<QString>(2, "Ошибка открытия базы данных! \nзанято")));
}

TEST_F(FailureHandlerTest, AStepThatAlwaysFailsEndsAfterTheBound) {
  FailureHandler handler(state_);
  int runs = 0;
  // FieldExists ends in Retry, so every failure shows a box and the step runs again until
  // kDefaultMaxTries calls; then End is ReturnFalse and the path is cleared.
  EXPECT_FALSE(handler.Run([&] {
    ++runs;
    throw vx::db::DbError(err::FieldExists, "Field 'X' already exists.");
  }));
  EXPECT_EQ(runs, FailureHandler::kDefaultMaxTries);
  EXPECT_EQ(boxes_.Shown().size(), static_cast<size_t>(FailureHandler::kDefaultMaxTries));
  EXPECT_EQ(handler.End(), ConnectionEnd::ReturnFalse);
  EXPECT_TRUE(state_.IntegrityPath.empty()) << "ends as a file that cannot be opened";
}

// A damaged data file is told as damage, once, with whether the kept copy
// is there; no step is tried again on it.
TEST_F(FailureHandlerTest, ADamagedDataFileIsToldOnceAsDamage) {
  FailureHandler handler(state_);
  int runs = 0;
  // Damaged is not tried again: one run, one box joining the damage text and the no-kept-copy
  // text, and the path is kept, unlike the end after the retry bound.
  EXPECT_FALSE(handler.Run([&] {
    ++runs;
    vx::db::Raise(err::Damaged);
  }));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(handler.End(), ConnectionEnd::ReturnFalse);
  EXPECT_FALSE(state_.IntegrityPath.empty());
  EXPECT_EQ(boxes_.Texts(), std::vector<QString>{QString::fromUtf8(kDamagedDataFileText) + QStringLiteral(" ") +
                                                 QString::fromUtf8(kNoKeptCopyText)});
}

}  // namespace
}  // namespace vx::core
