// What the start removes of what killed writes left: only the names the
// program gives its temporary files, in the folders it writes them to, and
// of those listed elsewhere only the very files the copies made. The data
// file's list of copies is read as a stranger's file: a line naming the
// data file, the kept copy, the front end, a user's file (however the path
// is written, through a link, cut at a NUL, with another file's identity),
// a line of an older list, a link, a second name or damage in the list's
// place touch nothing; the list is written whole; nothing is made to be
// removed.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/compaction.h"
#include "platform/app/save_file.h"
#include "platform/db/file_copy.h"
#include "program_start_fixture.h"
#include "support/child_process.h"
#include "support/failing_vfs.h"
#include "support/print_qstring.h"

namespace vx::core {
namespace {

namespace fs = std::filesystem;
using vx::db::Database;

constexpr int kSites = 5;

class CopiesList : public testing::ProgramStart {
 protected:
  void SetUp() override {
    ProgramStart::SetUp();
    MakeFilledDataFile(kSites, 20);
    FirstStartSaved();
  }

  std::string ListPath() const { return vx::db::CopiesListPath(DataPath()); }
  // The user's files: none of them is the program's.
  std::string User() const { return folder_ + "/user"; }
  std::string U(const std::string& name) const { return User() + "/u/" + name; }
  // A folder where backups were written.
  std::string Copies() const { return folder_ + "/copies"; }
  // The line a copy writes for the file at `path`, with the identity of
  // the file there now (none: an identity no file has).
  static std::string Listed(const std::string& path) {
    struct stat st {};
    const vx::app::FileId id =
        ::lstat(path.c_str(), &st) == 0 ? vx::app::FileId{st.st_dev, st.st_ino} : vx::app::FileId{0, 0};
    return vx::db::CopiesListLine(id, path);
  }

  // The program folder as the first start left it, and the user's files.
  void Restore() {
    BackToFirstStart();
    fs::remove_all(User());
    fs::remove_all(Copies());
    fs::create_directories(User() + "/u");
    fs::create_directories(User() + "/v");
    fs::create_directories(User() + "/held");
    fs::create_directories(Copies());
    for (const char* name :
         {"a.txt", "b.txt", "c.txt", "d.txt", "e", "e-journal", "e-wal", "e-shm", "f.txt", "g.txt", "h.txt",
          "Integrity.qdx", "Integrity.qdx.part", "Integrity.qdx.partial", "Integrity.qdx.part.7",
          "Integrity.qdx.part.x.1", "Integrity.qdx.part.1.2.3", "LocalBase.qdx.part", "Integrity.qdx.part-journal"})
      std::ofstream(U(name)) << "the user's " << name;
  }

  // Everything under the user's folder: a file by its bytes, a link by
  // where it points, a folder by its name.
  std::map<std::string, std::string> UserFiles() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(User())) {
      const std::string name = fs::relative(entry.path(), User()).string();
      if (entry.is_symlink())
        files[name] = "link to " + fs::read_symlink(entry.path()).string();
      else if (entry.is_regular_file())
        files[name] = testing::FileBytes(entry.path().string());
      else
        files[name] = "folder";
    }
    return files;
  }
};

