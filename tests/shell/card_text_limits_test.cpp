// The multi-line boxes of the cards take no more characters than their
// column holds, as the one-line name boxes do: typing or pasting past the
// limit adds nothing, so Apply stores the whole text the box shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPlainTextEdit>

#include "editors/cfzone.h"
#include "forms/buttons.h"
#include "forms/card_frame.h"
#include "forms/card_registry.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"
#include "shell/main_window_fixture.h"
#include "tree/tree_engine.h"

namespace vx::editors {
namespace {

class CardTextLimits : public shell::testing::MainWindowTest {
 protected:
  // Every branch of the tree open, so that a save finds the nodes it
  // refreshes and selects.
  void ExpandAll() {
    for (std::size_t seen = 0; seen != tree::testing::Keys(view()).size();) {
      seen = tree::testing::Keys(view()).size();
      for (const std::string& key : tree::testing::Keys(view()))
        if (ui::TreeNode* n = view().Node(QString::fromStdString(key)); n && !n->Expanded()) n->SetExpanded(true);
      QApplication::processEvents();
    }
  }
  // The card of a record, opened for editing.
  forms::CardFrame* Edit(int classId, int code) {
    auto& s = core::Shared();
    tree::SetCurrentContext(classId, code);
    s.CurrentClassId = classId;
    s.EditState = model::EditStateKind::StateEdit;
    forms::SelectCardForm();
    auto* card = dynamic_cast<forms::CardFrame*>(forms::LoadSelectedCard());
    if (card) ui::WindowFrame(card)->show();
    return card;
  }
};

// Types `text` into `box` one key a character, as a keyboard does.
void Type(QWidget* box, const QString& text) {
  for (const char32_t c : text.toUcs4()) {
    const QString key = QString::fromUcs4(&c, 1);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, key);
    QApplication::sendEvent(box, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, key);
    QApplication::sendEvent(box, &release);
  }
}

const QString kClef = QString::fromUcs4(U"\U0001D11E");

TEST_F(CardTextLimits, EveryMultiLineBoxStopsAtItsColumnsLengthAndApplyStoresItWhole) {
  struct Case {
    const char* what;
    int classId, code;
    const char* box;
    int limit;
    const char* stored;  // the column the box is saved to
  };
  const Case cases[] = {
      {"site description", model::cls::Site, 1, "TBDescript", 255,
       "SELECT ХАРАКТЕРИСТИКА FROM ОБЪЕКТ WHERE КОД_ОБЪЕКТА=1"},
      {"site address", model::cls::Site, 1, "TBAdr", 255, "SELECT АДРЕС FROM ОБЪЕКТ WHERE КОД_ОБЪЕКТА=1"},
      {"panel description", model::cls::Panel, 2, "TBDescript", 255,
       "SELECT ХАРАКТЕРИСТИКА FROM ПРИБОР WHERE КОД_ПРИБОРА=2"},
      {"block description", model::cls::Block, 2, "TBDescript", 255,
       "SELECT ХАРАКТЕРИСТИКА FROM БЛОК WHERE КОД_БЛОКА=2"},
      {"output description", model::cls::Output, 1, "TBDescription", 255,
       "SELECT ХАРАКТЕРИСТИКА FROM ВЫХОД WHERE КОД_ВЫХОДА=1"},
      {"zone description", model::cls::Zone, 1, "TBDescription", 255,
       "SELECT ХАРАКТЕРИСТИКА FROM ЗОНА WHERE КОД_ЗОНЫ=1"},
      {"temperature sensor description", model::cls::Zone, 11, "TBDescription", 255,
       "SELECT ХАРАКТЕРИСТИКА FROM ЗОНА WHERE КОД_ЗОНЫ=11"},
      {"key description", model::cls::Key, 1, "TBDescription", 255,
       "SELECT ХАРАКТЕРИСТИКА FROM КЛЮЧИ WHERE КОД_КЛЮЧА=1"},
      {"employee address", model::cls::Employee, 1, "TBAddress", 255,
       "SELECT АДРЕС FROM ПЕРСОНАЛ WHERE КОД_ПЕРСОНАЛА=1"},
      {"employee phone", model::cls::Employee, 1, "TBTelephone", 50,
       "SELECT ТЕЛЕФОН FROM ПЕРСОНАЛ WHERE КОД_ПЕРСОНАЛА=1"},
  };
  // Panel 2's temperature sensor.
  Exec(
      "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ, "
      "КРУГЛОСУТОЧНАЯ) VALUES (11, 1, 2, 2, 2, 5, 5, True)");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpandAll();
    auto* card = Edit(c.classId, c.code);
    ASSERT_NE(card, nullptr);
    auto* box = card->findChild<QPlainTextEdit*>(QString::fromUtf8(c.box));
    ASSERT_NE(box, nullptr);
    if (c.code == 11) {
      EXPECT_TRUE(dynamic_cast<CFZone*>(card)->TemperatureMode());
    }
    box->setFocus();
    box->selectAll();
    // A character beyond the basic plane counts once, as in the column.
    Type(box, kClef);
    Type(box, QString(c.limit + 20, u'ж'));
    const QString full = kClef + QString(c.limit - 1, u'ж');
    EXPECT_EQ(box->toPlainText(), full);
    // A paste at the start of a full box adds nothing.
    box->moveCursor(QTextCursor::Start);
    QApplication::clipboard()->setText(QStringLiteral("вставка"));
    box->paste();
    const QString shown = box->toPlainText();
    EXPECT_EQ(shown, full);
    Shot(QString::fromUtf8(c.what).replace(' ', '_'), card);
    ui::MessageBoxScript boxes;
    ui::ModalScript modal;
    card->StandartButton_Click(forms::ButtonApply);
    for (const QString& text : boxes.Texts()) ADD_FAILURE() << text.toStdString();
    EXPECT_EQ(QString::fromStdString(One(c.stored).ToText()), shown);
    forms::ExecuteStandartButton(forms::ButtonClose);
  }
}

}  // namespace
}  // namespace vx::editors
