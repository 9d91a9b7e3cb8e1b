#pragma once
// Journeys through the built programs as a user takes them: a program is
// copied into a program folder of its own (Ventrix with the shipped
// databases in DL/), started on a display server of its own (Xvfb, with a
// window manager unless asked otherwise), looked at through its probe
// (platform/ui/probe.h: read-only, what is on the screen) and driven by real
// input: pointer and key events through XTest, and the window manager's
// close request. It can be killed and started again in the same folder.
//
//   Display display;                       // 1366x768, openbox
//   Program ventrix(display);              // fresh DL/ from the build
//   ventrix.Start();                       // until its main window is up
//   ventrix.ChooseMenu({"Сервис", "Настройки"});
//   Screen s = ventrix.WaitFor("the settings", [](const Screen& s) { return s.Window("FSetup"); });
//   ventrix.KeyTo("FSetup", "Escape");     // once the settings take the keys
//
// A journey waits on what it means to see, never on a time: a click goes to
// a window on the screen that takes input, a key to a window that holds the
// keyboard's focus, typed text is read back before it is confirmed. Every
// wait has a deadline only as the bound of a failure; one that passes fails
// the test with what was on the screen (a picture and the probe's answer
// are kept beside the test's output, named in the message).
#include <sys/types.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vx::journey {

using namespace std::chrono_literals;

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  int CenterX() const { return x + width / 2; }
  int CenterY() const { return y + height / 2; }
  bool Empty() const { return width <= 0 || height <= 0; }
};

// One thing the probe showed: a window, a control, a menu item or a row of
// an item view. Reads what it holds; an absent field reads empty.
class Seen {
 public:
  Seen() = default;
  explicit Seen(QJsonObject json) : json_(std::move(json)) {}
  QString Class() const { return json_.value("class").toString(); }
  QString Name() const { return json_.value("name").toString(); }
  QString Text() const { return json_.value("text").toString(); }
  QString Title() const { return json_.value("title").toString(); }
  bool Enabled() const { return json_.value("enabled").toBool(); }
  bool Checked() const { return json_.value("checked").toBool(); }
  bool Modal() const { return json_.value("modal").toBool(); }
  bool Active() const { return json_.value("active").toBool(); }
  Rect Place() const;
  // The X window of a top-level window.
  unsigned long XWindow() const { return json_.value("window").toString().toULong(); }
  // The controls of a window (in the order of the widget tree).
  std::vector<Seen> Controls() const { return List("controls"); }
  // The items of a menu bar or a menu.
  std::vector<Seen> Actions() const { return List("actions"); }
  // The rows of an item view in sight: Text() is the first column.
  std::vector<Seen> Rows() const;
  QStringList Texts() const;
  // A control of this window by object name (or, failing that, by text),
  // optionally of a class; the first one in the widget tree.
  std::optional<Seen> Control(const QString& nameOrText, const char* className = nullptr) const;
  // A menu item by its text, the accelerator's '&' left out.
  std::optional<Seen> Action(const QString& text) const;
  // A row of an item view whose first column reads `text`.
  std::optional<Seen> Row(const QString& text) const;
  const QJsonObject& Json() const { return json_; }

 private:
  std::vector<Seen> List(const char* key) const;
  QJsonObject json_;
};

// One answer of the probe: the program's windows at that moment.
class Screen {
 public:
  explicit Screen(QJsonObject json);
  std::vector<Seen> Windows() const;
  // A visible top-level window by object name, or by title.
  std::optional<Seen> Window(const QString& nameOrTitle) const;
  // The open message boxes (QMessageBox), in the order they opened.
  std::vector<Seen> Boxes() const;
  // The popup menu on the screen, if any.
  std::optional<Seen> Popup() const;
  // The widgets the keys go through: the object names (class names where
  // none is set) of the focus widget, then of each one holding it, up to
  // its window. Empty while no window of the program has the focus.
  QStringList FocusPath() const;
  const QJsonObject& Json() const { return json_; }

 private:
  QJsonObject json_;
};

