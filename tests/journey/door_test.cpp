// The roll-back of the real program over a data file that is no longer the
// program's own: while the program runs, the user moves DL/Integrity.qdx
// away and puts a symbolic link to a file of theirs (or a second name of
// it) in its place, then runs Сервис → База данных → Откат изменений. The
// roll-back is refused with the text that names the data file and says
// why; no box says it was done; the user's file keeps every byte and gets
// nothing beside it; the main window stays usable.
#include <gtest/gtest.h>

#include <QString>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/write_sweep.h"
#include "fixtures/data_files.h"
#include "journey/journey.h"
#include "journey/rollback_texts.h"
#include "platform/db/database.h"
#include "support/print_qstring.h"

namespace vx::journey {
namespace {

namespace fs = std::filesystem;

const QString kNotDone = QStringLiteral("Откат изменений не выполнен! ");
const std::string kNotes = "the user's 33 bytes of own notes.";

// A box on the screen whose text starts with `text`, in its place to be
// clicked.
std::optional<Seen> SettledBox(const Screen& s, const QString& text) {
  for (const Seen& box : s.Boxes())
    if (auto t = box.Control("Text"); t && t->Text().startsWith(text) && Program::BoxSettled(box)) return box;
  return std::nullopt;
}

bool AnyBoxSaying(const Screen& s, const QString& text) {
  for (const Seen& box : s.Boxes())
    if (auto t = box.Control("Text"); t && t->Text().startsWith(text)) return true;
  return false;
}

TEST(DoorJourney, TheRollBackOverADataFileThatIsALinkOrASecondNameIsRefusedAndWritesNothing) {
  Display display;
  struct Case {
    const char* what;
    bool symbolic;
    QString why;  // after the data file's quoted name
  };
  const std::vector<Case> cases = {
      {"a symbolic link to the user's file", true,
       QStringLiteral("' является символической ссылкой и не может быть открыт. Поместите на место ссылки сам файл "
                      "базы данных и повторите попытку.")},
      {"a second name of the user's file", false,
       QStringLiteral("' имеет несколько имен (жесткие ссылки) и не может быть открыт: изменения, сделанные в нем под "
                      "одним именем, теряются при открытии его под другим. Оставьте у файла одно имя (удалите лишние "
                      "ссылки или замените их копиями файла) и повторите попытку.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Program ventrix(display);
    const std::string data = ventrix.Dl() + "/Integrity.qdx";
    const std::string user = ventrix.Folder() + "/u";
    {
      // A site added: the data file is not the kept copy.
      vx::db::Database db = vx::db::Database::Open(data, true, false, vx::fixtures::ShippedConnect());
      db.Execute("INSERT INTO ОБЪЕКТ (НОМЕР_ОБЪЕКТА, НАИМЕНОВАНИЕ) VALUES (1, 'Склад')");
    }
    ventrix.StartToMainWindow();
    ventrix.WaitFor("the start's copy kept",
                    [&](const Screen&) { return !fs::exists(ventrix.Dl() + "/Reserv/Integrity.qdx.part"); });
    // What the user does while the program runs.
    fs::create_directories(user);
    std::ofstream(user + "/notes.txt", std::ios::binary) << kNotes;
    fs::rename(data, user + "/moved.qdx");
    if (c.symbolic)
      fs::create_symlink("../u/notes.txt", data);
    else
      fs::create_hard_link(user + "/notes.txt", data);

    ventrix.ChooseMenu(kRollbackMenu);
    ventrix.WaitFor("the question", [](const Screen& s) { return SettledBox(s, kRollbackQuestion).has_value(); });
    EXPECT_EQ(ventrix.AnswerBox(QStringLiteral("Да")), kRollbackQuestion);
    const QString refused = kNotDone + QStringLiteral("Файл базы данных '") + QString::fromStdString(data) + c.why;
    const Screen s =
        ventrix.WaitFor("the refusal", [](const Screen& s) { return SettledBox(s, kNotDone).has_value(); });
    EXPECT_FALSE(AnyBoxSaying(s, kRollbackDone)) << "it says done";
    EXPECT_EQ(ventrix.AnswerBox(QStringLiteral("ОК")), refused);
    // Nothing follows the refusal: the main window takes the user's
    // commands again, no box over it.
    QString why;
    const Screen after =
        ventrix.WaitFor("the main window usable", [](const Screen& s) { return Program::MainWindowUsable(s); });
    EXPECT_TRUE(Program::MainWindowUsable(after, &why)) << why.toStdString();
    EXPECT_FALSE(AnyBoxSaying(after, kRollbackDone)) << "it says done";
    EXPECT_EQ(ventrix.Stop(), 0) << ventrix.Errors();

    EXPECT_EQ(vx::core::testing::FileBytes(user + "/notes.txt"), kNotes) << "the user's file was written";
    for (const char* side : {"-wal", "-shm", "-journal"}) EXPECT_FALSE(fs::exists(user + "/notes.txt" + side)) << side;
    EXPECT_EQ(fs::symlink_status(data).type(), c.symbolic ? fs::file_type::symlink : fs::file_type::regular);
    EXPECT_EQ(vx::core::testing::IntegrityCheck(user + "/moved.qdx"), "ok|\n");
  }
}

}  // namespace
}  // namespace vx::journey
