// The window registry: single instances by name, load and unload with the
// windows' own events, refusal, control arrays, MDI children and scripted
// modal showing.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <stdexcept>

#include "platform/ui/fixed_frame.h"
#include "platform/ui/window_registry.h"

namespace vx::ui {
namespace {

// A window that counts its events and can be told to refuse its unload.
struct Probe {
  // Bumped by the ProbeForm hooks; tests read them after registry calls to see which events ran
  // and how often.
  int loads = 0, queries = 0, unloads = 0;
  // Starts at a different mode from the FormCode the tests expect, so a FormCode reading proves
  // the query ran.
  UnloadMode lastMode = UnloadMode::AppWindows;
  bool refuse = false;
  bool unloadInLoad = false;
  bool throwInLoad = false;
};

class ProbeForm : public QWidget, public FormEvents {
 public:
  explicit ProbeForm(Probe* probe) : probe_(probe) {}
  // The count comes before the throw or the self-unload, so a failed or aborted load is still
  // counted.
  void FormLoad() override {
    ++probe_->loads;
    if (probe_->throwInLoad) throw std::runtime_error("load failed");
    if (probe_->unloadInLoad) UnloadForm(this);
  }
  // The returned flag is the refusal: true keeps the window, as UnloadForm returning false with
  // refuse set shows.
  bool FormQueryUnload(UnloadMode mode) override {
    ++probe_->queries;
    probe_->lastMode = mode;
    return probe_->refuse;
  }
  void FormUnload() override { ++probe_->unloads; }

