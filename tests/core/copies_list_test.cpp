// What the start removes of what killed writes left: only the names the
// program gives its temporary files, in the folders it writes them to;
// nothing is made to be removed.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QString>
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
    // The first start links the front end to the data file and keeps its copy.
    EXPECT_EQ(Start(), std::vector<QString>{});
    Closed();
    fs::copy(Dl(), Saved(), fs::copy_options::recursive);
  }

  std::string Saved() const { return folder_ + "/saved"; }
  std::string ListPath() const { return vx::db::CopiesListPath(DataPath()); }
  // The user's files: none of them is the program's.
  std::string User() const { return folder_ + "/user"; }
  std::string U(const std::string& name) const { return User() + "/u/" + name; }
  // A folder where backups were written.
  std::string Copies() const { return folder_ + "/copies"; }

  // The program folder as the first start left it, and the user's files.
  void Restore() {
    fs::remove_all(Dl());
    fs::copy(Saved(), Dl(), fs::copy_options::recursive);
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

}  // namespace
}  // namespace vx::core
