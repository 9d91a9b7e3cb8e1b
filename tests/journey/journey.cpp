/*
 * Runs a program under test on its own X display and steps through it as a user would. Display
 * starts Xvfb (and openbox when asked), gives pointer and key input through XTest, and reads
 * window state and screenshots. Program copies the binary into a fresh temporary folder, starts it
 * with VX_PROBE naming a Unix socket, and reads each snapshot of its windows as JSON through Look;
 * Screen and Seen read that JSON. Each higher step (menus, tree, fields, message boxes) polls Look
 * through WaitFor until a condition holds, then gives input through the Display the Program was
 * made with. A wait that times out saves a screenshot, the last look and the program's output
 * before failing.
 */
#include "journey/journey.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

// The test process's own environment, which EnvironmentWith passes on to every spawned process.
extern char** environ;

namespace vx::journey {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// A failed journey ends the test: GoogleTest reports the exception's text.
[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

void Pause(std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }

// A menu item's text as the user reads it: the accelerator's '&', the
// shortcut after a tab and the blanks at its ends left out.
QString Plain(QString text) {
  // Example: "&Open\tCtrl+O " is cut at the tab to "&Open", loses the '&' and reads "Open".
  const qsizetype tab = text.indexOf('\t');
  if (tab >= 0) text.truncate(tab);
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // A '&' is dropped and the character after it kept, so "A&&B" reads "A&B"; a '&' at the very
    // end has nothing after it and stays.
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out.trimmed();
}

// Starts `argv` with DISPLAY set; its output goes to `output` (or nowhere).
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            const std::string& output, int keepFd = -1) {
  // The pointers point into `argv` and `environment`, which the caller keeps alive until execvpe
  // has copied them.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  for (const std::string& e : environment) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) Fail("fork failed");
  // In the child: stdin reads /dev/null, and stdout and stderr both go to `output`, appended, or
  // to /dev/null when `output` is empty.
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out =
        output.empty() ? ::open("/dev/null", O_WRONLY) : ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    // Every inherited descriptor from 3 up is closed except `keepFd`, so Xvfb keeps the pipe's
    // write end it was told to report on; the child also gets a process group of its own.
    for (int fd = 3; fd < 1024; ++fd)
      if (fd != keepFd) ::close(fd);
    ::setpgid(0, 0);
    ::execvpe(args[0], args.data(), env.data());
    ::_exit(127);
  }
  // A failed execvpe is not seen here: the child ends with exit status 127.
  return pid;
}

// Returns the inherited environment with every variable named in `more` replaced; example: with
// more = {"DISPLAY=:5"}, an inherited "DISPLAY=:0" is dropped and "DISPLAY=:5" is appended at the
// end.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& more) {
  std::vector<std::string> env;
  auto overridden = [&](const std::string& entry) {
    // The key keeps its '=', so "DISPLAY=" matches "DISPLAY=..." but not a longer name such as
    // "DISPLAYX=...".
    const std::string key = entry.substr(0, entry.find('=') + 1);
    for (const std::string& m : more)
      if (m.rfind(key, 0) == 0) return true;
    return false;
  };
  for (char** e = environ; *e; ++e)
    if (!overridden(*e)) env.emplace_back(*e);
  env.insert(env.end(), more.begin(), more.end());
  return env;
}

