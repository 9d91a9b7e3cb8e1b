#pragma once
// The program's windows: one instance of each, known by its designed name
// ("FMain", "FSplash", "CFZone" ...), loaded on first use and destroyed on
// unload, found by name; the control arrays of a window (a control "TB" with
// the index 3 is TB(3)); the child windows of the main window's MDI area;
// and modal showing, which tests script so that nothing ever waits on a
// modal window.
//
// A window's life, as the registry runs it:
//  - load: made (by `new T` or by the factory registered for its name), named,
//    recorded, then its FormLoad runs;
//  - unload (UnloadForm, or the window closed by the user or by close()):
//    its FormQueryUnload may refuse; otherwise FormUnload runs, the window
//    is forgotten, hidden and deleted once control returns to the event
//    loop. A later load makes a fresh instance.
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QMdiArea;
class QMdiSubWindow;

namespace vx::ui {

// Why a window is being unloaded (the numbers of the program's UnloadMode).
enum class UnloadMode {
  FormControlMenu = 0,  // the user closed it (close button, control menu)
  FormCode = 1,         // the program unloads it
  AppWindows = 2,       // the session ends
  AppTaskManager = 3,   // the system ends the program
  FormMdiForm = 4,      // its MDI parent is closing
  FormOwner = 5,        // its owner is closing
};

// The events of a window's life. A window class derives from it (beside its
// Qt base) to take part; all three are optional.
class FormEvents {
 public:
  virtual ~FormEvents() = default;
  virtual void FormLoad() {}
  // Returns true to refuse the unload (the program's Cancel = True).
  virtual bool FormQueryUnload(UnloadMode /*mode*/) { return false; }
  virtual void FormUnload() {}
};

using FormFactory = std::function<QWidget*()>;

// Makes the window `name` loadable by name, for windows of subsystems that
// the caller cannot name in its code (the main window loads the tree window
// this way). A later registration replaces an earlier one.
void RegisterForm(const QString& name, FormFactory factory);
bool HasFormFactory(const QString& name);

// The loaded window `name`; when it is not loaded, the window made by its
// factory, loaded. nullptr when there is no factory, or when the window
// unloaded itself during its own load. An exception from FormLoad unloads
// the half-made window and reaches the caller.
QWidget* LoadForm(const QString& name);
// The same for a window class: T must have `static constexpr char
// kFormName[]` and a default constructor.
QWidget* LoadFormWith(const QString& name, const FormFactory& make);
template <class T>
T* LoadForm() {
  return dynamic_cast<T*>(LoadFormWith(QString::fromUtf8(T::kFormName), [] { return new T; }));
}

// The loaded window, or nullptr; nothing is loaded by looking.
QWidget* FindForm(const QString& name);
template <class T>
T* FindForm() {
  return dynamic_cast<T*>(FindForm(QString::fromUtf8(T::kFormName)));
}
bool IsFormLoaded(const QString& name);
// The registered name of a loaded window; "" for any other widget.
QString FormName(const QWidget* window);

// Unloads a window: false when its FormQueryUnload refused; true when it was
// unloaded or was not loaded.
bool UnloadForm(const QString& name, UnloadMode mode = UnloadMode::FormCode);
bool UnloadForm(QWidget* window, UnloadMode mode = UnloadMode::FormCode);
// Every loaded window, in the order they were loaded.
std::vector<QWidget*> LoadedForms();
// Destroys every loaded window at once without asking them (the program's
// end, and the end of each widget test).
void UnloadAllForms();

// Control arrays. An element of a control array carries its designed name
// as object name and its index as a property.
void SetControlIndex(QObject* control, int index);
// The index of a control-array element; -1 for a control outside any array.
int ControlIndex(const QObject* control);
// The control `name` of type T of a window, or with index >= 0 the element
// `index` of the control array `name`; nullptr when there is none.
template <class T = QObject>
T* FindControl(const QObject* window, const QString& name, int index = -1) {
  if (!window) return nullptr;
  for (T* o : window->findChildren<T*>(name))
    if (ControlIndex(o) == index) return o;
  return nullptr;
}
// The elements of a control array, by index.
QList<QObject*> ControlArray(const QObject* window, const QString& name);

// The main window's MDI area, in which the child windows (cards, the tree,
// the background, the progress window) live. nullptr before the main window
// is made; child windows then stand alone.
void SetMdiArea(QMdiArea* area);
QMdiArea* MdiArea();
// Scrolls the MDI area back to its origin, so that a child window placed
// next stands where it is meant to beside the others (a card beside the
// tree window) and shows from its upper left corner. Nothing without an
// MDI area.
void ScrollMdiAreaHome();
// Puts a window into the MDI area as a child window with the given frame
// flags; without an MDI area it stays a window of its own. Returns the frame.
QWidget* MakeMdiChild(QWidget* window, Qt::WindowFlags flags = {});
// The frame that holds a window: its MDI sub-window, or the window itself.
QWidget* WindowFrame(QWidget* window);
// Enabled switches the window with its frame.
void SetWindowEnabled(QWidget* window, bool enabled);
bool WindowEnabled(const QWidget* window);
// Holds a window disabled: while a hold lasts, SetWindowEnabled leaves the
// window and its frame disabled and only records what it was asked; when
// the last hold ends the window takes the state last asked (the one it had
// when first held, when nothing was asked meanwhile). Holds nest; a window
// that is destroyed is forgotten with its holds.
void HoldWindowDisabled(QWidget* window);
void ReleaseWindowHold(QWidget* window);
bool WindowHeld(const QWidget* window);
// Moves and sizes a window's frame; for an MDI child in the MDI area's
// coordinates (never smaller than the window's minimum size with its frame:
// the area scrolls over the rest), otherwise on the screen.
void MoveWindow(QWidget* window, const QRect& frame);
QRect WindowGeometry(QWidget* window);
// Keeps a window above the others (above the other MDI children for a child
// window) and brings it to the front.
void SetTopmost(QWidget* window);
// Puts a window in the middle of the main window's client area (the MDI
// area), or of the screen when there is none. A child window of the area
// larger than it starts at its upper left corner, and one that would cover
// the button that has the focus (the one just pressed) is moved above or
// below it when the area has room for both.
void CenterInClientArea(QWidget* window);
// Puts a window in the middle of the screen of the window it belongs to
// (platform/ui/window_fit.h keeps it inside that screen when it is shown).
void CenterOnScreen(QWidget* window);

// Shows a window modally: returns when it is hidden or unloaded. While a
// ModalScript lives, no window waits: the window is shown, handed to the
// next scripted action (which may click its buttons), hidden when it is
// still shown, and the call returns. Without a script on the offscreen
// platform it throws std::logic_error instead of waiting.
void ShowModal(QWidget* window);

class ModalScript {
 public:
  using Action = std::function<void(QWidget*)>;
  ModalScript();
  ~ModalScript();
  ModalScript(const ModalScript&) = delete;
  ModalScript& operator=(const ModalScript&) = delete;
  // The action for the next window shown modally; windows with no action
  // left are only shown and hidden.
  void Then(Action action);
  // The names of the windows shown modally, in order.
  const QStringList& Shown() const { return shown_; }

 private:
  friend void ShowModal(QWidget*);
  std::vector<Action> actions_;
  size_t next_ = 0;
  QStringList shown_;
  ModalScript* previous_;
};

}  // namespace vx::ui
