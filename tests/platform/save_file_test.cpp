// Files written whole: every failing step of a write (the opening, a write,
// the flush to the disk, the close, the rename) and a disk that fills in the
// middle leave the old file as it was, no temporary file, and a reason in
// Russian; a temporary file left by a killed writer goes with the next write;
// an appended line is all there or not at all.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/app/save_file.h"
#include "platform/text/failure_text.h"
#include "support/child_process.h"
#include "support/small_disk.h"

namespace vx::app {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class SaveFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vx_save_file_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    SetWriteFault(std::nullopt);
    SetDiskRoom(std::nullopt);
    fs::remove_all(folder_);
  }
  std::string Target() const { return (folder_ / "out.csv").string(); }
  // Content in several writes, as the exports write it.
  static bool WriteInPieces(SaveFile& file, const std::string& content) {
    for (std::size_t at = 0; at < content.size(); at += 1000)
      if (!file.Write(std::string_view(content).substr(at, 1000))) return false;
    return true;
  }

  fs::path folder_;
};

TEST_F(SaveFileTest, AWholeWriteReplacesTheTargetAndLeavesNothingElse) {
  Put(Target(), std::string(50000, 'o'));
  const std::string content(12345, 'n');
  SaveFile file(Target());
  ASSERT_TRUE(file.Open());
  EXPECT_TRUE(fs::exists(SaveFile::TempPath(Target())));
  ASSERT_TRUE(WriteInPieces(file, content));
  EXPECT_EQ(Read(Target()), std::string(50000, 'o')) << "the target changes only at the commit";
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(Read(Target()), content);
  EXPECT_EQ(Names(folder_), std::vector<std::string>{"out.csv"});
  EXPECT_EQ(file.Error(), 0);
}

// Each step failing with each cause a disk gives: the target as it was, no
// temporary file, the cause in Russian.
TEST_F(SaveFileTest, AFailingStepLeavesTheTargetAsItWasAndNoTemporaryFile) {
  struct Case {
    const char* what;
    WriteStep step;
    int nth;
    int error;
    const char* text;
  };
  const Case cases[] = {
      {"the opening on a read-only disk", WriteStep::Open, 1, EROFS, "Диск доступен только для чтения."},
      {"the opening without permission", WriteStep::Open, 1, EACCES, "Нет прав доступа."},
      {"the first write on a full disk", WriteStep::Write, 1, ENOSPC, "Недостаточно места на диске."},
      {"the tenth write on a full disk", WriteStep::Write, 10, ENOSPC, "Недостаточно места на диске."},
      {"a write over the quota", WriteStep::Write, 3, EDQUOT, "Недостаточно места на диске."},
      {"a write to a broken disk", WriteStep::Write, 5, EIO, "Ошибка диска или сети."},
      {"a write that times out", WriteStep::Write, 2, ETIMEDOUT, "Истекло время ожидания записи."},
      {"the flush on a full disk", WriteStep::Sync, 1, ENOSPC, "Недостаточно места на диске."},
      {"the flush to a broken disk", WriteStep::Sync, 1, EIO, "Ошибка диска или сети."},
      {"the close on a network share", WriteStep::Close, 1, EIO, "Ошибка диска или сети."},
      {"the rename without permission", WriteStep::Rename, 1, EACCES, "Нет прав доступа."},
      {"the rename on a read-only disk", WriteStep::Rename, 1, EROFS, "Диск доступен только для чтения."},
  };
  const std::string old = "the old content";
  for (bool replaces : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (replaces ? ", replacing a file" : ", a new file"));
      fs::remove(Target());
      if (replaces) Put(Target(), old);
      SetWriteFault(WriteFault{c.step, c.nth, c.error});
      SaveFile file(Target());
      const bool written = file.Open() && WriteInPieces(file, std::string(20000, 'x')) && file.Commit();
      SetWriteFault(std::nullopt);
      EXPECT_FALSE(written);
      EXPECT_EQ(file.Error(), c.error);
      EXPECT_EQ(file.ErrorText(), QString::fromUtf8(c.text));
      EXPECT_EQ(Names(folder_), replaces ? std::vector<std::string>{"out.csv"} : std::vector<std::string>{});
      if (replaces) {
        EXPECT_EQ(Read(Target()), old);
      }
    }
  }
}

