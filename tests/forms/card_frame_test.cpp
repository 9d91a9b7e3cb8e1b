// The card frame: F1 and Enter on every card, by the card's row of the
// policy table, on a bare frame with a one-line and a multi-line box.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <set>
#include <stdexcept>

#include "core/shared_state.h"
#include "forms/card_form.h"
#include "forms/card_frame.h"
#include "forms/card_registry.h"
#include "model/codes.h"
#include "model/selection_array.h"
#include "platform/ui/help.h"

namespace vx::forms {
namespace {

// A card of the frame and nothing else: it counts the Apply clicks.
class BareCard : public CardFrame {
 public:
  explicit BareCard(const char* name) : CardFrame(name, 6000, 4000) {
    AddCaptionBand();
    box = new QLineEdit(this);
    area = new QPlainTextEdit(this);
    AddStandartButtons(3300);
    FinishFrame();
    show();
    buttons_[ButtonApply]->show();
    buttons_[ButtonApply]->setEnabled(true);
  }
  void SetAppearanceForm() override {}
  bool ToApply() override { return false; }
  void StandartButton_Click(int index) override {
    if (index == ButtonApply) ++applies;
  }
  QLineEdit* box;
  QPlainTextEdit* area;
  int applies = 0;
};

struct KeyCase {
  const char* card;
  const char* f1Topic;  // the page F1 opens, "outline_17.htm" standing for the tree's
  bool topicOnEveryKey;
  int appliesInBox;         // Apply clicks for one Enter in a one-line box
  int appliesInArea;        // ... in a multi-line box
  bool areaTakesLineBreak;  // the multi-line box gets its line break as well
  const char* releaseFile;  // F1 let go opens this file too ("" none)
};

// What every card does with F1 and Enter.
const KeyCase kCases[] = {
    {"CFObject", "outline_10.htm", false, 1, 1, false, ""},
    {"CFDevice", "outline_13.htm", false, 0, 0, true, ""},
    {"CFPartition", "outline_17.htm", false, 1, 1, false, "Help/HelpFile.chm"},
    {"CFZone", "outline_19.htm", true, 1, 1, false, ""},
    {"CFPCN", "outline_21.htm", false, 1, 1, true, ""},
    {"CFKey", "outline_20.htm", false, 1, 1, false, ""},
    {"CFPersonal", "outline_12.htm", true, 1, 0, true, ""},
    {"CFBlok", "outline_14.htm", true, 1, 1, false, ""},
    {"CFGangway", "outline_18.htm", false, 1, 1, false, ""},
    {"CFReaction", "outline_23.htm", true, 1, 1, false, ""},
    {"CFAppliance", "outline_22.htm", true, 1, 1, false, ""},
    {"CFScript", "outline_23.htm", true, 1, 1, false, ""},
};

TEST(CardFrame, EveryCardOfTheRegistryHasItsKeysAndNoOtherDoes) {
  std::set<QString> cards;
  model::SelectionArray selection(40);
  selection(model::sel::Type, model::cls::Panel) = 1;
  for (int c = 1; c <= 40; ++c)
    if (const QString name = CardFormName(c, selection); !name.isEmpty()) cards.insert(name);
  ASSERT_EQ(cards.size(), 12u);
  std::set<QString> rows, cased;
  for (const CardPolicy& p : CardPolicies()) rows.insert(QString::fromUtf8(p.card));
  for (const KeyCase& c : kCases) cased.insert(QString::fromUtf8(c.card));
  EXPECT_EQ(rows, cards);
  EXPECT_EQ(cased, cards);
  EXPECT_THROW(CardPolicyOf(QStringLiteral("FChoiseType")), std::logic_error);
}

TEST(CardFrame, F1OpensTheCardsPageAndEnterAppliesOncePerPress) {
  for (const KeyCase& c : kCases) {
    SCOPED_TRACE(c.card);
    core::SharedState& s = core::Shared();
    s.HelpTopic = "outline_17.htm";  // as the tree leaves it for a partition
    BareCard card(c.card);

    // Another key sets the page only on the cards that set it on every key.
    QTest::keyClick(card.box, Qt::Key_A);
    EXPECT_EQ(s.HelpTopic, c.topicOnEveryKey ? c.f1Topic : "outline_17.htm");
    {
      ui::HelpScript help;
      QTest::keyPress(card.box, Qt::Key_F1);
      ASSERT_EQ(help.Shown().size(), 1u);
      EXPECT_EQ(help.Shown()[0].file, "Help/Help.chm");
      EXPECT_EQ(help.Shown()[0].topic, c.f1Topic);
      EXPECT_EQ(s.HelpTopic, c.f1Topic);
      QTest::keyRelease(card.box, Qt::Key_F1);
      if (*c.releaseFile) {
        ASSERT_EQ(help.Shown().size(), 2u);
        EXPECT_EQ(help.Shown()[1].file, c.releaseFile);
        EXPECT_EQ(help.Shown()[1].topic, c.f1Topic);
      } else {
        EXPECT_EQ(help.Shown().size(), 1u);
      }
    }

    // Enter in a one-line box: one Apply, however far the key travels.
    QTest::keyClick(card.box, Qt::Key_Return);
    EXPECT_EQ(card.applies, c.appliesInBox);
    card.applies = 0;
    QTest::keyClick(card.box, Qt::Key_Enter);
    EXPECT_EQ(card.applies, c.appliesInBox) << "the keypad's Enter";

    // Enter in a multi-line box.
    card.applies = 0;
    card.area->clear();
    QTest::keyClick(card.area, Qt::Key_Return);
    EXPECT_EQ(card.applies, c.appliesInArea);
    EXPECT_EQ(card.area->toPlainText(), c.areaTakesLineBreak ? "\n" : "");

    // Enter while Apply is disabled, or hidden, applies nothing anywhere.
    card.applies = 0;
    card.StandartButton(ButtonApply)->setEnabled(false);
    QTest::keyClick(card.box, Qt::Key_Return);
    card.StandartButton(ButtonApply)->setEnabled(true);
    card.StandartButton(ButtonApply)->hide();
    QTest::keyClick(card.box, Qt::Key_Return);
    EXPECT_EQ(card.applies, 0);
  }
}

TEST(CardFrame, AWindowOpenedInsideTheCardKeepsItsKeys) {
  BareCard card("CFObject");
  auto* dialog = new QDialog(&card);  // made after the frame: watched as it comes
  auto* box = new QLineEdit(dialog);
  auto* later = new QLineEdit(&card);
  dialog->show();
  later->show();
  ui::HelpScript help;
  QTest::keyClick(box, Qt::Key_Return);
  QTest::keyClick(box, Qt::Key_F1);
  EXPECT_EQ(card.applies, 0);
  EXPECT_TRUE(help.Shown().empty());
  QTest::keyClick(later, Qt::Key_Return);
  EXPECT_EQ(card.applies, 1) << "a control added to the card later is watched";
}

TEST(CardFrame, TheExtraButtonIsCaptionedByTheCardsRow) {
  EXPECT_EQ(BareCard("CFObject").StandartButton(ButtonExtra)->text(), "Печать карточки объекта");
  EXPECT_EQ(BareCard("CFDevice").StandartButton(ButtonExtra)->text(), "Печать карточки прибора");
  EXPECT_TRUE(BareCard("CFZone").StandartButton(ButtonExtra)->text().isEmpty());
}

}  // namespace
}  // namespace vx::forms
