// Every card can be reached whole in a main window of any size: at the size
// a maximised window has on a 1366×768 screen with a task bar, at the size
// the window opens with when no window manager places it, and at 800×600,
// when the card opens and after the window is resized. The main window's
// area scrolls over the card's full size, so that each of its buttons can
// be scrolled into view and clicked as a user clicks it; a card in edit
// mode can always be closed.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "editors/cfobject.h"
#include "fixtures/window_reach.h"
#include "forms/buttons.h"
#include "forms/card_frame.h"
#include "forms/card_registry.h"
#include "forms/current_form.h"
#include "image/panel_image.h"
#include "library/panel_image.h"
#include "platform/ui/twips.h"
#include "platform/ui/window_registry.h"
#include "scenarios/cfscript.h"
#include "shell/dispatch_fixture.h"

namespace vx::shell {
namespace {

// The main window's sizes: maximised on a 1366×768 screen whose task bar
// takes 40 pixels (less a title bar of up to 28 above the window's own
// area), the size it opens with when no window manager places it, and
// 800×600.
const QSize kTaskBarScreen(1366, 700);
const QSize kNoWindowManager(1066, 666);
const QSize kSmallScreen(800, 600);

class CardsFitTheWindow : public testing::DispatchTest {
 protected:
  void Prepare() override {
    DispatchTest::Prepare();
    scenarios::RegisterScenarioCards();
    image::InstallPanelImageBuilder();  // the key card shows what its image takes
    RelayBlockOfPanel2(4);
  }
  void TearDown() override {
    library::SetPanelImageBuilder({});
    DispatchTest::TearDown();
  }

  QMdiArea* Area() { return main_->mdiArea(); }
  // A widget and the widgets it lies in, for a failure's message.
  static std::string Describe(QWidget* w) {
    std::string out;
    for (; w; w = w->parentWidget())
      out += std::string(w->metaObject()->className()) + ":" + w->objectName().toStdString() + " < ";
    return out;
  }
  void Resize(QSize size) {
    main_->resize(size);
    QApplication::processEvents();
    ASSERT_EQ(main_->size(), size);
  }

  // A node of every card: the first record node of the tree that opens it.
  std::map<std::string, QString> CardNodes() {
    std::map<std::string, QString> nodes;
    for (const std::string& key : tree::testing::Keys(view())) {
      if (key.size() < 2 || key[1] != '2') continue;
      Click(QString::fromStdString(key), Qt::LeftButton);
      QApplication::processEvents();
      if (QWidget* card = forms::CurrentForm())
        nodes.emplace(ui::FormName(card).toStdString(), QString::fromStdString(key));
      forms::ExecuteStandartButton(forms::ButtonClose);
      QApplication::processEvents();
    }
    return nodes;
  }

  void ScrollIntoView(QWidget* w) { vx::testing::ScrollIntoView(Area(), w); }

  // `button` scrolled into view lies whole in the area's visible part and
  // nothing covers or clips it: the main window finds it under each of its
  // corners and its centre. The centre in the main window's coordinates.
  QPoint Reach(QPushButton* button, const std::string& what) {
    ScrollIntoView(button);
    const QRect inArea(button->mapTo(Area()->viewport(), QPoint(0, 0)), button->size());
    EXPECT_TRUE(Area()->viewport()->rect().contains(inArea))
        << what << ": " << button->text().toStdString() << " at " << inArea.x() << "," << inArea.y() << " "
        << inArea.width() << "x" << inArea.height() << " in an area of " << Area()->viewport()->width() << "x"
        << Area()->viewport()->height();
    const QRect r = button->rect().adjusted(2, 2, -3, -3);
    for (const QPoint p : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight(), r.center()}) {
      QWidget* hit = main_->childAt(button->mapTo(main_, p));
      EXPECT_EQ(hit, button) << what << ": " << button->text().toStdString() << " at " << p.x() << "," << p.y()
                             << " is covered by " << Describe(hit) << "; bars "
                             << Area()->horizontalScrollBar()->maximum() << " "
                             << Area()->verticalScrollBar()->maximum();
    }
    return button->mapTo(main_, button->rect().center());
  }
  // A click where the button shows, delivered by the window to whatever
  // lies under that point.
  void ClickAt(QPoint inMain) {
    QWidget* hit = main_->childAt(inMain);
    ASSERT_NE(hit, nullptr);
    QTest::mouseClick(hit, Qt::LeftButton, Qt::NoModifier, hit->mapFrom(main_, inMain));
    QApplication::processEvents();
  }

