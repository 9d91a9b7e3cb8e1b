// Every file the program writes at a name a user can reach, with a symbolic
// link (to a user's file, or pointing nowhere) or a second name of a user's
// file at that name: the roll-back, a backup, a backup's list of copies, a
// backup of a data file that got a second name, the compaction, the
// start-up's copy, the lock files, the import of an older database, a
// panel's settings file, a list export, an image dump and a printout to a
// file. Each is refused with a text that names the name, the user's file
// keeps every byte, the name stays as it was, nothing is made at the far
// end of a link, and no box says the work was done.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QString>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/backup.h"
#include "core/compaction.h"
#include "core/legacy_import.h"
#include "core/program_start_fixture.h"
#include "image/settings_file.h"
#include "library/list_export.h"
#include "library/panel_image.h"
#include "model/progress.h"
#include "platform/db/file_copy.h"
#include "platform/db/lock_file.h"
#include "platform/print/print_target.h"
#include "platform/print/printer_surface.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/folder_dialog.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "support/print_qstring.h"

namespace vx::core {
namespace {

namespace fs = std::filesystem;

constexpr int kSites = 5;
const std::string kNotes = "the user's 33 bytes of own notes.";

class ProgramWrites : public testing::ProgramStart {
 protected:
  void SetUp() override {
    ProgramStart::SetUp();
    MakeFilledDataFile(kSites, 20);
    FirstStartSaved();
  }

  std::string U(const std::string& name) const { return folder_ + "/u/" + name; }
  std::string Copies() const { return folder_ + "/copies"; }
  std::string InstanceLock() const { return folder_ + "/instance.lock"; }