// Each list, the start after it: the data file opens, with its rows; every
// file of the user's keeps every byte, and every link stays; what a killed
// copy really left goes.
TEST_F(CopiesList, TheStartRemovesOnlyTheTemporaryFilesOfCopiesItNames) {
  struct Case {
    const char* what;
    std::function<std::string()> list;
    std::function<void()> prepare = {};
    std::vector<std::string> goes = {};
  };
  const std::vector<std::string> leftovers = {Copies() + "/Integrity.qdx.part",
                                              Copies() + "/Integrity.qdx.part-journal",
                                              Copies() + "/Integrity.qdx.part.4242.0"};
  const auto leftoverLines = [&] { return Listed(leftovers[0]) + "\n" + Listed(leftovers[2]) + "\n"; };
  vx::app::TempFile writing;
  // Each path listed as a copy lists it, with the identity of what is there.
  const auto lines = [](const std::vector<std::string>& paths) {
    std::string text;
    for (const std::string& path : paths) text += Listed(path) + "\n";
    return text;
  };
  // A file the program made, moved aside (its identity stays taken).
  const std::string aside = User() + "/aside";
  const auto madeAndMoved = [&] {
    std::ofstream(aside) << "made by a copy";
    return Listed(aside).substr(0, Listed(aside).find(' ', Listed(aside).find(' ') + 1) + 1);
  };
  const std::vector<Case> cases = {
      {"the data file", [&] { return lines({DataPath()}); }},
      {"the kept copy", [&] { return lines({CopyPath()}); }},
      {"the front end", [&] { return lines({FrontPath()}); }},
      {"the data file's side files and lock file",
       [&] {
         return lines({DataPath() + "-wal", DataPath() + "-shm", DataPath() + "-journal", Dl() + "/Integrity.ldb"});
       }},
      {"a user's file",
       [&] {
         return lines({U("a.txt"), U("Integrity.qdx")});
       }},
      {"a path through ..",
       [&] {
         return lines({Dl() + "/../user/u/b.txt", Dl() + "/../user/u/Integrity.qdx.part"});
       }},
      {"a path with . and an empty folder",
       [&] {
         return lines({User() + "/./u/Integrity.qdx.part", User() + "//u/Integrity.qdx.part"});
       }},
      {"a relative path",
       [&] {
         return lines({"user/u/c.txt", "user/u/Integrity.qdx.part"});
       }},
      {"a path through a linked folder",
       [&] {
         return lines({folder_ + "/linked/d.txt", folder_ + "/linked/Integrity.qdx.part"});
       },
       [&] { fs::create_directory_symlink(User() + "/u", folder_ + "/linked"); }},
      {"a line cut at a NUL after a user's path",
       [&] { return Listed(U("f.txt")) + std::string(1, '\0') + "/Integrity.qdx.part\n"; }},
      {"a user's file at a name of the program's, listed with what tells another file",
       [&] {
         return madeAndMoved() + U("Integrity.qdx.part") + "\n" + madeAndMoved() + U("Integrity.qdx.part.7.3") + "\n";
       },
       [&] { std::ofstream(U("Integrity.qdx.part.7.3")) << "the user's Integrity.qdx.part.7.3"; }},
      {"an older list's lines, which name no file", [&] { return leftovers[0] + "\n" + leftovers[2] + "\n"; }},
      {"a user's file with the engine's names beside it", [&] { return lines({U("e")}); }},
      {"names like the program's that are not its own",
       [&] {
         return lines({U("Integrity.qdx.partial"), U("Integrity.qdx.part.7"), U("Integrity.qdx.part.x.1"),
                       U("Integrity.qdx.part.1.2.3"), U("LocalBase.qdx.part"), U("Integrity.qdx.part-journal"),
                       U("Integrity.qdx.part") + "/"});
       }},
      {"a name of the program's that is a link to a user's file",
       [&] { return lines({User() + "/v/Integrity.qdx.part"}); },
       [&] { fs::create_symlink(U("g.txt"), User() + "/v/Integrity.qdx.part"); }},
      {"a name of the program's that is a second name of a user's file",
       [&] { return lines({User() + "/v/Integrity.qdx.part.1.2"}); },
       [&] { fs::create_hard_link(U("h.txt"), User() + "/v/Integrity.qdx.part.1.2"); }},
      {"a list that is a link to a user's file", [] { return std::string(); },
       [&] {
         std::ofstream(U("list.txt")) << Listed(writing.Path()) << "\n"
                                      << Listed(U("a.txt")) << "\n"
                                      << leftoverLines();
         fs::remove(ListPath());
         fs::create_symlink(U("list.txt"), ListPath());
       }},
      {"a list that is a second name of a user's file", [] { return std::string(); },
       [&] {
         std::ofstream(U("list.txt")) << Listed(writing.Path()) << "\n" << leftoverLines();
         fs::remove(ListPath());
         fs::create_hard_link(U("list.txt"), ListPath());
       }},
      {"a damaged list",
       [&] {
         std::string bytes;
         unsigned seed = 7;
         for (int i = 0; i < 6000; ++i) {
           seed = seed * 1103515245u + 12345u;
           const char c = static_cast<char>(seed >> 16);
           bytes += c;
           if (i % 500 == 0) bytes += "\n" + Listed(U("a.txt")) + (i % 1000 == 0 ? '\n' : '\0');
         }
         return bytes;
       }},
      {"an empty list", [] { return std::string(); }},
      {"a list naming what killed copies left, among a user's files and a copy under way",
       [&] {
         return lines({U("a.txt"), leftovers[0], DataPath(), leftovers[2], U("e"), writing.Path()});
       },
       {},
       leftovers},
      {"a last line cut short", [&] { return leftoverLines() + Listed(U("b.txt")); }, {}, leftovers},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restore();
    // A backup under way, its temporary file held.
    ASSERT_TRUE(writing.Create(User() + "/held/Integrity.qdx"));
    for (const std::string& file : leftovers) std::ofstream(file) << "left by a killed copy";
    std::ofstream(ListPath(), std::ios::binary) << c.list();
    if (c.prepare) c.prepare();
    const std::map<std::string, std::string> before = UserFiles();
    // A relative line is read from the program's folder.
    const fs::path cwd = fs::current_path();
    fs::current_path(folder_);
    const std::vector<QString> shown = Start();
    fs::current_path(cwd);
    EXPECT_EQ(shown, std::vector<QString>{});
    Closed();
    EXPECT_EQ(Sites(DataPath()), kSites);
    for (const std::string& file : {DataPath(), FrontPath(), CopyPath()}) EXPECT_TRUE(fs::exists(file)) << file;
    EXPECT_TRUE(UserFiles() == before) << "a file of the user's changed";
    for (const std::string& file : leftovers) {
      const bool goes = std::find(c.goes.begin(), c.goes.end(), file) != c.goes.end();
      EXPECT_EQ(fs::exists(file), !goes) << file;
    }
    // The list, where it is the program's own, names the copy under way
    // alone; a list that is not (a link, a second name) stays as it was.
    struct stat list {};
    if (::lstat(ListPath().c_str(), &list) == 0 && S_ISREG(list.st_mode) && list.st_nlink == 1)
      EXPECT_EQ(testing::FileBytes(ListPath()), Listed(writing.Path()) + "\n");
    writing.Remove();
    fs::remove(folder_ + "/linked");
    fs::remove(aside);
    if (HasFailure()) break;
  }
}