// A disk that fills in the middle of a write: the write is short first, then
// refused; the one-call writer says so.
TEST_F(SaveFileTest, ADiskThatFillsInTheMiddleIsAFailure) {
  Put(Target(), "old");
  for (std::uint64_t room : {0, 1, 4095, 19999}) {
    SCOPED_TRACE(room);
    SetDiskRoom(room);
    QString why;
    EXPECT_FALSE(SaveWholeFile(Target(), std::string(20000, 'x'), &why));
    SetDiskRoom(std::nullopt);
    EXPECT_EQ(why, QStringLiteral("Недостаточно места на диске."));
    EXPECT_EQ(Read(Target()), "old");
    EXPECT_EQ(Names(folder_), std::vector<std::string>{"out.csv"});
  }
  SetDiskRoom(20000);
  EXPECT_TRUE(SaveWholeFile(Target(), std::string(20000, 'x')));
  EXPECT_EQ(Read(Target()).size(), 20000u);
}

// A real full disk (a small tmpfs), where the system gives the failure.
TEST_F(SaveFileTest, ARealFullDiskIsAFailure) {
  vx::testing::SmallDisk disk(64);
  if (!disk.Mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here";
  const std::string target = disk.Path("out.qcf");
  Put(target, "old");
  disk.FillLeaving(8 * 1024);
  QString why;
  EXPECT_FALSE(SaveWholeFile(target, std::string(12000, 'x'), &why));
  EXPECT_EQ(why, QStringLiteral("Недостаточно места на диске."));
  EXPECT_EQ(Read(target), "old");
  EXPECT_FALSE(fs::exists(SaveFile::TempPath(target)));
  disk.Free();
  EXPECT_TRUE(SaveWholeFile(target, std::string(12000, 'x'), &why));
  EXPECT_EQ(Read(target), std::string(12000, 'x'));
}

// A writer killed in the middle leaves its temporary file; the next write of
// the same target removes it.
TEST_F(SaveFileTest, ATemporaryFileOfAKilledWriterGoesWithTheNextWrite) {
  Put(Target(), "old");
  const pid_t child = vx::testing::ForkAlone();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SaveFile file(Target());
    if (file.Open() && file.Write(std::string(5000, 'k'))) ::kill(::getpid(), SIGKILL);
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_TRUE(fs::exists(SaveFile::TempPath(Target())));
  EXPECT_EQ(Read(Target()), "old");
  // A write that fails still removes it.
  SetWriteFault(WriteFault{WriteStep::Write, 1, ENOSPC});
  EXPECT_FALSE(SaveWholeFile(Target(), "new"));
  SetWriteFault(std::nullopt);
  EXPECT_EQ(Names(folder_), std::vector<std::string>{"out.csv"});
  EXPECT_TRUE(SaveWholeFile(Target(), "new"));
  EXPECT_EQ(Names(folder_), std::vector<std::string>{"out.csv"});
  EXPECT_EQ(Read(Target()), "new");
}

// Two writes of one target at once (two program windows writing the same
// image dump or export, two threads): at every order of their steps each
// write that is committed is reported so and lies whole in the target, the
// last one committed is what the target holds, and neither leaves a file.
TEST_F(SaveFileTest, TwoWritesOfOneTargetAtOnceNeverMeet) {
  enum Step { kOpen, kWrite, kEnd };
  const std::string content[2] = {std::string(7000, 'a'), std::string(5000, 'b')};
  const std::string fixed = SaveFile::TempPath(Target());
  // Every interleaving of the two writes' three steps (which write takes
  // each of the six turns), each write ending by a commit or a cancel.
  for (unsigned turns = 0; turns < 64; ++turns) {
    if (__builtin_popcount(turns) != 3) continue;
    for (int ends = 0; ends < 4; ++ends) {
      SCOPED_TRACE("turns " + std::to_string(turns) + ", ends " + std::to_string(ends));
      Put(Target(), "old");
      SaveFile files[2] = {SaveFile(Target()), SaveFile(Target())};
      int next[2] = {kOpen, kOpen};
      std::string expected = "old";
      for (int turn = 0; turn < 6; ++turn) {
        const int w = (turns >> turn) & 1;
        const bool commits = (ends >> w) & 1;
        switch (next[w]++) {
          case kOpen:
            ASSERT_TRUE(files[w].Open()) << w << ": " << files[w].ErrorText().toStdString();
            // Opened while the other write is under way: a name of its own
            // beside the target's, which the other one holds; otherwise the
            // target's own.
            if (next[1 - w] == kWrite || next[1 - w] == kEnd) {
              EXPECT_EQ(files[1 - w].TempName(), fixed);
              EXPECT_EQ(files[w].TempName().rfind(fixed + ".", 0), 0u) << files[w].TempName();
            } else {
              EXPECT_EQ(files[w].TempName(), fixed);
            }
            break;
          case kWrite: ASSERT_TRUE(WriteInPieces(files[w], content[w])) << w; break;
          case kEnd:
            if (!commits) {
              files[w].Cancel();
              break;
            }
            ASSERT_TRUE(files[w].Commit()) << w << ": " << files[w].ErrorText().toStdString();
            expected = content[w];
            break;
        }
      }
      EXPECT_EQ(Read(Target()), expected);
      EXPECT_EQ(Names(folder_), std::vector<std::string>{"out.csv"});
    }
  }
}

TEST_F(SaveFileTest, TheReplacedFileKeepsItsPermissions) {
  Put(Target(), "old");
  fs::permissions(Target(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(SaveWholeFile(Target(), "new"));
  EXPECT_EQ(fs::status(Target()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// The door's every call at a name that is a link (to a file, or pointing
// nowhere) or a second name of the user's file: refused with a sentence
// naming the name, nothing made, the user's file keeps every byte and both
// its names.
TEST_F(SaveFileTest, EveryCallOfTheDoorRefusesALinkOrASecondName) {
  const fs::path users = folder_ / "notes.txt";
  const fs::path name = folder_ / "out.csv";
  const fs::path moved = folder_ / "moved.csv";
  const fs::path written = folder_ / "engine.part";
  struct Way {
    const char* what;
    std::function<int()> act;  // the errno of the refusal, 0 when done
  };
  const std::vector<Way> ways = {
      {"SaveWholeFile",
       [&] {
         SaveFile file(name.string());
         if (file.Open() && file.Write("program's") && file.Commit()) return 0;
         EXPECT_TRUE(file.ErrorText().contains(QString::fromStdString(name.string())))
             << file.ErrorText().toStdString();
         return file.Error();
       }},
      {"ReplaceWithWrittenFile",
       [&] {
         Put(written, "program's");
         int error = 0;
         return ReplaceWithWrittenFile(written.string(), name.string(), &error) ? 0 : error;
       }},
      {"OpenOwnFile to append",
       [&] {
         const int fd = OpenOwnFile(name.string(), O_WRONLY | O_CREAT | O_APPEND);
         if (fd < 0) return errno;
         ::close(fd);
         return 0;
       }},
      {"OpenOwnFile to read",
       [&] {
         const int fd = OpenOwnFile(name.string(), O_RDONLY);
         if (fd < 0) return errno;
         ::close(fd);
         return 0;
       }},
      {"RemoveOwnFile", [&] { return RemoveOwnFile(name.string()) ? 0 : errno; }},
      {"MoveOwnFile", [&] { return MoveOwnFile(name.string(), moved.string()) ? 0 : errno; }},
  };
  struct Name {
    const char* what;
    std::function<void()> make;
    int refusal;
  };
  const std::vector<Name> names = {
      {"a link to the user's file", [&] { fs::create_symlink(users, name); }, ELOOP},
      {"a link pointing nowhere", [&] { fs::create_symlink(folder_ / "nowhere.txt", name); }, ELOOP},
      {"a second name of the user's file", [&] { fs::create_hard_link(users, name); }, EMLINK},
  };
  for (const Way& way : ways) {
    for (const Name& at : names) {
      SCOPED_TRACE(std::string(way.what) + " at " + at.what);
      Put(users, "the user's 33 bytes of own notes.");
      at.make();
      EXPECT_EQ(way.act(), at.refusal);
      EXPECT_EQ(Read(users), "the user's 33 bytes of own notes.");
      EXPECT_EQ(NameRefusal(name.string()), at.refusal);
      EXPECT_FALSE(fs::exists(moved));
      EXPECT_FALSE(fs::exists(folder_ / "nowhere.txt"));
      EXPECT_TRUE(RefusalText(name.string(), at.refusal).contains(QString::fromStdString(name.string())));
      fs::remove(name);
      fs::remove(written);
      EXPECT_EQ(Names(folder_), std::vector<std::string>{"notes.txt"});
      fs::remove(users);
    }
  }
  // A plain file of one name is the program's to act on.
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    Put(name, "old");
    EXPECT_EQ(way.act(), 0);
    fs::remove(name);
    fs::remove(moved);
    fs::remove(written);
  }
}

// A temporary file created for a list of what writes may leave behind is
// told before it has a name: while it is told, nothing new is in the folder;
// a refusal leaves nothing; the file then takes the name it was told, and
// it is the file it was told of. A second write of the target meanwhile
// takes a name of its own, told as well.
TEST_F(SaveFileTest, AFileListedBeforeItIsNamedLeavesNothingUnlisted) {
  struct Told {
    FileId id;
    std::string name;
    std::vector<std::string> folder;  // what the folder held while it was told
  };
  std::vector<Told> told;
  const auto tell = [&](bool agree) {
    return [&told, agree, this](const FileId& id, const std::string& name) {
      told.push_back({id, name, Names(folder_)});
      if (!agree) errno = ENOSPC;
      return agree;
    };
  };
  TempFile refused;
  EXPECT_FALSE(refused.Create(Target(), 0666, tell(false)));
  EXPECT_EQ(errno, ENOSPC);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].folder, std::vector<std::string>{});
  EXPECT_EQ(Names(folder_), std::vector<std::string>{});

  TempFile first, second;
  ASSERT_TRUE(first.Create(Target(), 0666, tell(true)));
  ASSERT_TRUE(second.Create(Target(), 0666, tell(true)));
  ASSERT_EQ(told.size(), 3u);
  EXPECT_EQ(told[1].name, first.Path());
  EXPECT_EQ(told[1].folder, std::vector<std::string>{});
  EXPECT_EQ(first.Path(), SaveFile::TempPath(Target()));
  EXPECT_EQ(told[2].name, second.Path());
  EXPECT_EQ(told[2].folder, std::vector<std::string>{"out.csv.part"});
  EXPECT_NE(second.Path(), first.Path());
  EXPECT_EQ(IdOf(first.Descriptor()), told[1].id);
  EXPECT_EQ(IdOf(second.Descriptor()), told[2].id);
  EXPECT_TRUE(IsNamed(first.Descriptor(), first.Path()));
  // Held, as any temporary file: not a left one.
  EXPECT_EQ(RemoveLeftTempFile(AT_FDCWD, first.Path()), LeftFile::Held);
  first.Remove();
  second.Remove();
  EXPECT_EQ(Names(folder_), std::vector<std::string>{});
}

// A left temporary file named with what identifies it goes only when it is
// that file, with what lies beside it; the engine's names beside a file go
// only when each is a plain file of one name.
TEST_F(SaveFileTest, ALeftFileGoesOnlyWhenItIsTheFileNamed) {
  const std::string left = SaveFile::TempPath(Target());
  const auto make = [&] {
    Put(left, "left");
    const int fd = ::open(left.c_str(), O_RDONLY | O_CLOEXEC);
    const std::optional<FileId> id = IdOf(fd);
    ::close(fd);
    return *id;
  };
  // The file a copy made, moved aside (its inode stays taken), and a user's
  // file of the same name in its place.
  const FileId made = make();
  fs::rename(left, folder_ / "aside");
  Put(left, "the user's");
  Put(left + "-journal", "the user's journal");
  EXPECT_EQ(RemoveLeftTempFile(AT_FDCWD, left, {"-journal"}, made), LeftFile::NotOurs);
  EXPECT_EQ(Read(left), "the user's");
  EXPECT_EQ(Read(left + "-journal"), "the user's journal");
  fs::remove(left);
  fs::remove(left + "-journal");
  fs::remove(folder_ / "aside");
  // The very file: it goes, and a journal beside it, but not a second name
  // of the user's file nor a link at the engine's names.
  const FileId same = make();
  Put(folder_ / "notes.txt", "the user's notes");
  fs::create_hard_link(folder_ / "notes.txt", left + "-journal");
  fs::create_symlink(folder_ / "notes.txt", left + "-wal");
  EXPECT_EQ(RemoveLeftTempFile(AT_FDCWD, left, {"-journal", "-wal"}, same), LeftFile::Gone);
  EXPECT_EQ(Names(folder_), (std::vector<std::string>{"notes.txt", "out.csv.part-journal", "out.csv.part-wal"}));
  EXPECT_EQ(Read(folder_ / "notes.txt"), "the user's notes");
}

// A link put at the target while the file was written is not replaced.
TEST_F(SaveFileTest, ALinkMadeAtTheTargetDuringTheWriteIsNotReplaced) {
  const fs::path users = folder_ / "notes.txt";
  Put(users, "the user's");
  SaveFile file(Target());
  ASSERT_TRUE(file.Open() && file.Write("program's"));
  fs::create_symlink(users, Target());
  EXPECT_FALSE(file.Commit());
  EXPECT_EQ(file.Error(), ELOOP);
  EXPECT_TRUE(fs::is_symlink(Target()));
  EXPECT_EQ(Read(users), "the user's");
  fs::remove(Target());
  EXPECT_EQ(Names(folder_), std::vector<std::string>{"notes.txt"});
}

// Only a plain file of one name nobody holds is a killed writer's
// temporary file: a link, or a second name of another file, in its place is
// not, and stays as it is while the write takes a name of its own.
TEST_F(SaveFileTest, ALinkOrASecondNameInTheTemporaryFilesPlaceStays) {
  const fs::path mine = folder_ / "mine.txt";
  const fs::path fixed = SaveFile::TempPath(Target());
  for (const bool link : {true, false}) {
    SCOPED_TRACE(link ? "a link" : "a second name");
    Put(mine, "the user's");
    if (link)
      fs::create_symlink(mine, fixed);
    else
      fs::create_hard_link(mine, fixed);
    ASSERT_TRUE(SaveWholeFile(Target(), "new"));
    EXPECT_EQ(Read(Target()), "new");
    EXPECT_EQ(fs::is_symlink(fixed), link);
    EXPECT_EQ(Read(mine), "the user's");
    EXPECT_EQ(Names(folder_), (std::vector<std::string>{"mine.txt", "out.csv", "out.csv.part"}));
    fs::remove(fixed);
  }
}

TEST_F(SaveFileTest, AFileOfAnotherWriterReplacesTheTargetOnlyWhenFlushed) {
  Put(Target(), "old");
  const std::string written = SaveFile::TempPath(Target());
  Put(written, "made by the engine");
  SetWriteFault(WriteFault{WriteStep::Sync, 1, EIO});
  int error = 0;
  EXPECT_FALSE(ReplaceWithWrittenFile(written, Target(), &error));
  SetWriteFault(std::nullopt);
  EXPECT_EQ(error, EIO);
  EXPECT_EQ(Read(Target()), "old");
  EXPECT_FALSE(fs::exists(written));
  Put(written, "made by the engine");
  EXPECT_TRUE(ReplaceWithWrittenFile(written, Target(), &error));
  EXPECT_EQ(Read(Target()), "made by the engine");
  EXPECT_FALSE(fs::exists(written));
}

// A line appended to a log is there whole or not at all.
TEST_F(SaveFileTest, AnAppendedLineIsWholeOrNotThere) {
  const int fd = ::open(Target().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(AppendWhole(fd, "first\r\n"));
  struct Case {
    const char* what;
    std::optional<WriteFault> fault;
    std::optional<std::uint64_t> room;
    int error;
  };
  for (const Case& c : {Case{"a full disk", std::nullopt, 4, ENOSPC},
                        Case{"a broken disk", WriteFault{WriteStep::Write, 1, EIO}, std::nullopt, EIO},
                        Case{"a failed flush", WriteFault{WriteStep::Sync, 1, ENOSPC}, std::nullopt, ENOSPC}}) {
    SCOPED_TRACE(c.what);
    SetWriteFault(c.fault);
    SetDiskRoom(c.room);
    int error = 0;
    EXPECT_FALSE(AppendWhole(fd, "second line\r\n", &error));
    SetWriteFault(std::nullopt);
    SetDiskRoom(std::nullopt);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(Read(Target()), "first\r\n");
  }
  ASSERT_TRUE(AppendWhole(fd, "third\r\n"));
  ::close(fd);
  EXPECT_EQ(Read(Target()), "first\r\nthird\r\n");
}

// The one table of causes and their sentences.
TEST(FailureTextTest, EveryCauseHasItsRussianSentence) {
  struct Case {
    int error;
    const char* text;
  };
  for (const Case& c :
       {Case{ENOSPC, "Недостаточно места на диске."}, Case{EDQUOT, "Недостаточно места на диске."},
        Case{EACCES, "Нет прав доступа."}, Case{EPERM, "Нет прав доступа."},
        Case{EROFS, "Диск доступен только для чтения."}, Case{ETIMEDOUT, "Истекло время ожидания записи."},
        Case{EIO, "Ошибка диска или сети."}, Case{ENOENT, "Папка, файл или устройство не найдены."},
        Case{EBUSY, "Файл или устройство заняты другой программой."}, Case{ENXIO, "Устройство отключено."},
        Case{EISDIR, "На месте файла находится папка с тем же именем."},
        Case{ENOTEMPTY, "На месте файла находится папка с тем же именем."},
        Case{ECONNRESET, "Связь с сервером потеряна. Проверьте сеть и работу сервера и повторите операцию."},
        Case{EMLINK, "Ошибка ввода-вывода (код ошибки 31)."}}) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(text::ErrnoFailureText(c.error), QString::fromUtf8(c.text));
  }
  EXPECT_EQ(text::ServerConnectionLostText(QStringLiteral("server closed the connection unexpectedly\n")),
            QStringLiteral("Связь с сервером потеряна. Проверьте сеть и работу сервера и повторите операцию.\n"
                           "server closed the connection unexpectedly"));
  EXPECT_EQ(text::ServerConnectionLostText(QString()),
            QStringLiteral("Связь с сервером потеряна. Проверьте сеть и работу сервера и повторите операцию."));
}

}  // namespace
}  // namespace vx::app