  // Every button the card shows can be reached.
  void ReachEveryButton(forms::CardFrame* card, const std::string& what) {
    int shown = 0;
    for (QPushButton* b : card->findChildren<QPushButton*>()) {
      if (!b->isVisibleTo(card)) continue;
      ++shown;
      Reach(b, what);
    }
    EXPECT_GT(shown, 0) << what;
  }

  // The card of `node` opened at the window's size, reached in view mode,
  // Edit clicked, reached in edit mode after every size of `then`, closed
  // with its close button: the main window is free again.
  void OpenReachAndClose(const std::string& name, const QString& node, QSize size, const std::vector<QSize>& then) {
    const std::string what = name + " at " + std::to_string(size.width()) + "x" + std::to_string(size.height());
    SCOPED_TRACE(what);
    Resize(size);
    Click(node, Qt::LeftButton);
    QApplication::processEvents();
    auto* card = dynamic_cast<forms::CardFrame*>(forms::CurrentForm());
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(ui::FormName(card).toStdString(), name);
    ReachEveryButton(card, what + ", viewing");
    QPushButton* edit = card->StandartButton(forms::ButtonEdit);
    ASSERT_TRUE(edit->isVisibleTo(card));
    ClickAt(Reach(edit, what));
    ASSERT_EQ(core::Shared().EditState, model::EditStateKind::StateEdit) << "Edit was not clicked";
    EXPECT_FALSE(tree_->isEnabled());
    ReachEveryButton(card, what + ", editing");
    for (QSize next : then) {
      SCOPED_TRACE("resized to " + std::to_string(next.width()) + "x" + std::to_string(next.height()));
      Resize(next);
      // Still beside the tree window, whose width followed the window's.
      EXPECT_EQ(ui::WindowGeometry(card).left(), ui::WindowGeometry(tree_).right() + 1);
      ReachEveryButton(card, what + ", editing, resized");
    }
    ClickAt(Reach(card->StandartButton(forms::ButtonClose), what));
    EXPECT_EQ(forms::CurrentForm(), nullptr) << "the close button was not clicked";
    EXPECT_EQ(ui::FindForm(QString::fromStdString(name)), nullptr);
    EXPECT_TRUE(tree_->isEnabled());
    EXPECT_TRUE(main_->MenuItem("MFile")->isEnabled());
  }
};

TEST_F(CardsFitTheWindow, EveryCardsButtonsAreReachedAtEveryWindowSizeAndAfterAResize) {
  const std::map<std::string, QString> nodes = CardNodes();
  // Every card of the program is opened from the fixture's tree.
  for (const forms::CardPolicy& p : forms::CardPolicies())
    EXPECT_TRUE(nodes.count(p.card)) << p.card << " opened from no node";
  struct Case {
    QSize opened;
    std::vector<QSize> then;
  };
  const Case cases[] = {
      {kTaskBarScreen, {kNoWindowManager, kSmallScreen, QSize(1366, 1000)}},
      {kNoWindowManager, {QSize(1366, 1000), kSmallScreen}},
      {kSmallScreen, {kTaskBarScreen, kNoWindowManager}},
  };
  for (const Case& c : cases)
    for (const auto& [name, node] : nodes) {
      OpenReachAndClose(name, node, c.opened, c.then);
      if (HasFatalFailure()) return;
    }
  EXPECT_TRUE(boxes_.Texts().empty()) << boxes_.Texts().front().toStdString();
}

// Enter in the site card saves it and the card stays in edit mode with the
// tree and the menus locked: its close button is still within reach, and
// closing the card frees the main window.
TEST_F(CardsFitTheWindow, ACardLeftInEditModeByEnterCanBeClosedAtEveryWindowSize) {
  main_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(main_));
  std::string name = "Склад";
  for (QSize size : {kNoWindowManager, kTaskBarScreen, kSmallScreen}) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    Resize(size);
    Click(testing::kSite1, Qt::LeftButton);
    auto* card = ui::FindForm<editors::CFObject>();
    ASSERT_NE(card, nullptr);
    ClickAt(Reach(card->StandartButton(forms::ButtonEdit), "Edit"));
    ASSERT_EQ(core::Shared().EditState, model::EditStateKind::StateEdit);
    card->TBName->setFocus();
    card->TBName->end(false);
    QApplication::processEvents();
    const std::string typed = " " + std::to_string(size.width());
    for (const char c : typed) QTest::keyClick(main_->windowHandle(), c);
    name += typed;
    QTest::keyClick(main_->windowHandle(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(One("SELECT НАИМЕНОВАНИЕ FROM ОБЪЕКТ WHERE КОД_ОБЪЕКТА=1").ToText(), name);
    EXPECT_EQ(core::Shared().EditState, model::EditStateKind::StateEdit);
    EXPECT_FALSE(tree_->isEnabled());
    EXPECT_FALSE(main_->MenuItem("MFile")->isEnabled());
    ClickAt(Reach(card->StandartButton(forms::ButtonClose), "Close"));
    EXPECT_EQ(ui::FindForm<editors::CFObject>(), nullptr);
    EXPECT_TRUE(tree_->isEnabled());
    EXPECT_TRUE(main_->MenuItem("MFile")->isEnabled());
  }
  EXPECT_TRUE(boxes_.Texts().empty()) << boxes_.Texts().front().toStdString();
}

// A card opens beside the tree at the top of the area, though the card
// before it was left scrolled to its foot; scrolled as far as the scroll
// bars' arrows go, down then right or right then down, the area shows the
// card's lower right corner exactly at its own: the range of each bar
// stays the card's whole size whatever the other bar has done.
TEST_F(CardsFitTheWindow, TheScrollBarsArrowsBringTheCardsLowerRightCornerIntoView) {
  const std::map<std::string, QString> nodes = CardNodes();
  for (QSize size : {kSmallScreen, kNoWindowManager})
    for (const bool downFirst : {true, false})
      for (const auto& [name, node] : nodes) {
        const std::string what = name + " at " + std::to_string(size.width()) + "x" + std::to_string(size.height()) +
                                 (downFirst ? ", down first" : ", right first");
        SCOPED_TRACE(what);
        Resize(size);
        Click(node, Qt::LeftButton);
        QApplication::processEvents();
        QWidget* card = forms::CurrentForm();
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(ui::WindowGeometry(card).top(), 0);
        EXPECT_EQ(ui::WindowGeometry(card).left(), ui::WindowGeometry(tree_).right() + 1);
        // Widened to the room beside the tree at most, the scroll bar that
        // its height brings taken off (or as wide as it is designed, or as
        // its controls reach, a pixel given to the rounding of twips).
        const int designed =
            ui::TwipsToSize(
                One("SELECT FWidth FROM Form WHERE FormID=" + std::to_string(forms::CurrentFormId())).ToDouble(), 0)
                .width();
        const int room = Area()->viewport()->width() - ui::WindowGeometry(tree_).right() - 1;
        EXPECT_TRUE(ui::WindowGeometry(card).width() <=
                    std::max({designed + 1, room, card->childrenRect().right() + 1}))
            << ui::WindowGeometry(card).width() << " wide, designed " << designed << ", room " << room;
        QScrollBar* bars[2] = {Area()->verticalScrollBar(), Area()->horizontalScrollBar()};
        if (!downFirst) std::swap(bars[0], bars[1]);
        for (QScrollBar* bar : bars)
          for (int click = 0; click < 100 && bar->value() < bar->maximum(); ++click) {
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            QApplication::processEvents();
          }
        const QRect frame = ui::WindowGeometry(card);
        const QRect area = Area()->viewport()->rect();
        EXPECT_TRUE(area.contains(frame.bottomRight()))
            << frame.right() << "," << frame.bottom() << " outside " << area.width() << "x" << area.height();
        // Scrolled no further than the card needs.
        EXPECT_TRUE(frame.bottom() == area.bottom() || frame.top() == 0) << frame.top() << ".." << frame.bottom();
        EXPECT_TRUE(frame.right() == area.right() || Area()->horizontalScrollBar()->maximum() == 0)
            << frame.right() << " " << area.right();
        Reach(dynamic_cast<forms::CardFrame*>(card)->StandartButton(forms::ButtonClose), what);
        forms::ExecuteStandartButton(forms::ButtonClose);
        QApplication::processEvents();
      }
}

}  // namespace
}  // namespace vx::shell