// The names the start clears in DL and DL/Reserv: the temporary files of
// the copies of the data file, whatever their number, unless a write holds
// them. Nothing else there goes, and nothing is made there to be removed.
TEST_F(CopiesList, TheStartClearsItsOwnNamesInItsFoldersAndMakesNothing) {
  const std::string reserv = Dl() + "/Reserv";
  const std::vector<std::string> left = {Dl() + "/Integrity.qdx.part", Dl() + "/Integrity.qdx.part.77.1",
                                         reserv + "/Integrity.qdx.part.77.2",
                                         reserv + "/Integrity.qdx.part.77.2-journal"};
  const std::vector<std::string> others = {Dl() + "/Integrity.qdx.partial", Dl() + "/Integrity.qdx.part.77",
                                           reserv + "/Integrity.qdx.part-journal", reserv + "/LocalBase.qdx.part"};
  for (const bool leftovers : {false, true}) {
    SCOPED_TRACE(leftovers ? "with what killed writes left" : "with nothing left");
    for (const std::string& file : others) std::ofstream(file) << "not the program's";
    if (leftovers)
      for (const std::string& file : left) std::ofstream(file) << "left by a killed write";
    vx::app::TempFile writing;
    ASSERT_TRUE(writing.Create(CopyPath()));
    Shared().IntegrityBase = Database::Open(DataPath(), true, false, vx::fixtures::ShippedConnect());
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    for (const std::string& folder : {Dl(), reserv}) ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_CREATE), 0);
    ClearInterruptedLeftovers(Shared());
    std::vector<std::string> made;
    alignas(inotify_event) char events[4096];
    for (ssize_t n = 0; (n = read(watch, events, sizeof events)) > 0;)
      for (const char* at = events; at < events + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        made.emplace_back(event->len ? event->name : "");
        at += sizeof(inotify_event) + event->len;
      }
    close(watch);
    Shared().IntegrityBase.Close();
    EXPECT_EQ(made, std::vector<std::string>{});
    for (const std::string& file : left) EXPECT_FALSE(fs::exists(file)) << file;
    for (const std::string& file : others) EXPECT_EQ(testing::FileBytes(file), "not the program's") << file;
    EXPECT_TRUE(fs::exists(writing.Path()));
  }
}

// A backup into a folder whose name holds a line break, killed while it
// writes its copy: the start after it removes what the copy left, as its
// list names it, and nothing else in that folder.
TEST_F(CopiesList, TheStartRemovesWhatABackupKilledInAFolderWithALineBreakLeft) {
  const std::string folder = folder_ + "/копии\nнеделя";
  fs::create_directories(folder);
  std::ofstream(folder + "/Integrity.qdx.partial") << "the user's";
  const pid_t child = vx::testing::ForkAlone();
  ASSERT_GE(child, 0);
  if (child == 0) {
    vx::testing::EndProcessAtWrite(3);
    vx::db::CopyDatabaseFile(DataPath(), folder + "/Integrity.qdx", vx::fixtures::ShippedConnect());
    _exit(0);
  }
  const int status = vx::testing::WaitForChild(child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == vx::testing::kKilledAtWrite) << status;
  ASSERT_TRUE(fs::exists(folder + "/Integrity.qdx.part"));
  EXPECT_EQ(Start(), std::vector<QString>{});
  Closed();
  EXPECT_EQ(Sites(DataPath()), kSites);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"Integrity.qdx.partial"});
  EXPECT_FALSE(fs::exists(ListPath()));
}

}  // namespace
}  // namespace vx::core