 private:
  // Points at the fixture's Probe, which outlives every form the factory builds.
  Probe* probe_;
};

class PlainForm : public QWidget {
 public:
  // The name the templated LoadForm and FindForm use for this class, as the lookup by "FPlain"
  // confirms.
  static constexpr char kFormName[] = "FPlain";
};

class WindowRegistryTest : public ::testing::Test {
 protected:
  // The MDI area a test sets is one of its locals, and forms stay loaded across calls, so both are
  // cleared before the next test.
  void TearDown() override {
    UnloadAllForms();
    SetMdiArea(nullptr);
  }
  void RegisterProbe(const QString& name) {
    // Each factory call makes a new ProbeForm sharing the same Probe, so counts add up over
    // reloads: loads reaches 2 after unload and reload.
    RegisterForm(name, [this] { return new ProbeForm(&probe_); });
  }
  Probe probe_;
};

TEST_F(WindowRegistryTest, LoadsOnFirstUseOnceAndFindsByName) {
  RegisterProbe("FProbe");
  EXPECT_EQ(FindForm("FProbe"), nullptr) << "looking does not load";
  QWidget* first = LoadForm("FProbe");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->objectName(), "FProbe");
  // A second load returns the same window without running FormLoad again, keeping loads at 1.
  EXPECT_EQ(LoadForm("FProbe"), first);
  EXPECT_EQ(FindForm("FProbe"), first);
  EXPECT_EQ(FormName(first), "FProbe");
  EXPECT_EQ(probe_.loads, 1);
  EXPECT_EQ(LoadForm("FNobody"), nullptr) << "no factory, no window";
}

TEST_F(WindowRegistryTest, UnloadForgetsTheWindowAndTheNextLoadMakesAFreshOne) {
  RegisterProbe("FProbe");
  QPointer<QWidget> first = LoadForm("FProbe");
  EXPECT_TRUE(UnloadForm("FProbe"));
  EXPECT_EQ(probe_.unloads, 1);
  EXPECT_EQ(probe_.lastMode, UnloadMode::FormCode);
  EXPECT_FALSE(IsFormLoaded("FProbe"));
  // Unloading hands the window to deferred deletion; only flushing DeferredDelete events destroys
  // it, which the QPointer then reports.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull()) << "an unloaded window is destroyed";
  ASSERT_NE(LoadForm("FProbe"), nullptr);
  EXPECT_EQ(probe_.loads, 2);
  // An unknown name still reports success.
  EXPECT_TRUE(UnloadForm("FNobody")) << "unloading a window that is not loaded does nothing";
}

TEST_F(WindowRegistryTest, ARefusedUnloadKeepsTheWindow) {
  RegisterProbe("FProbe");
  QWidget* w = LoadForm("FProbe");
  probe_.refuse = true;
  // A refused unload returns false and FormUnload never runs.
  EXPECT_FALSE(UnloadForm(w));
  EXPECT_EQ(FindForm("FProbe"), w);
  EXPECT_EQ(probe_.unloads, 0);
  // Closing it from code asks the same question.
  w->show();
  EXPECT_FALSE(w->close());
  // Two queries: one from UnloadForm and one from the refused close.
  EXPECT_EQ(probe_.queries, 2);
  EXPECT_EQ(FindForm("FProbe"), w);
  probe_.refuse = false;
  EXPECT_TRUE(w->close());
  EXPECT_FALSE(IsFormLoaded("FProbe"));
  EXPECT_EQ(probe_.unloads, 1);
}

TEST_F(WindowRegistryTest, AWindowThatUnloadsItselfDuringLoadIsNotReturned) {
  probe_.unloadInLoad = true;
  RegisterProbe("FProbe");
  // The window removed itself inside FormLoad, so LoadForm returns null rather than a window
  // already unloaded.
  EXPECT_EQ(LoadForm("FProbe"), nullptr);
  EXPECT_FALSE(IsFormLoaded("FProbe"));
}

TEST_F(WindowRegistryTest, AFailingLoadLeavesNothingLoadedAndReachesTheCaller) {
  probe_.throwInLoad = true;
  RegisterProbe("FProbe");
  // The exception from FormLoad passes through LoadForm, and the half-loaded window is not left in
  // the registry.
  EXPECT_THROW(LoadForm("FProbe"), std::runtime_error);
  EXPECT_FALSE(IsFormLoaded("FProbe"));
  EXPECT_TRUE(LoadedForms().empty());
}

TEST_F(WindowRegistryTest, ClassesLoadByTheirDesignedName) {
  PlainForm* w = LoadForm<PlainForm>();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(FindForm<PlainForm>(), w);
  EXPECT_EQ(LoadForm<PlainForm>(), w);
  EXPECT_EQ(FindForm("FPlain"), w);
}

TEST_F(WindowRegistryTest, LoadedWindowsComeInLoadOrderAndDestroyedOnesDropOut) {
  RegisterForm("FA", [] { return new QWidget; });
  RegisterForm("FB", [] { return new QWidget; });
  RegisterForm("FC", [] { return new QWidget; });
  QWidget* a = LoadForm("FA");
  QWidget* b = LoadForm("FB");
  QWidget* c = LoadForm("FC");
  EXPECT_EQ(LoadedForms(), (std::vector<QWidget*>{a, b, c}));
  delete b;
  // Deleting a window directly, without UnloadForm, is enough to drop it from the list.
  EXPECT_EQ(LoadedForms(), (std::vector<QWidget*>{a, c}));
  EXPECT_FALSE(IsFormLoaded("FB"));
}

TEST_F(WindowRegistryTest, ControlArraysAreFoundByNameAndIndex) {
  QWidget w;
  QWidget other;
  // Indices are given out of order, 3, 0, 7, so the order checked below shows ControlArray sorts
  // by index rather than by creation.
  for (int i : {3, 0, 7}) {
    auto* b = new QPushButton(QString("TB %1").arg(i), &w);
    b->setObjectName("TB");
    SetControlIndex(b, i);
  }
  auto* single = new QPushButton("single", &w);
  single->setObjectName("bOK");
  EXPECT_EQ(FindControl<QPushButton>(&w, "TB", 3)->text(), "TB 3");
  EXPECT_EQ(FindControl<QPushButton>(&w, "TB", 1), nullptr);
  // A lookup without an index matches only a control that has none, so the TB buttons are skipped.
  EXPECT_EQ(FindControl<QPushButton>(&w, "TB"), nullptr) << "an array element is not a lone control";
  EXPECT_EQ(FindControl<QPushButton>(&w, "bOK"), single);
  // A control outside any array has index -1.
  EXPECT_EQ(ControlIndex(single), -1);
  QStringList order;
  for (QObject* o : ControlArray(&w, "TB")) order << static_cast<QPushButton*>(o)->text();
  EXPECT_EQ(order, (QStringList{"TB 0", "TB 3", "TB 7"}));
  EXPECT_TRUE(ControlArray(&other, "TB").isEmpty());
}

TEST_F(WindowRegistryTest, MdiChildrenLiveInTheAreaAndSwitchWithTheirFrame) {
  QMdiArea area;
  area.resize(800, 600);
  SetMdiArea(&area);
  RegisterForm("CFChild", [] {
    auto* w = new QWidget;
    MakeMdiChild(w, Qt::FramelessWindowHint);
    return w;
  });
  QWidget* child = LoadForm("CFChild");
  // Loaded while an MDI area is set, the window sits inside a QMdiSubWindow, which WindowFrame
  // returns instead of the window itself.
  QWidget* frame = WindowFrame(child);
  ASSERT_NE(frame, child);
  EXPECT_EQ(qobject_cast<QMdiSubWindow*>(frame)->mdiArea(), &area);
  // These helpers take the inner window; the test checks that a geometry set through one comes
  // back unchanged through the other.
  MoveWindow(child, QRect(10, 20, 300, 200));
  EXPECT_EQ(WindowGeometry(child), QRect(10, 20, 300, 200));
  SetWindowEnabled(child, false);
  // Disabling acts on the frame, so the whole sub-window is greyed out, not just its content.
  EXPECT_FALSE(frame->isEnabled());
  EXPECT_FALSE(WindowEnabled(child));
  SetWindowEnabled(child, true);
  EXPECT_TRUE(WindowEnabled(child));
  // Showing and hiding the window shows and hides its frame.
  child->show();
  EXPECT_FALSE(frame->isHidden());
  child->hide();
  EXPECT_TRUE(frame->isHidden());
  // Closing the frame (the user's close button) unloads the window.
  frame->show();
  frame->close();
  // Closing the frame goes through the same unload as UnloadForm, so the window is no longer
  // registered.
  EXPECT_FALSE(IsFormLoaded("CFChild"));
}

// Windows designed without a control box: no buttons in their title, and
// a drag on the title bar or the border of an MDI child moves nothing.
TEST_F(WindowRegistryTest, AFixedFrameOffersNoButtonsAndStaysWhereItIs) {
  QMdiArea area;
  area.resize(800, 600);
  area.show();
  SetMdiArea(&area);
  RegisterForm("FFixed", [] {
    auto* w = new QWidget;
    w->resize(300, 200);
    // Customize plus title asks for a title bar with no buttons; MakeFixedFrame then locks the
    // frame against moving and resizing.
    MakeMdiChild(w, Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    MakeFixedFrame(w);
    return w;
  });
  QWidget* child = LoadForm("FFixed");
  child->show();
  auto* frame = qobject_cast<QMdiSubWindow*>(WindowFrame(child));
  ASSERT_NE(frame, nullptr);
  MoveWindow(child, QRect(10, 20, 320, 240));
  // Lets the move and show settle before the geometry compared below is taken.
  QCoreApplication::processEvents();
  EXPECT_TRUE(HasFixedFrame(child));
  const Qt::WindowFlags buttons = Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                  Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;
  EXPECT_FALSE(frame->windowFlags() & buttons);
  const QRect before = frame->geometry();
  // The title bar lies above the window inside; the corner is the border.
  const QPoint title(frame->width() / 2, child->mapTo(frame, QPoint(0, 0)).y() / 2);
  const QPoint corner(frame->width() - 2, frame->height() - 2);
  for (const QPoint& from : {title, corner}) {
    const QPoint to = from + QPoint(60, 40);
    // The frame learns what a press will do from the pointer hovering first.
    QMouseEvent hover(QEvent::MouseMove, QPointF(from), frame->mapToGlobal(QPointF(from)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    // Without this hover the frame would not know the press starts a move or a resize, and the
    // drag would test nothing.
    QCoreApplication::sendEvent(frame, &hover);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(from), frame->mapToGlobal(QPointF(from)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), frame->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(to), frame->mapToGlobal(QPointF(to)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame, &press);
    QCoreApplication::sendEvent(frame, &move);
    QCoreApplication::sendEvent(frame, &release);
    QCoreApplication::processEvents();
    // The point is printed so a failure tells whether the title bar or the border moved.
    EXPECT_EQ(frame->geometry(), before) << from.x() << "," << from.y();
  }
}

// An MDI child unloaded over another child: what it covered is painted at
// once, before the window under it may be locked against redrawing (the
// tree build after the start-up's relinking window).
TEST_F(WindowRegistryTest, WhatAnUnloadedChildCoveredIsPaintedAtOnce) {
  QMdiArea area;
  area.resize(800, 600);
  area.show();
  SetMdiArea(&area);
  RegisterForm("FUnder", [] {
    auto* w = new QWidget;
    MakeMdiChild(w, Qt::FramelessWindowHint);
    return w;
  });
  RegisterForm("FOver", [] {
    auto* w = new QWidget;
    MakeMdiChild(w, Qt::FramelessWindowHint);
    return w;
  });
  QWidget* under = LoadForm("FUnder");
  MoveWindow(under, QRect(0, 0, 400, 600));
  under->show();
  QWidget* over = LoadForm("FOver");
  MoveWindow(over, QRect(100, 100, 200, 100));
  over->show();
  QCoreApplication::processEvents();
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++paints;
      // Passing the event on keeps the paint itself happening; the filter only counts.
      return QObject::eventFilter(o, e);
    }
  } counter;
  under->installEventFilter(&counter);
  UnloadForm(over);
  // With updates off before any events are processed, only a paint done inside UnloadForm itself
  // can raise the count.
  under->setUpdatesEnabled(false);  // as a redraw lock does next
  QCoreApplication::processEvents();
  EXPECT_GT(counter.paints, 0);
  under->setUpdatesEnabled(true);
  under->removeEventFilter(&counter);
}

TEST_F(WindowRegistryTest, ScriptedModalShowingNeverWaits) {
  RegisterProbe("FProbe");
  RegisterForm("FOther", [] { return new QWidget; });
  ModalScript script;
  // Each queued action runs in place of waiting, one per ShowModal call, and receives the shown
  // window.
  script.Then([](QWidget* w) { UnloadForm(w); });
  ShowModal(LoadForm("FProbe"));
  EXPECT_FALSE(IsFormLoaded("FProbe")) << "the scripted action unloaded it";
  QWidget* other = LoadForm("FOther");
  ShowModal(other);  // no action left: shown and hidden again
  EXPECT_TRUE(IsFormLoaded("FOther"));
  EXPECT_FALSE(other->isVisible());
  // Shown records every window passed to ShowModal in order, including one shown with no action
  // left.
  EXPECT_EQ(script.Shown(), (QStringList{"FProbe", "FOther"}));
}

TEST_F(WindowRegistryTest, AnUnscriptedModalWindowRefusesToWaitOnTheOffscreenScreen) {
  RegisterForm("FAlone", [] { return new QWidget; });
  QWidget* alone = LoadForm("FAlone");
  // Should the window wait after all, it is hidden from inside its loop, so
  // that the test fails instead of hanging.
  QTimer::singleShot(0, alone, [alone] { alone->hide(); });
  // With no script, ShowModal throws instead of entering a wait that nothing could end offscreen.
  EXPECT_THROW(ShowModal(alone), std::logic_error);
}

}  // namespace
}  // namespace vx::ui