// Sends `signal`, then checks for the exit up to 200 times, 10 ms apart (about 2 s), before
// falling back to SIGKILL and a blocking wait; a pid of 0 or less means nothing was started.
void EndProcess(pid_t pid, int signal) {
  if (pid <= 0) return;
  ::kill(pid, signal);
  for (int i = 0; i < 200; ++i) {
    // Any nonzero result ends the wait: the child's pid once reaped, or -1 when waitpid cannot
    // wait for it.
    if (::waitpid(pid, nullptr, WNOHANG) != 0) return;
    Pause(10ms);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

}  // namespace

// ---------------------------------------------------------------- Seen

Rect Seen::Place() const {
  const QJsonArray r = json_.value("rect").toArray();
  // A "rect" that is not an array of exactly four numbers gives a default Rect; the four values
  // are passed in the order Rect takes them.
  if (r.size() != 4) return {};
  return {r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt()};
}

std::vector<Seen> Seen::List(const char* key) const {
  std::vector<Seen> out;
  for (const QJsonValue& v : json_.value(key).toArray()) out.emplace_back(v.toObject());
  return out;
}

std::vector<Seen> Seen::Rows() const {
  std::vector<Seen> out;
  for (const QJsonValue& v : json_.value("rows").toArray()) {
    QJsonObject row = v.toObject();
    // Each row's text is its first entry of "texts", and its "enabled" is the view's own, so every
    // row of a disabled view reads as disabled.
    row.insert("text", row.value("texts").toArray().first().toString());
    row.insert("enabled", Enabled());
    out.emplace_back(row);
  }
  return out;
}

QStringList Seen::Texts() const {
  QStringList out;
  for (const QJsonValue& v : json_.value("texts").toArray()) out << v.toString();
  return out;
}

// Names are tried across all controls before any text, so a control named `nameOrText` wins over
// an earlier one whose plain text reads the same; a null `className` accepts any class.
std::optional<Seen> Seen::Control(const QString& nameOrText, const char* className) const {
  const std::vector<Seen> controls = Controls();
  auto classOk = [&](const Seen& c) { return !className || c.Class() == QLatin1String(className); };
  for (const Seen& c : controls)
    if (c.Name() == nameOrText && classOk(c)) return c;
  for (const Seen& c : controls)
    if (Plain(c.Text()) == nameOrText && classOk(c)) return c;
  return std::nullopt;
}

// Compared with Plain text, so callers name an item without its '&' or shortcut.
std::optional<Seen> Seen::Action(const QString& text) const {
  for (const Seen& a : Actions())
    if (Plain(a.Text()) == text) return a;
  return std::nullopt;
}

// Unlike Control and Action, row text is compared exactly, without Plain.
std::optional<Seen> Seen::Row(const QString& text) const {
  for (const Seen& r : Rows())
    if (r.Text() == text) return r;
  return std::nullopt;
}

// ---------------------------------------------------------------- Screen

Screen::Screen(QJsonObject json) : json_(std::move(json)) {}

std::vector<Seen> Screen::Windows() const {
  std::vector<Seen> out;
  for (const QJsonValue& v : json_.value("windows").toArray()) out.emplace_back(v.toObject());
  return out;
}

// A window's name is tried across all windows before any title.
std::optional<Seen> Screen::Window(const QString& nameOrTitle) const {
  const std::vector<Seen> windows = Windows();
  for (const Seen& w : windows)
    if (w.Name() == nameOrTitle) return w;
  for (const Seen& w : windows)
    if (w.Title() == nameOrTitle) return w;
  return std::nullopt;
}

// Message boxes in the order the look lists them; AnswerBox answers the last.
std::vector<Seen> Screen::Boxes() const {
  std::vector<Seen> out;
  for (const Seen& w : Windows())
    if (w.Name() == QLatin1String("MsgBox")) out.push_back(w);
  return out;
}

// The first window of class QMenu; TakesKeys and MainWindowUsable both treat one as a menu being
// open.
std::optional<Seen> Screen::Popup() const {
  for (const Seen& w : Windows())
    if (w.Class() == QLatin1String("QMenu")) return w;
  return std::nullopt;
}

QStringList Screen::FocusPath() const {
  QStringList out;
  for (const QJsonValue& v : json_.value("focusPath").toArray()) out << v.toString();
  return out;
}

// ---------------------------------------------------------------- Display

struct Display::XState {
  ::Display* x = nullptr;
  // The keys lent to characters no key gave, for the display's life.
  std::map<KeySym, KeyCode> lent;
};

// Display() uses the default Options.
Display::Display() : Display(Options{}) {}

Display::Display(Options options) : options_(options), x_(std::make_unique<XState>()) {
  // Xvfb's -displayfd writes the display number it chose, ended by a newline, to the pipe's write
  // end.
  int pipe[2];
  if (::pipe(pipe) != 0) Fail("pipe failed");
  // Example: a width of 1024 and height of 768 give "1024x768x24", a screen of 24-bit depth.
  const std::string screen = std::to_string(options_.width) + "x" + std::to_string(options_.height) + "x24";
  server_ =
      Spawn({"Xvfb", "-displayfd", std::to_string(pipe[1]), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
            EnvironmentWith({}), "", pipe[1]);
  ::close(pipe[1]);
  std::string number;
  pollfd p{pipe[0], POLLIN, 0};
  const auto deadline = Clock::now() + 30s;
  // Reads for up to 30 s, polling 100 ms at a time, until a newline has arrived; end of file or a
  // read error stops early.
  while (Clock::now() < deadline && number.find('\n') == std::string::npos) {
    if (::poll(&p, 1, 100) <= 0) continue;
    char buf[16];
    const ssize_t n = ::read(pipe[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, static_cast<size_t>(n));
  }
  ::close(pipe[0]);
  if (number.find('\n') == std::string::npos) Fail("Xvfb did not start (is the package xvfb installed?)");
  // Example: "5\n" from Xvfb names the display ":5".
  name_ = ":" + number.substr(0, number.find('\n'));
  x_->x = XOpenDisplay(name_.c_str());
  if (!x_->x) Fail("cannot open display " + name_);
  int event = 0, error = 0, major = 0, minor = 0;
  // Every fake pointer and key event below goes through XTest.
  if (!XTestQueryExtension(x_->x, &event, &error, &major, &minor)) Fail("the display has no XTest");
  if (options_.windowManager) {
    windowManager_ = Spawn({"openbox", "--sm-disable"}, EnvironmentWith({"DISPLAY=" + name_}), "");
    // The window manager is up once it names itself on the root window.
    const Atom check = XInternAtom(x_->x, "_NET_SUPPORTING_WM_CHECK", False);
    // openbox gets up to 60 s; the property is read every 25 ms and counts as set once it holds
    // exactly one window.
    const auto until = Clock::now() + 60s;
    for (;;) {
      Atom type = 0;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      const bool there = XGetWindowProperty(x_->x, DefaultRootWindow(x_->x), check, 0, 1, False, XA_WINDOW, &type,
                                            &format, &count, &after, &data) == Success &&
                         count == 1;
      if (data) XFree(data);
      if (there) break;
      if (Clock::now() >= until) Fail("the window manager (openbox) did not come up on " + name_);
      Pause(25ms);
    }
  }
}

// A held window manager is continued before SIGTERM, since a stopped process does not act on it;
// each process gets EndProcess's 2 s grace before SIGKILL.
Display::~Display() {
  if (x_->x) XCloseDisplay(x_->x);
  HoldWindowManager(false);
  EndProcess(windowManager_, SIGTERM);
  EndProcess(server_, SIGTERM);
}

// XSync returns once the server has processed every request sent so far, so fake input has reached
// the server when each input method returns.
void Display::Flush() const { XSync(x_->x, False); }

// Input is given in the order a user gives it, and the display server
// hands it to the program in that order: nothing waits here for the program
// to take it. The press of a button or a key is held a moment, as a hand
// holds it.
void Display::MoveTo(int x, int y) {
  // Screen -1 means the current screen.
  XTestFakeMotionEvent(x_->x, -1, x, y, CurrentTime);
  Flush();
}

void Display::Click(int x, int y, int button) {
  MoveTo(x, y);
  XTestFakeButtonEvent(x_->x, static_cast<unsigned>(button), True, CurrentTime);
  Flush();
  Pause(30ms);
  XTestFakeButtonEvent(x_->x, static_cast<unsigned>(button), False, CurrentTime);
  Flush();
}

// Finds the key and Shift state that produce `keysym`, lending a spare key when the keyboard map
// has none.
Display::KeyFor Display::KeyOf(unsigned long keysym) {
  if (const auto lent = x_->lent.find(keysym); lent != x_->lent.end()) return {lent->second, false};
  // A key of the keyboard's map that gives it at its first level, or at its
  // second with Shift.
  if (const KeyCode code = XKeysymToKeycode(x_->x, keysym)) {
    int per = 0;
    KeySym* map = XGetKeyboardMapping(x_->x, code, 1, &per);
    KeyFor found;
    if (map && per > 0 && map[0] == keysym)
      found = {code, false};
    else if (map && per > 1 && map[1] == keysym)
      found = {code, true};
    if (map) XFree(map);
    // A KeyFor whose code is still zero found nothing.
    if (found.code) return found;
  }
  // None: a key that carries nothing is lent to the character, and keeps it
  // while the display lasts. A program reads the keyboard's map again when
  // it meets the change, which may be long after the key was pressed: a key
  // given back (or lent on) meanwhile would read as something else.
  int first = 0, last = 0;
  XDisplayKeycodes(x_->x, &first, &last);
  KeyCode code = 0;
  // Searches from the highest keycode down for one that is not lent already and carries NoSymbol
  // at every level.
  for (int k = last; k >= first && !code; --k) {
    bool taken = false;
    for (const auto& [sym, lentCode] : x_->lent) taken = taken || lentCode == k;
    if (taken) continue;
    int per = 0;
    KeySym* map = XGetKeyboardMapping(x_->x, static_cast<KeyCode>(k), 1, &per);
    bool empty = true;
    for (int i = 0; map && i < per; ++i) empty = empty && map[i] == NoSymbol;
    if (map) XFree(map);
    if (empty) code = static_cast<KeyCode>(k);
  }
  // Lent keys are never given back, so a display runs out only after as many distinct characters
  // as it has empty keys.
  if (!code)
    Fail("no free key left to type a character with: " + std::to_string(x_->lent.size()) +
         " characters were lent keys on this display");
  // The same keysym at both levels, so the character reads the same whether Shift is down or not;
  // the call maps 2 keysyms for 1 key starting at `code`.
  KeySym both[2] = {keysym, keysym};
  XChangeKeyboardMapping(x_->x, code, 2, both, 1);
  Flush();
  x_->lent[keysym] = code;
  return {code, false};
}

// Example: 'B' is XK_B, found at the second level of the key whose first level is 'b', so Shift
// goes down before that key and up after it.
void Display::PressKeysym(unsigned long keysym, bool press) {
  const KeyFor key = KeyOf(keysym);
  const KeyCode shiftCode = XKeysymToKeycode(x_->x, XK_Shift_L);
  if (press) {
    if (key.shift) XTestFakeKeyEvent(x_->x, shiftCode, True, CurrentTime);
    XTestFakeKeyEvent(x_->x, key.code, True, CurrentTime);
  } else {
    XTestFakeKeyEvent(x_->x, key.code, False, CurrentTime);
    if (key.shift) XTestFakeKeyEvent(x_->x, shiftCode, False, CurrentTime);
  }
  Flush();
}

// `keys` is modifiers and a key joined by '+', e.g. "ctrl+a"; the last part is an X keysym name
// such as "Escape" or "Return".
void Display::Key(const std::string& keys) {
  std::vector<std::string> parts;
  std::stringstream in(keys);
  for (std::string part; std::getline(in, part, '+');) parts.push_back(part);
  // A trailing '+' is read as the key "plus".
  if (keys.size() > 1 && keys.back() == '+') parts.push_back("plus");
  std::vector<KeyCode> held;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string& m = parts[i];
    // Any modifier word other than ctrl, alt or shift presses Super_L.
    const KeySym sym = m == "ctrl" ? XK_Control_L : m == "alt" ? XK_Alt_L : m == "shift" ? XK_Shift_L : XK_Super_L;
    const KeyCode code = XKeysymToKeycode(x_->x, sym);
    XTestFakeKeyEvent(x_->x, code, True, CurrentTime);
    held.push_back(code);
  }
  const KeySym sym = XStringToKeysym(parts.back().c_str());
  if (sym == NoSymbol) Fail("unknown key " + parts.back());
  const KeyCode code = XKeysymToKeycode(x_->x, sym);
  if (!code) Fail("no key gives " + parts.back());
  XTestFakeKeyEvent(x_->x, code, True, CurrentTime);
  Flush();
  Pause(20ms);
  XTestFakeKeyEvent(x_->x, code, False, CurrentTime);
  // Modifiers go up in the reverse of the order they went down.
  for (auto it = held.rbegin(); it != held.rend(); ++it) XTestFakeKeyEvent(x_->x, *it, False, CurrentTime);
  Flush();
}

void Display::Type(const QString& text) {
  for (const char32_t c : text.toStdU32String()) {
    // Latin-1 code points equal their X keysyms; any other character uses the Unicode keysym form,
    // e.g. 'С' (U+0421) becomes 0x1000421, which KeyOf then usually has to lend a key for.
    KeySym sym = c < 0x100 ? static_cast<KeySym>(c) : static_cast<KeySym>(0x1000000 | c);
    if (c == '\n') sym = XK_Return;
    if (c == '\t') sym = XK_Tab;
    PressKeysym(sym, true);
    Pause(15ms);
    PressKeysym(sym, false);
  }
}

// Asks for a window to close as a window manager's close button does, with a WM_DELETE_WINDOW
// message under WM_PROTOCOLS.
void Display::RequestClose(unsigned long xWindow) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = xWindow;
  event.xclient.message_type = XInternAtom(x_->x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x_->x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the event goes to the client that created the window.
  XSendEvent(x_->x, xWindow, False, NoEventMask, &event);
  Flush();
}

namespace {
int IgnoreXError(::Display*, XErrorEvent*) { return 0; }
}  // namespace

// Does nothing when the display runs without a window manager.
void Display::HoldWindowManager(bool held) {
  if (windowManager_ <= 0) return;
  ::kill(windowManager_, held ? SIGSTOP : SIGCONT);
  // Waiting with WUNTRACED returns once the stop is reported, so the manager is stopped by the
  // time the call returns.
  if (held) ::waitpid(windowManager_, nullptr, WUNTRACED);  // reported once it has stopped
}

bool Display::Viewable(unsigned long xWindow) const {
  if (!xWindow) return false;
  // A window gone meanwhile is not viewable (and no reason to end the test).
  XSync(x_->x, False);
  const auto previous = XSetErrorHandler(IgnoreXError);
  XWindowAttributes a{};
  const bool read = XGetWindowAttributes(x_->x, xWindow, &a) != 0;
  XSync(x_->x, False);
  XSetErrorHandler(previous);
  // Viewable means mapped and with every ancestor mapped too.
  return read && a.map_state == IsViewable;
}

// A screenshot of the whole root window; a failed XGetImage gives a null QImage.
QImage Display::Shot() const {
  XImage* image = XGetImage(x_->x, DefaultRootWindow(x_->x), 0, 0, static_cast<unsigned>(options_.width),
                            static_cast<unsigned>(options_.height), AllPlanes, ZPixmap);
  if (!image) return {};
  QImage out(options_.width, options_.height, QImage::Format_RGB32);
  for (int y = 0; y < options_.height; ++y)
    for (int x = 0; x < options_.width; ++x)
      out.setPixel(x, y, static_cast<QRgb>(XGetPixel(image, x, y)) | 0xff000000u);
  XDestroyImage(image);
  return out;
}

// ---------------------------------------------------------------- Program

std::string BinDir() { return VX_BIN_DIR; }
// Both folders come from build definitions.
std::string DataDir() { return VX_DATA_DIR; }

Program::Program(Display& display) : Program(display, Options{}) {}

Program::Program(Display& display, Options options) : display_(display), options_(std::move(options)) {
  // mkdtemp replaces the X's in place, giving a folder of its own for each Program.
  char folder[] = "/tmp/vxj-XXXXXX";
  if (!::mkdtemp(folder)) Fail("mkdtemp failed");
  folder_ = folder;
  probe_ = folder_ + "/probe.socket";
  // The binary runs from the copy, so the folder it runs in holds its data directory.
  fs::copy_file(BinDir() + "/" + options_.name, folder_ + "/" + options_.name);
  if (options_.name == "ventrix") {
    fs::create_directories(folder_ + "/DL/Reserv");
    // Without `shippedDatabases`, DL holds only the empty Reserv folder.
    if (options_.shippedDatabases)
      for (const char* db : {"LocalBase.qdx", "Integrity.qdx"})
        fs::copy_file(DataDir() + "/" + db, folder_ + "/DL/" + db);
  }
}

Program::~Program() {
  // A program still running when the Program ends is killed outright; ended_ is already set after
  // Kill, Stop or a reaped exit.
  if (pid_ > 0 && !ended_) EndProcess(pid_, SIGKILL);
  if (errors_ >= 0) ::close(errors_);
  // Setting VX_JOURNEY_KEEP leaves the folder, its output and databases in place to be inspected.
  if (!qEnvironmentVariableIsSet("VX_JOURNEY_KEEP")) {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
}

void Program::Launch() {
  // A second launch is refused while the first is running.
  if (pid_ > 0 && Running()) Fail("the program is running already");
  // A fresh launch forgets the last run's outcome and last look.
  ended_.reset();
  last_.reset();
  std::vector<std::string> env = options_.environment;
  env.push_back("DISPLAY=" + display_.Name());
  env.push_back("QT_QPA_PLATFORM=xcb");
  env.push_back("VX_PROBE=" + probe_);
  // The variables added here override inherited ones of the same name, and output.txt is appended
  // to, so it holds the output of every launch.
  pid_ = Spawn({folder_ + "/" + options_.name}, EnvironmentWith(env), folder_ + "/output.txt");
}

void Program::Start() {
  Launch();
  // Ready once a look lists any window at all; before the probe socket exists Look gives nothing
  // and WaitFor keeps polling.
  WaitFor("a window of the program", [](const Screen& s) { return !s.Windows().empty(); });
}

Screen Program::StartToMainWindow() {
  Start();
  return WaitFor("the main window, usable, with no box", [](const Screen& s) { return MainWindowUsable(s); });
}

// Records how the program ended without blocking: the exit status, or the negated signal number,
// e.g. -9 after SIGKILL.
void Program::Reap() const {
  if (pid_ <= 0 || ended_) return;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) ended_ = WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

// Running until the process has been reaped; a program never launched has pid_ 0 or less and is
// not running.
bool Program::Running() const {
  Reap();
  return pid_ > 0 && !ended_;
}

std::optional<int> Program::Ended() const {
  Reap();
  return ended_;
}

void Program::Kill() {
  if (!Running()) Fail("the program was not running when it was to be killed");
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  // Recorded here, since this blocking waitpid has already reaped the child and Reap could not.
  ended_ = -SIGKILL;
}

void Program::Hold(bool held) {
  // Holding or releasing a program that is not running does nothing.
  if (!Running()) return;
  if (!held) {
    ::kill(pid_, SIGCONT);
    return;
  }
  // Held once every thread of it has stopped: the stop is reported then.
  ::kill(pid_, SIGSTOP);
  int status = 0;
  // waitpid also returns if the program ends instead of stopping; that outcome is recorded so
  // Running sees it.
  if (::waitpid(pid_, &status, WUNTRACED) == pid_ && !WIFSTOPPED(status))
    ended_ = WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

// Returns the exit status or negated signal; a program never launched gives -1.
int Program::Stop(std::chrono::milliseconds within) {
  if (!Running()) return ended_.value_or(-1);
  ::kill(pid_, SIGTERM);
  const auto deadline = Clock::now() + within;
  while (Running() && Clock::now() < deadline) Pause(20ms);
  if (Running()) {
    // Evidence is kept before SIGKILL so the screenshot and output show the program as it failed
    // to end.
    const std::string evidence = KeepEvidence("stop");
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    ended_ = -SIGKILL;
    Fail("the program did not end when asked to stop; " + evidence);
  }
  return *ended_;
}

// stdout and stderr of every launch, in one file.
std::string Program::Errors() const {
  std::ifstream in(folder_ + "/output.txt");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Connects to the program's probe socket, sends "look\n" and reads the reply until the program
// closes the connection or `within` runs out.
std::optional<Screen> Program::Look(std::chrono::milliseconds within) const {
  if (!Running()) return std::nullopt;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // No socket, a refused connection, an unfinished answer or bad JSON each give no Screen; WaitFor
  // treats that as "not yet".
  if (fd < 0) return std::nullopt;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, probe_.c_str(), sizeof address.sun_path - 1);
  std::string answer;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      ::send(fd, "look\n", 5, MSG_NOSIGNAL) == 5) {
    const auto deadline = Clock::now() + within;
    pollfd p{fd, POLLIN, 0};
    while (Clock::now() < deadline) {
      if (::poll(&p, 1, 50) <= 0) continue;
      char buf[65536];
      const ssize_t n = ::read(fd, buf, sizeof buf);
      // The program closes the connection once it has answered; a read of 0 or an error ends the
      // read.
      if (n <= 0) break;
      answer.append(buf, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  // A reply must end with a newline, so one cut off by the deadline is discarded rather than
  // parsed.
  if (answer.empty() || answer.back() != '\n') return std::nullopt;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(answer), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  // The last good look is kept for KeepEvidence.
  last_ = doc.object();
  return Screen(doc.object());
}

std::string Program::KeepEvidence(const std::string& what) const {
  std::string base = what;
  // Every character but letters and digits becomes '_', e.g. "typed into TBName" gives
  // "typed_into_TBName".
  for (char& c : base)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  const std::string dir = fs::current_path().string() + "/journey-evidence";
  fs::create_directories(dir);
  // Files go to journey-evidence under the working directory, named after the test process's pid
  // so parallel runs do not overwrite each other.
  const std::string stem = dir + "/" + std::to_string(::getpid()) + "-" + base;
  display_.Shot().save(QString::fromStdString(stem + ".png"));
  if (last_) {
    QFile f(QString::fromStdString(stem + ".json"));
    if (f.open(QIODevice::WriteOnly)) f.write(QJsonDocument(*last_).toJson(QJsonDocument::Indented));
  }
  std::ofstream(stem + ".output.txt") << Errors();
  // Returns a sentence telling where the files are, to be added to a failure message.
  return "the screen is in " + stem + ".png, the last look in " + stem + ".json, the program's output in " + stem +
         ".output.txt";
}

// Polls every 50 ms until a look satisfies `ready`, returning that look so the caller acts on the
// same state it waited for.
Screen Program::WaitFor(const std::string& what, const std::function<bool(const Screen&)>& ready,
                        std::chrono::milliseconds within) const {
  const auto deadline = Clock::now() + within;
  while (true) {
    // Checked each round, so a program that crashes fails at once with its exit code or signal and
    // its output instead of waiting out the deadline.
    if (!Running()) {
      const int how = ended_.value_or(0);
      Fail("the program ended (" + (how < 0 ? "signal " + std::to_string(-how) : "exit " + std::to_string(how)) +
           ") while waiting for " + what + "; its output:\n" + Errors());
    }
    if (std::optional<Screen> s = Look(); s && ready(*s)) return *s;
    // The deadline is checked after the look, so at least one look is always taken even with a
    // zero `within`.
    if (Clock::now() >= deadline) Fail("waited in vain for " + what + "; " + KeepEvidence(what));
    Pause(50ms);
  }
}

// True if every look taken during `during` satisfies `holds`; a look that fails counts as neither
// keeping nor breaking the condition.
bool Program::Stays(const std::function<bool(const Screen&)>& holds, std::chrono::milliseconds during) const {
  const auto deadline = Clock::now() + during;
  while (Clock::now() < deadline) {
    if (std::optional<Screen> s = Look(); s && !holds(*s)) return false;
    Pause(50ms);
  }
  return true;
}

namespace {

// The first control of class QMenuBar; a window with one counts as the main window in
// MainWindowUsable.
std::optional<Seen> MenuBarOf(const Seen& window) {
  for (const Seen& c : window.Controls())
    if (c.Class() == QLatin1String("QMenuBar")) return c;
  return std::nullopt;
}

// The popup whose items hold `text` (the newest first: a submenu over its
// parent).
std::optional<Seen> PopupWith(const Screen& s, const QString& text) {
  const std::vector<Seen> windows = s.Windows();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it)
    if (it->Class() == QLatin1String("QMenu") && it->Action(text)) return *it;
  return std::nullopt;
}

// The item `text` of a popup on the screen: Qt calls a popup visible as it
// asks for it to be mapped, and a click before the display server has
// mapped it goes to what lies beneath.
std::optional<Seen> PopupItem(const Screen& s, const QString& text, const Display& display) {
  const std::optional<Seen> popup = PopupWith(s, text);
  if (!popup || !display.Viewable(popup->XWindow())) return std::nullopt;
  return popup->Action(text);
}

// Whether a window takes the pointer and the keys: shown by the program, on
// the screen and, under a window manager, given the focus by it (a window
// the program has shown may not stand where it says yet).
bool TakesInput(const Seen& window, const Display& display) {
  // Enabled by the program, mapped on the display, and, only when a window manager runs, active.
  return window.Enabled() && display.Viewable(window.XWindow()) && (!display.Size().windowManager || window.Active());
}

}  // namespace

void Program::ChooseMenu(const std::vector<QString>& path) {
  if (path.empty()) return;
  // The first window in the look that has a menu bar and takes input.
  auto barWindow = [&](const Screen& s) -> std::optional<Seen> {
    for (const Seen& w : s.Windows())
      if (MenuBarOf(w) && TakesInput(w, display_)) return w;
    return std::nullopt;
  };
  const Screen s =
      WaitFor("the menu bar of a window that takes input", [&](const Screen& s) { return barWindow(s).has_value(); });
  const Seen bar = *MenuBarOf(*barWindow(s));
  const std::optional<Seen> top = bar.Action(path[0]);
  if (!top) Fail("no menu \"" + path[0].toStdString() + "\" in the menu bar");
  if (!top->Enabled()) Fail("the menu \"" + path[0].toStdString() + "\" is disabled");
  // Clicking the top item opens its popup; the rest of the path is chosen there.
  display_.Click(*top);
  ChoosePopup({path.begin() + 1, path.end()});
}

void Program::ChoosePopup(const std::vector<QString>& path) {
  for (const QString& text : path) {
    // Each item is waited for on a viewable popup, since the click on the item before it opens
    // this one.
    const Screen open = WaitFor("the menu item \"" + text.toStdString() + "\"",
                                [&](const Screen& s) { return PopupItem(s, text, display_).has_value(); });
    const Seen item = *PopupItem(open, text, display_);
    if (!item.Enabled()) {
      // Two Escapes close both an open submenu and its menu before failing, so the program is left
      // without a popup.
      display_.Key("Escape");
      display_.Key("Escape");
      Fail("the menu item \"" + text.toStdString() + "\" is disabled");
    }
    display_.Click(item);
  }
}

// Reads a menu's items without choosing any: opens it, reads the popup, closes it with two Escapes
// and waits until no popup is left.
std::vector<Seen> Program::MenuItems(const QString& title) {
  // With a path of one title, ChoosePopup gets an empty path and clicks nothing.
  ChooseMenu({title});
  const Screen s =
      WaitFor("the menu \"" + title.toStdString() + "\" open", [](const Screen& s) { return s.Popup().has_value(); });
  std::vector<Seen> items = s.Popup()->Actions();
  display_.Key("Escape");
  display_.Key("Escape");
  WaitFor("the menu closed", [](const Screen& s) { return !s.Popup(); });
  return items;
}

void Program::ContextMenu(const QString& windowName, const QString& viewName, const QString& rowText,
                          const std::vector<QString>& path) {
  const std::string what = "the row \"" + rowText.toStdString() + "\"";
  // The window is a top-level one or one of the main window's area (a
  // control of the top-level window).
  auto holds = [&](const Seen& w) { return w.Name() == windowName || w.Control(windowName).has_value(); };
  const Screen s = WaitFor(what, [&](const Screen& s) {
    for (const Seen& w : s.Windows())
      if (auto view = w.Control(viewName); holds(w) && view && view->Row(rowText) && TakesInput(w, display_))
        return true;
    return false;
  });
  std::optional<Seen> row;
  for (const Seen& w : s.Windows())
    if (auto view = w.Control(viewName); holds(w) && view && (row = view->Row(rowText))) break;
  // Button 3 is the right button, which opens the context menu.
  display_.Click(*row, 3);
  ChoosePopup(path);
}

// The rows of the first window that has a control named MainTree, or none.
std::vector<Seen> Program::TreeRows(const Screen& screen) {
  for (const Seen& w : screen.Windows())
    if (auto tree = w.Control(QStringLiteral("MainTree"))) return tree->Rows();
  return {};
}

// Opens the tree along `path`, one row per depth from the top, and returns the row for its last
// item.
Seen Program::OpenTreeTo(const std::vector<QString>& path) {
  std::optional<Seen> parent;
  for (size_t n = 0; n < path.size(); ++n) {
    const QString& text = path[n];
    const int depth = static_cast<int>(n);
    // The row `text` at `depth`, after its parent's row.
    auto find = [&](const Screen& s) -> std::optional<Seen> {
      bool after = !parent;
      for (const Seen& r : TreeRows(s)) {
        const int d = r.Json().value("depth").toInt();
        if (parent && d == depth - 1) after = r.Text() == parent->Text();
        if (after && d == depth && r.Text() == text) return r;
      }
      return std::nullopt;
    };
    const std::string what = "the tree's row \"" + text.toStdString() + "\"";
    std::optional<Seen> row = find(WaitFor(what, [&](const Screen& s) { return find(s).has_value(); }));
    // Only rows with more path below them are opened, and one already expanded is not clicked
    // again.
    if (n + 1 < path.size() && !row->Json().value("expanded").toBool()) {
      // Clicks 10 pixels left of the row's text, at its vertical middle, where the expand marker
      // sits.
      display_.Click(row->Place().x - 10, row->Place().CenterY());
      row = find(WaitFor(what + " open", [&](const Screen& s) {
        const std::optional<Seen> r = find(s);
        return r && r->Json().value("expanded").toBool();
      }));
    }
    parent = row;
  }
  return *parent;
}

// Waits for the window to take input with the control in it, then clicks the control's place; a
// disabled control fails instead of being clicked.
void Program::ClickControl(const QString& windowName, const QString& control) {
  const Screen s = WaitFor("\"" + control.toStdString() + "\" in " + windowName.toStdString(), [&](const Screen& s) {
    const std::optional<Seen> w = s.Window(windowName);
    return w && TakesInput(*w, display_) && w->Control(control);
  });
  const Seen c = *s.Window(windowName)->Control(control);
  if (!c.Enabled()) Fail("\"" + control.toStdString() + "\" is disabled in " + windowName.toStdString());
  display_.Click(c);
}

// A window counts by name or title; a control counts too, but only when it is on the focus path,
// as for the windows that are controls of the main window's area.
bool Program::TakesKeys(const Screen& screen, const QString& window) const {
  // An open popup holds the keys, whatever window is asked about.
  if (screen.Popup()) return false;
  const QStringList focus = screen.FocusPath();
  for (const Seen& w : screen.Windows()) {
    if (w.Class() == QLatin1String("QMenu") || !TakesInput(w, display_)) continue;
    if (w.Name() == window || w.Title() == window) return true;
    if (!focus.contains(window)) continue;
    for (const Seen& c : w.Controls())
      if (c.Name() == window) return true;
  }
  return false;
}

// The key is only given once the window takes the keys, so a dialog the program has shown but that
// is not yet on the screen or active makes this wait.
void Program::KeyTo(const QString& window, const std::string& keys) {
  WaitFor(window.toStdString() + " taking the keys, for " + keys,
          [&](const Screen& s) { return TakesKeys(s, window); });
  display_.Key(keys);
}

void Program::TypeInto(const QString& windowName, const QString& control, const QString& text) {
  const std::string what = "\"" + control.toStdString() + "\" in " + windowName.toStdString();
  auto find = [&](const Screen& s) -> std::optional<Seen> {
    const std::optional<Seen> w = s.Window(windowName);
    return w ? w->Control(control) : std::nullopt;
  };
  ClickControl(windowName, control);
  // The control's name is on the keys' way (the control itself, or a part
  // of it that takes the keys, such as the field of a combo box).
  const Screen focused = WaitFor(what + " taking the keys", [&](const Screen& s) {
    const std::optional<Seen> c = find(s);
    return c && TakesKeys(s, windowName) && (c->Json().value("focus").toBool() || s.FocusPath().contains(control));
  });
  // A field that already holds text has it selected first, so the typed text replaces it.
  if (!find(focused)->Text().isEmpty()) {
    display_.Key("ctrl+a");
  }
  display_.Type(text);
  QString reads;
  const auto deadline = Clock::now() + 60s;
  // Polls for up to 60 s until the control reads exactly the typed text; `reads` keeps the last
  // text seen for the failure message.
  for (;;) {
    if (!Running()) Fail("the program ended while " + what + " was typed into; its output:\n" + Errors());
    if (const std::optional<Screen> s = Look()) {
      if (const std::optional<Seen> c = find(*s)) reads = c->Text();
      if (reads == text) return;
    }
    if (Clock::now() >= deadline)
      Fail(what + " reads \"" + reads.toStdString() + "\" where \"" + text.toStdString() + "\" was typed; " +
           KeepEvidence("typed into " + control.toStdString()));
    Pause(50ms);
  }
}

// A box is settled once it is active and each of its push buttons is at least 10 pixels high, laid
// out at its size.
bool Program::BoxSettled(const Seen& box) {
  if (!box.Active()) return false;
  for (const Seen& c : box.Controls())
    if (c.Class() == QLatin1String("QPushButton") && c.Place().height < 10) return false;
  return true;
}

// Answers the last message box in the look, whatever it says.
QString Program::AnswerBox(const QString& button, std::chrono::milliseconds within) {
  return AnswerBoxWhere(
      [](const Screen& s) { return s.Boxes().empty() ? std::nullopt : std::optional(s.Boxes().back()); },
      "a message box", button, within);
}

// Answers the first box whose "Text" control starts with `text`.
QString Program::AnswerBoxSaying(const QString& text, const QString& button, std::chrono::milliseconds within) {
  return AnswerBoxWhere(
      [&text](const Screen& s) -> std::optional<Seen> {
        for (const Seen& box : s.Boxes())
          if (auto t = box.Control("Text"); t && t->Text().startsWith(text)) return box;
        return std::nullopt;
      },
      "the box \"" + text.toStdString() + "\"", button, within);
}

QString Program::AnswerBoxWhere(const std::function<std::optional<Seen>(const Screen&)>& which, const std::string& what,
                                const QString& button, std::chrono::milliseconds within) {
  // The box must be settled and take input, so the click is not lost on a box still being laid out
  // or not yet active.
  const Screen s = WaitFor(
      what,
      [&](const Screen& s) {
        const std::optional<Seen> box = which(s);
        return box && BoxSettled(*box) && TakesInput(*box, display_);
      },
      within);
  const Seen box = *which(s);
  // Only a QPushButton matches `button`, by name or plain text.
  const std::optional<Seen> b = box.Control(button, "QPushButton");
  const QString text = box.Control("Text") ? box.Control("Text")->Text() : QString();
  if (!b) Fail("the box \"" + text.toStdString() + "\" has no button \"" + button.toStdString() + "\"");
  display_.Click(*b);
  // Answered once the box has gone (or the program with it): a look taken
  // before the program has read the click still shows it.
  const auto gone = [&](const Screen& now) {
    // Still there means the same X window with the same text; a box reused with other text counts
    // as gone.
    for (const Seen& other : now.Boxes())
      if (other.XWindow() == box.XWindow() && other.Control("Text") && other.Control("Text")->Text() == text)
        return false;
    return true;
  };
  // Up to 60 s; a program that ended after the click counts as answered.
  const auto deadline = Clock::now() + 60s;
  for (;;) {
    if (!Running()) return text;
    if (const std::optional<Screen> now = Look(); now && gone(*now)) return text;
    if (Clock::now() >= deadline)
      Fail("the box \"" + text.toStdString() + "\" stayed after its \"" + button.toStdString() + "\"; " +
           KeepEvidence("box answered"));
    Pause(50ms);
  }
}

// True when the only windows besides menus and tooltips are one with a menu bar; otherwise false
// with the reason in `why` when given.
bool Program::MainWindowUsable(const Screen& screen, QString* why) {
  auto say = [&](const QString& reason) {
    if (why) *why = reason;
    return false;
  };
  const std::vector<Seen> windows = screen.Windows();
  std::optional<Seen> main;
  for (const Seen& w : windows) {
    // Menus and tooltips are skipped; any other window without a menu bar, such as a dialog or
    // box, makes the main window unusable.
    if (w.Class() == QLatin1String("QMenu") || w.Class() == QLatin1String("QTipLabel")) continue;
    if (MenuBarOf(w)) {
      if (main) return say("two windows with a menu bar");
      main = w;
    } else {
      return say("another window is open: " + w.Name() + " \"" + w.Title() + "\"");
    }
  }
  if (!main) return say("no main window");
  if (!main->Enabled()) return say("the main window is disabled");
  for (const Seen& c : main->Controls()) {
    if (c.Class() == QLatin1String("QMenuBar"))
      for (const Seen& a : c.Actions())
        if (!a.Enabled()) return say("the menu \"" + Plain(a.Text()) + "\" is disabled");
    // A control with "rows" is a view, and a disabled one means the program is busy or blocked.
    if (c.Json().contains("rows") && !c.Enabled()) return say("the view " + c.Name() + " is disabled");
  }
  return true;
}

}  // namespace vx::journey
