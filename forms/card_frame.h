#pragma once
// The frame every configuration card shares, so that a card is its layout
// plus its rules: the window (object name, size in twips, focus, MDI child
// without a title bar), the caption band, the five standard buttons, the
// load's guard, the unload, and the keys (F1 help and Enter as Apply), which
// follow the card's row of one table (CardPolicies).
#include <QString>
#include <QWidget>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "core/context_services.h"
#include "forms/card_form.h"
#include "platform/ui/window_registry.h"

class QColor;
class QRectF;
class QTreeWidget;
class QTreeWidgetItem;

// The controls the cards are made of, declared once for every card's header.
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTextEdit;

namespace vx::ui {
class ListItem;
class ListView;
class RichTextView;
}  // namespace vx::ui

namespace vx::forms {

// What Enter does on a card while its Apply button is shown and enabled.
enum class EnterKey {
  None,                     // nothing: the key goes to the control
  Applies,                  // a click of Apply, and the key goes no further
  AppliesOutsideTextAreas,  // the same, but a multi-line box keeps its line break
  AppliesAndTypes,          // a click of Apply; a multi-line box then gets its line break as well
};

// The keys and the frame of one card.
struct CardPolicy {
  const char* card;       // the card's form name
  const char* helpTopic;  // F1's page of "Help/Help.chm"; nullptr: the page HelpTopic names
  bool topicOnEveryKey;   // every key sets HelpTopic, not only F1
  EnterKey enter;
  const char* releaseHelpFile;  // F1 let go opens this file too, at HelpTopic; nullptr: none
  const char* extraButton;      // the caption of StandartButton(4); nullptr: the card has none
  bool viewOnUnload;            // unloading the card sets EditState to StateView
};

// One column of a card's list: its header and its width in percent of the
// list (0: hidden).
struct ListColumn {
  const char* header;
  double percent;
};
// Empties `list` and gives it `columns`, in order.
void ResetList(ui::ListView* list, std::initializer_list<ListColumn> columns);

// One row per card, in class order.
const std::vector<CardPolicy>& CardPolicies();
// The row of the card `name`; a name without a row is a fault of the
// program (std::logic_error).
const CardPolicy& CardPolicyOf(const QString& name);

class CardFrame : public QWidget, public ui::FormEvents, public CardForm {
  Q_OBJECT
 public:
  QGroupBox* FrCaption = nullptr;
  QLabel* LC1 = nullptr;
  QLabel* LC2 = nullptr;
  QGroupBox* FrameStandartButton = nullptr;
  QPushButton* StandartButton(int index) const { return index >= 0 && index < 5 ? buttons_[index] : nullptr; }

  const CardPolicy& Policy() const { return policy_; }

  // A click of standard button `index`: the engine's button on this card.
  // A card adds its own steps before or after it.
  virtual void StandartButton_Click(int index);
  // F1 and Enter by the card's policy, as pressed on `at` (the card when
  // null); true when the key is taken.
  bool Form_KeyDown(int key, QObject* at = nullptr);
  // F1 let go; true when taken.
  bool Form_KeyUp(int key);

  // Closes the parameter editor, re-enables the tree and, where the
  // policy says so, leaves EditState in StateView; gives back the card's
  // share of the main window's lock; then the card's own unload steps
  // (CardUnload).
  void FormUnload() final;

  // While the card is in edit mode (EditState StateNew or StateEdit) it
  // keeps a share of the main window's lock, so that nothing else (the end
  // of an exchange with a device, a dialog or a log window that closes)
  // gives the tree and the menus back under a card that edits; the share
  // goes when the card leaves edit mode or is unloaded (an unloaded card
  // never takes it again). The card's load and every standard button
  // follow EditState with this.
  void FollowEditState();
  bool HoldsMainWindow() const { return static_cast<bool>(editLock_); }

 protected:
  // The window `formName` of `width` by `height` twips.
  CardFrame(const char* formName, double width, double height);

  // The caption band: the usual one (dark blue, LC1 taking `split` of the
  // width), or labels placed in twips in `color`.
  void AddCaptionBand(double split = 0.6);
  void AddCaptionBand(const QRectF& lc1At, const QRectF& lc2At, const QColor& color);
  // The standard buttons in a borderless frame at `top` twips across the
  // card, each `buttonWidth` twips wide (0: a third of the row less a gap).
  void AddStandartButtons(double top, double buttonWidth = 0);
  // Ends the frame once the card's controls are made: the keys are watched
  // on the card and every control in it, and the card becomes an MDI child
  // without a title bar.
  void FinishFrame();

  // The load's guard: true when the card may show the current record of
  // CurrentClassId (its code is not 0, or EditState is StateNew) and the
  // engine has loaded it; otherwise the card has withdrawn (Withdraw).
  bool LoadRecord();
  // FormLoading cleared and the card unloaded, during its own load.
  void Withdraw();
  // Opens the parameter editor over the value cell of `item` of the
  // parameter list `list`, in twips of the main window's client area,
  // moved right by `indent` twips and widened by `widen`. Raises what the
  // editor raises.
  void OpenParametrInputAt(QTreeWidget* list, QTreeWidgetItem* item, double indent, double widen);
  // A click on the parameter list `list`: outside StateView, closes an open
  // parameter editor and opens it over the chosen row (OpenParametrInputAt).
  // False while viewing or with no row chosen. An editor that cannot open
  // leaves the card as it was (nothing has been typed into it).
  bool ClickParametrList(ui::ListView* list, double indent, double widen);
  // The cell of the current selection at `slot` of class `classId`.
  static std::int32_t& Sel(int slot, int classId);
  // The card's own steps of its unload.
  virtual void CardUnload() {}
  // The card draws its fixed single border itself (it has no title bar).
  void DrawSingleBorder() { singleBorder_ = true; }
  void paintEvent(QPaintEvent* event) override;

  QPushButton* buttons_[5] = {};

 private:
  void WatchKeys(QWidget* w);
  const CardPolicy& policy_;
  double width_;
  QObject* keyFilter_ = nullptr;
  bool singleBorder_ = false;
  core::MainWindowHold editLock_;
  bool unloaded_ = false;
  friend class CardKeyFilter;
};

}  // namespace vx::forms