// A display server of the test's own: Xvfb on a free display number, with
// openbox as its window manager unless `windowManager` is false. Input goes
// through XTest as a keyboard and a mouse would give it.
class Display {
 public:
  struct Options {
    int width = 1366;
    int height = 768;
    bool windowManager = true;
  };
  Display();
  explicit Display(Options options);
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // ":93", for DISPLAY.
  const std::string& Name() const { return name_; }
  const Options& Size() const { return options_; }

  void MoveTo(int x, int y);
  void Click(int x, int y, int button = 1);
  void Click(const Seen& seen, int button = 1) { Click(seen.Place().CenterX(), seen.Place().CenterY(), button); }
  // A key by its X name ("Escape", "Return", "Tab", "F4", "a", "Down"),
  // with modifiers before it joined by '+' ("ctrl+s", "alt+F4", "shift+Tab").
  void Key(const std::string& keys);
  // Types text as key presses (any character, Cyrillic included). A
  // character no key of the keyboard gives is lent a free key, and keeps it
  // while the display lasts: a program reads the keyboard's map when it
  // reads the key, however late that is, and finds the character there.
  void Type(const QString& text);
  // The close request of a window's title bar button (WM_DELETE_WINDOW).
  void RequestClose(unsigned long xWindow);
  // Whether a window is on the screen (mapped, its frame too): a window the
  // program has shown may not be yet, and a click there reaches nothing.
  bool Viewable(unsigned long xWindow) const;
  // What the screen shows.
  QImage Shot() const;
  // Holds the window manager (SIGSTOP), or lets it go on: while it is held
  // no window is mapped, placed or given the focus, as on a machine too
  // busy to run it.
  void HoldWindowManager(bool held);

 private:
  struct KeyFor {
    unsigned char code = 0;
    bool shift = false;
  };
  void Flush() const;
  KeyFor KeyOf(unsigned long keysym);
  void PressKeysym(unsigned long keysym, bool press);

  Options options_;
  std::string name_;
  pid_t server_ = -1;
  pid_t windowManager_ = -1;
  struct XState;
  std::unique_ptr<XState> x_;
};

// A built program in a program folder of its own, on a display.
class Program {
 public:
  struct Options {
    // build/bin/<name>: ventrix, torvel or merkanupd.
    std::string name = "ventrix";
    // Ventrix: DL/ gets the shipped LocalBase.qdx and Integrity.qdx (a
    // test may replace them before Start()).
    bool shippedDatabases = true;
    // More environment of the program ("NAME=value").
    std::vector<std::string> environment;
  };
  explicit Program(Display& display);
  Program(Display& display, Options options);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // The program folder (the executable, DL/, DL/Reserv/).
  const std::string& Folder() const { return folder_; }
  std::string Dl() const { return folder_ + "/DL"; }

  // Starts the program and waits until it shows a window and answers
  // (a box of its start counts; WaitForMainWindow waits past those).
  void Start();
  // Starts it and waits until its main window is up and enabled with no
  // box open: the start as a user expects it.
  Screen StartToMainWindow();
  // Ends the process at once (SIGKILL), as a power cut would, and waits.
  void Kill();
  // Asks it to stop (SIGTERM) and waits for its end; its exit code.
  int Stop(std::chrono::milliseconds within = 30s);
  // Holds the process (SIGSTOP; back once every thread of it has stopped),
  // or lets it go on: input given meanwhile waits for it, as on a machine
  // too busy to run it.
  void Hold(bool held);
  bool Running() const;
  // How it ended: an exit code, or -signal for a signal (a crash).
  std::optional<int> Ended() const;
  // What it wrote on its standard error.
  std::string Errors() const;

