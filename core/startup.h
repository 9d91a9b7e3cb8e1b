#pragma once
// The start-up: Main refuses a second instance, opens the front end
// LocalBase, loads the settings, shows the main window with Сервис, Поиск and
// Журналы disabled and connects the data file (ConnectDatabase): opens it
// exclusively, checks and upgrades its schema, syncs the reference schema,
// relinks the front end, then hands over to the steps that later parts of
// the program fill (the offer of the import, the silent backup, the tree)
// and enables the three menus.
//
// Windows are reached by their names through the window registry: "FMain"
// and "FSplash" must be loadable by name (ui::RegisterForm) before Main runs;
// the tree window is "FTree" (Shared().TreeForm).
#include <functional>
#include <string>

#include "core/connect_failures.h"
#include "core/single_instance.h"

namespace vx::core {

struct SharedState;

// The steps of ConnectDatabase that other parts of the program carry out.
// An empty hook is skipped (the silent backup's hold change excepted, below).
// From step 9 on the connection handles no errors: a hook's failure ends it
// and reaches the caller of ConnectDatabase.
struct StartupHooks {
  // Step 9: reads PCNDB.Convert and offers the import of a version-1.0.2
  // database found in DL.
  std::function<void()> offerLegacyImport;
  // Step 10: copies the data file into DL/Reserv without a window and
  // leaves the data file held shared. Without this hook the start-up only
  // turns its exclusive hold into a shared one.
  std::function<void()> silentBackup;
  // With this hook, step 10 only begins the copy, which is then written
  // while steps 11 and 12 run (they write nothing to the data file), and
  // this hook, called once the tree is built or its building failed, waits
  // for the copy and leaves the data file held shared.
  std::function<void()> finishSilentBackup;
  // The copy of step 10 taken ahead, once the data file is checked (before
  // the relinking), so that its bytes are copied while the links are made;
  // step 10 takes it when nothing has written to the data file since.
  // dropCopyAhead is called whenever ConnectDatabase ends (a copy step 10
  // took is not dropped): a start that ends early leaves DL/Reserv as it was.
  std::function<void()> copyAhead;
  std::function<void()> dropCopyAhead;
  // Step 12: FTree.LoadTreeArray: clears the tree, builds it, selects "A1".
  std::function<void()> loadTree;
};

// The paths under the program folder: DL, DL/LocalBase.qdx, DL/Integrity.qdx.
std::string DataFolderOf(const std::string& programFolder);

class Startup {
 public:
  Startup(SharedState& state, std::string programFolder, StartupHooks hooks = {});

  // The whole start. True when the program goes on (its main window is up,
  // whether or not the data file could be connected); false when it must
  // end: a second instance, a front end that cannot be opened, or a
  // failure that ends the program. ExitCode() then says with what.
  bool Main();
  // Connects the data file; true only when every step ran. Also run again
  // by the import command.
  bool ConnectDatabase();

  bool Ended() const { return ended_; }
  int ExitCode() const { return exitCode_; }
  StartupHooks& Hooks() { return hooks_; }
  // The instance check's lock file (tests put their own).
  void SetInstanceLockPath(std::string path) { lockPath_ = std::move(path); }

 private:
  bool ConnectSteps();
  void EndProgram(int code);

  SharedState& state_;
  std::string programFolder_;
  StartupHooks hooks_;
  std::string lockPath_;
  InstanceLock instance_;
  bool ended_ = false;
  int exitCode_ = 0;
};

// The program's one start-up, for the commands that run it again (the
// roll-back calls Main, the import command ConnectDatabase); nullptr until
// the program sets it.
Startup* ProgramStartup();
void SetProgramStartup(Startup* startup);

// The menus of the main window that stay disabled until the data file is
// connected.
void SetDataMenusEnabled(bool enabled);

}  // namespace vx::core