  // The program folder as the first start left it, and the user's files.
  void Restore() {
    BackToFirstStart();
    fs::remove_all(folder_ + "/u");
    fs::remove_all(Copies());
    fs::remove(InstanceLock());
    fs::create_directories(folder_ + "/u");
    fs::create_directories(Copies());
    std::ofstream(U("notes.txt"), std::ios::binary) << kNotes;
  }
};

// The boxes, for a failure's message.
std::string Joined(const std::vector<QString>& shown) {
  std::string text;
  for (const QString& box : shown) text += "[" + box.toStdString() + "] ";
  return text;
}

// What lies at the name: made from `users`, the user's file.
struct Name {
  const char* what;
  std::function<void(const std::string& name, const std::string& users, const std::string& nowhere)> make;
  fs::file_type type;  // what lies at the name after the write
};

// A write of the program, as the user sets it going.
struct Way {
  const char* what;
  std::string name;                           // the name the write acts on
  bool beforeStart;                           // the name is made before the start; otherwise while the program runs
  std::function<std::vector<QString>()> act;  // the boxes shown (or the texts of the refusal)
  std::vector<QString> done = {};             // a box that says the work was done
  QString says = {};                          // how the refusal begins: what was not done
  bool named = true;                          // the refusal's text names the name
};

TEST_F(ProgramWrites, EveryWriteRefusesALinkOrASecondNameAtItsNameAndSaysWhy) {
  const std::vector<Name> names = {
      {"a symbolic link to a user's file",
       [](const std::string& n, const std::string& users, const std::string&) { fs::create_symlink(users, n); },
       fs::file_type::symlink},
      {"a symbolic link pointing nowhere",
       [](const std::string& n, const std::string&, const std::string& nowhere) { fs::create_symlink(nowhere, n); },
       fs::file_type::symlink},
      {"a second name of a user's file",
       [](const std::string& n, const std::string& users, const std::string&) { fs::create_hard_link(users, n); },
       fs::file_type::regular},
  };
  // The boxes of a backup into Copies() from the menu.
  const auto backup = [this] {
    ui::MessageBoxScript boxes;
    boxes.Answer(ui::vbOK);
    ui::FolderDialogScript folders;
    folders.Choose(QString::fromStdString(Copies()));
    BackupCommand();
    return boxes.Texts();
  };
  const auto compress = [] {
    ui::MessageBoxScript boxes;
    CompressCommand();
    return boxes.Texts();
  };
  const QString notDone = QString::fromUtf8(kRollbackNotDoneText);
  const QString notMade = QString::fromUtf8(kBackupNotMadeText);
  const QString notCompacted = QStringLiteral("Не удалось сжать базу данных");
  const std::vector<Way> ways = {
      {"the roll-back, over the data file",
       DataPath(),
       false,
       [this] { return RollBack(); },
       {QString::fromUtf8(kRollbackDoneText)},
       notDone},
      {"the roll-back, of a kept copy that is not the program's",
       CopyPath(),
       false,
       [this] { return RollBack(); },
       {QString::fromUtf8(kRollbackDoneText)},
       notDone},
      {"a backup, the data file", DataPath(), false, backup, {}, notMade},
      {"a backup, the copy", Copies() + "/Integrity.qdx", false, backup, {}, notMade},
      {"a backup, the list of the copies of the data file",
       vx::db::CopiesListPath(DataPath()),
       false,
       backup,
       {},
       notMade},
      {"a backup, beside its temporary file", Copies() + "/Integrity.qdx.part-journal", false, backup, {}, notMade},
      {"the compaction, its passing file", Dl() + "/CopyIntegrity.qdx", false, compress, {}, notCompacted},
      {"the compaction, beside its passing file", Dl() + "/CopyLocal.qdx-journal", false, compress, {}, notCompacted},
      // The start-up's copy is silent: the roll-back that would put it back
      // says why it is not there.
      {"the start-up's copy",
       CopyPath(),
       true,
       [this] {
         std::vector<QString> shown = Start();
         for (const QString& box : RollBack()) shown.push_back(box);
         return shown;
       },
       {QString::fromUtf8(kRollbackDoneText)},
       notDone},
      {"the lock file of the data file", vx::db::LockFilePath(DataPath()), true, [this] { return Start(); }},
      {"the instance's lock file", InstanceLock(), true, [this] { return Start(); }},
      {"the older database the start offers to import",
       Dl() + "/Local.qdx",
       true,
       [this] { return Start(); },
       {},
       QString::fromUtf8(kImportFailedText)},
      {"a panel's settings file", U("panel.qcf"), false,
       [this] {
         QString why;
         const image::SettingsBytes bytes(64, 0x5a);
         EXPECT_FALSE(image::WriteSettingsFile(QString::fromStdString(U("panel.qcf")), bytes, &why));
         return std::vector<QString>{why};
       }},
      {"a list saved to a file", U("journal.csv"), false,
       [this] {
         ui::ListView list;
         list.AddColumn(QStringLiteral("Операция"), 20);
         list.AddItems({{QStringLiteral("Добавить")}});
         ui::FileDialog dialog;
         ui::FileDialogScript files;
         files.Choose(QString::fromStdString(U("journal.csv")), 1);
         ui::MessageBoxScript boxes;
         EXPECT_FALSE(library::ExportListView(list, QStringLiteral("Журнал администратора"), nullptr, dialog,
                                              model::NoProgress()));
         return boxes.Texts();
       }},
      {"an image dump", U("panel.img"), false,
       [this] {
         library::SetImageDumpFolder(folder_ + "/u");
         QString why;
         EXPECT_FALSE(library::WriteImageDump("panel.img", library::ImageBytes(128, 0x11), &why));
         library::SetImageDumpFolder({});
         return std::vector<QString>{why};
       }},
      // The printout's refusal is the printing's own error; the file is not
      // written, nor the user's file behind it.
      {"a printout to a file",
       U("printout.pdf"),
       false,
       [this] {
         try {
           auto document = print::PdfTarget(QString::fromStdString(U("printout.pdf"))).open(print::PageSetup{});
           document->Text(100, 100, QStringLiteral("Журнал"), 10, false, QString());
           document->End();
         } catch (const print::PrintError& e) {
           return std::vector<QString>{QString::fromStdString(e.what())};
         }
         return std::vector<QString>{};
       },
       {},
       {},
       false},
  };
  for (const Way& way : ways) {
    for (const Name& name : names) {
      SCOPED_TRACE(std::string(way.what) + ", " + name.what);
      Restore();
      const std::string nowhere = U("nowhere");
      // What was at the name (the data file, the kept copy) moved aside,
      // as a user would, and the name put in its place.
      const auto make = [&] {
        if (fs::exists(fs::symlink_status(way.name))) fs::rename(way.name, U("moved"));
        name.make(way.name, U("notes.txt"), nowhere);
      };
      if (way.beforeStart) {
        make();
      } else {
        EXPECT_EQ(Start(), std::vector<QString>{});
        make();
      }
      const std::vector<QString> shown = way.act();
      Closed();
      bool named = false, said = way.says.isEmpty();
      for (const QString& box : shown) {
        said = said || box.startsWith(way.says);
        named = named || box.contains(QStringLiteral("'") + QString::fromStdString(way.name) + QStringLiteral("'"));
        for (const QString& done : way.done)
          EXPECT_FALSE(box.startsWith(done)) << "it says done: " << box.toStdString();
      }
      EXPECT_FALSE(shown.empty()) << "refused without a word";
      EXPECT_TRUE(said) << "no box says it was not done: " << Joined(shown);
      if (way.named) EXPECT_TRUE(named) << "no text names the file: " << Joined(shown);
      std::ifstream in(U("notes.txt"), std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kNotes) << "the user's file was written";
      EXPECT_EQ(fs::symlink_status(way.name).type(), name.type);
      EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere))) << "a file was made through the link";
      if (HasFailure()) break;
    }
  }
}

}  // namespace
}  // namespace vx::core