  // One look at its windows; nullopt while it does not answer (busy on its
  // window's thread, or not running).
  std::optional<Screen> Look(std::chrono::milliseconds within = 3s) const;
  // Looks until `ready` holds (or the deadline passes: the test fails with
  // `what`, a picture of the screen and the last answer). A program that
  // ends meanwhile fails it at once.
  Screen WaitFor(const std::string& what, const std::function<bool(const Screen&)>& ready,
                 std::chrono::milliseconds within = 60s) const;
  // Whether `holds` stays true at every look for `during`.
  bool Stays(const std::function<bool(const Screen&)>& holds, std::chrono::milliseconds during) const;

  // The main window's menu: the menu bar's item, then the items of the
  // menus it opens, clicked as a user clicks them. Fails the test if an
  // item is missing or disabled.
  void ChooseMenu(const std::vector<QString>& path);
  // The items of a menu of the main window's bar as they stand (opened and
  // closed again with Escape).
  std::vector<Seen> MenuItems(const QString& title);
  // Clicks the items of `path` in the popup menu that opens (each item
  // once its popup is on the screen; a submenu after its item), as a user
  // clicks them. Fails the test if an item is missing or disabled.
  void ChoosePopup(const std::vector<QString>& path);
  // Right-clicks the row reading `rowText` in the item view `viewName` of
  // window `windowName`, then clicks the items of `path` in the context menu.
  void ContextMenu(const QString& windowName, const QString& viewName, const QString& rowText,
                   const std::vector<QString>& path);
  // The rows of the main window's tree in sight.
  static std::vector<Seen> TreeRows(const Screen& screen);
  // The tree's row of `path` (each text a child of the one before), every
  // row on the way opened by its expander as a user opens it. Fails the
  // test when a row does not come.
  Seen OpenTreeTo(const std::vector<QString>& path);
  // Clicks a control of a window (by name or text); fails the test when it
  // is not there or is disabled.
  void ClickControl(const QString& windowName, const QString& control);
  // Whether `window` takes the keys: a top-level window (by name or title),
  // or a window of a top-level window's area (a control, by name), holding
  // the keyboard's focus; its top-level window on the screen and active,
  // no popup menu open.
  bool TakesKeys(const Screen& screen, const QString& window) const;
  // Keys (as Display::Key gives them) to `window`, once it takes the keys.
  void KeyTo(const QString& window, const std::string& keys);
  // Types `text` into a control of a window as a user does: clicks it,
  // waits until it has the focus, selects what it holds (ctrl+a) if
  // anything, types, and waits until the control reads `text`; one that
  // does not come to read it fails the test, saying what it reads.
  void TypeInto(const QString& windowName, const QString& control, const QString& text);
  // Answers the message box on the screen (waiting for it, in its place) by
  // its button's text, and waits until it has gone; gives back the box's
  // text.
  QString AnswerBox(const QString& button, std::chrono::milliseconds within = 60s);
  // The same for the box whose text starts with `text`, whatever other box
  // is up with it.
  QString AnswerBoxSaying(const QString& text, const QString& button, std::chrono::milliseconds within = 60s);
  // Whether a message box is in its place, to be clicked: the active window
  // (mapped and given the focus by the window manager), its buttons laid
  // out. A look taken as a box shows may give the place it had before its
  // layout and the window manager's placing.
  static bool BoxSettled(const Seen& box);

  // Whether the main window takes the user's commands: no other window of
  // the program open, its menu items and its tree enabled.
  static bool MainWindowUsable(const Screen& screen, QString* why = nullptr);
  // Saves a picture and the last answer for a failure message.
  std::string KeepEvidence(const std::string& what) const;

 private:
  void Launch();
  void Reap() const;
  // Answers the box `which` finds, named `what` in a failure.
  QString AnswerBoxWhere(const std::function<std::optional<Seen>(const Screen&)>& which, const std::string& what,
                         const QString& button, std::chrono::milliseconds within);

  Display& display_;
  Options options_;
  std::string folder_;
  std::string probe_;
  pid_t pid_ = -1;
  int errors_ = -1;
  mutable std::string errorText_;
  mutable std::optional<int> ended_;
  mutable std::optional<QJsonObject> last_;
};

// The build's programs and shipped databases.
std::string BinDir();
std::string DataDir();

}  // namespace vx::journey
