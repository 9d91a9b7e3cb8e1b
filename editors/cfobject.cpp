/*
 * A card for one site record, with the local Frame and Control helpers placing widgets by twips.
 * The constructor builds its own caption band, name, type, description and address fields, a
 * structure list and smaller-font standard buttons. Every edit goes through Changed, which runs
 * the required-field check unless a load is in progress. ToApply first turns a typed type name
 * into a real combo entry through FindOrAddSiteType, then saves the class form. A new site then
 * gets its number from SetUpNewSite, and the tree follows the saved record. RegisterEditorCards
 * registers this card's factory along with the other editor cards.
 */
#include "editors/cfobject.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <exception>

#include "core/command_registry.h"
#include "core/shared_state.h"
#include "editors/card_apply.h"
#include "editors/cfappliance.h"
#include "editors/cfdevice.h"
#include "editors/cfpcn.h"
#include "editors/key_commands.h"
#include "editors/site_rules.h"
#include "editors/zone_commands.h"
#include "forms/buttons.h"
#include "forms/card_apply.h"
#include "forms/card_registry.h"
#include "forms/load.h"
#include "forms/save.h"
#include "library/journal.h"
#include "library/selection_context.h"
#include "model/commands.h"
#include "platform/ui/help.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/twips.h"
#include "tree/tree_engine.h"

namespace vx::editors {

namespace {

// The length of ТИП_ОБЪЕКТА.НАИМЕНОВАНИЕ.
constexpr int kSiteTypeLength = 50;

// Groups get a bold 9.75 pt font; children would inherit it, which is why Control sets its own.
QGroupBox* Frame(QWidget* parent, const char* name, const QString& title, double l, double t, double w, double h) {
  auto* f = new QGroupBox(title, parent);
  f->setObjectName(QString::fromUtf8(name));
  QFont bold = f->font();
  bold.setBold(true);
  bold.setPointSizeF(9.75);
  f->setFont(bold);
  f->setGeometry(ui::TwipsToRect(l, t, w, h));
  return f;
}

// Reparents the widget, names it and places it in twips within the parent; returns the same
// pointer for assignment.
template <class T>
T* Control(T* w, QWidget* parent, const char* name, double l, double t, double width, double h) {
  w->setParent(parent);
  w->setObjectName(QString::fromUtf8(name));
  // Its own plain font, not the bold caption font of its frame.
  QFont plain = QApplication::font();
  plain.setBold(false);
  plain.setPointSizeF(plain.pointSizeF());
  w->setFont(plain);
  w->setGeometry(ui::TwipsToRect(l, t, width, h));
  return w;
}

}  // namespace

CFObject::CFObject() : CardFrame(kFormName, kWidth, kHeight) {
  // The caption band is built here by hand, in the tooltip background colour, with no
  // AddCaptionBand call.
  FrCaption = Frame(this, "FrCaption", QString(), 0, 0, kWidth, 600);
  FrCaption->setAutoFillBackground(true);
  QPalette band = FrCaption->palette();
  band.setColor(QPalette::Window, QApplication::palette().color(QPalette::ToolTipBase));
  FrCaption->setPalette(band);
  // Two caption labels: LC1 at 120 and LC2 at 3720, each 3500 wide, so LC1 ends at 3620 and leaves
  // a 100 gap.
  for (QLabel** label : {&LC1, &LC2}) {
    const bool first = label == &LC1;
    *label = Control(new QLabel, FrCaption, first ? "LC1" : "LC2", first ? 120 : 3720, 120, 3500, 375);
    QFont f = (*label)->font();
    f.setBold(true);
    f.setPointSizeF(13.5);
    (*label)->setFont(f);
    QPalette p = (*label)->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 128));
    (*label)->setPalette(p);
  }
  LC1->setText(QStringLiteral("ОБЪЕКТ №"));

  FrameMain = Frame(this, "FrameMain", QString(), 60, 660, 7305, 4440);
  FrameMain->setFlat(true);
  FrameName = Frame(FrameMain, "FrameName", QStringLiteral("Наименование объекта"), 60, 0, 7185, 720);
  TBName = Control(new QLineEdit, FrameName, "TBName", 120, 300, 6945, 315);
  TBName->setMaxLength(50);
  FrameType = Frame(FrameMain, "FrameType", QStringLiteral("Тип объекта"), 60, 760, 7185, 720);
  CBType = Control(new QComboBox, FrameType, "CBType", 120, 300, 6945, 315);
  // Editable with NoInsert: typed text never becomes an entry on Enter; ToApply turns it into one.
  CBType->setEditable(true);
  CBType->setInsertPolicy(QComboBox::NoInsert);
  // Typed names are capped at the column's length.
  CBType->lineEdit()->setMaxLength(kSiteTypeLength);
  FrameDescription = Frame(FrameMain, "FrameDescription", QStringLiteral("Характеристика"), 60, 1520, 7185, 1420);
  TBDescript = Control(new TextArea, FrameDescription, "TBDescript", 120, 300, 6945, 1000);
  TBDescript->setMaxLength(255);
  TBDescript->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FrameAddress = Frame(FrameMain, "FrameAddress", QStringLiteral("Адрес"), 60, 2980, 7185, 1420);
  TBAdr = Control(new TextArea, FrameAddress, "TBAdr", 120, 300, 6945, 1000);
  TBAdr->setMaxLength(255);
  TBAdr->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  Frame2 = Frame(this, "Frame2", QStringLiteral("Структура объекта"), 60, 5160, 7305, 4380);
  LVItem = Control(new ui::ListView, Frame2, "LVItem", 120, 300, 7065, 3960);

  // After the buttons are created, the loop shrinks each button's font.
  AddStandartButtons(9600, 2400);
  for (QPushButton* b : buttons_) {
    QFont small = b->font();
    small.setPointSizeF(8);  // the longest caption fits the designed width
    b->setFont(small);
  }

  connect(TBName, &QLineEdit::textChanged, this, [this] { Changed(); });
  connect(TBDescript, &QPlainTextEdit::textChanged, this, [this] { Changed(); });
  connect(TBAdr, &QPlainTextEdit::textChanged, this, [this] { Changed(); });
  // Both signals are watched so that picking an entry and typing a name each re-run the check.
  connect(CBType, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
  connect(CBType, &QComboBox::editTextChanged, this, [this] { Changed(); });

  // No caption and no control box: the card has no title bar, only its
  // fixed single border.
  DrawSingleBorder();
  FinishFrame();
}

void CFObject::Changed() {
  if (!core::Shared().FormLoading) forms::CheckRequiredFields();
}

void CFObject::FormLoad() {
  // A failed load returns without touching FormLoading.
  if (!LoadRecord()) return;
  SetAppearanceForm();
  core::Shared().FormLoading = false;
}

void CFObject::SetAppearanceForm() {
  core::SharedState& s = core::Shared();
  FrameMain->setEnabled(s.EditState != model::EditStateKind::StateView);
  // The number comes from the current selection of whatever class is current.
  LC1->setText(QStringLiteral("ОБЪЕКТ №") + QString::number(s.CurrentSelection(model::sel::Number, s.CurrentClassId)));
  FrCaption->resize(width(), FrCaption->height());
}

bool CFObject::ToApply() {
  core::SharedState& s = core::Shared();
  const bool isNew = s.EditState == model::EditStateKind::StateNew;
  const std::int32_t site = forms::ApplyCard(
      *this, {
                 .save =
                     [&] {
                       // A type typed rather than picked from the list.
                       const int picked = CBType->currentIndex();
                       // Runs when nothing is picked or the text no longer matches the picked
                       // entry. For example, picking "X" and editing it to "X2" makes currentText
                       // differ from itemText, so "X2" is looked up or added.
                       if (picked < 0 || CBType->currentText() != CBType->itemText(picked)) {
                         const bool loading = s.FormLoading;
                         // Raised so the index and text changes below do not trigger Changed;
                         // restored to its earlier value afterwards.
                         s.FormLoading = true;
                         const QString name = CBType->currentText().trimmed();
                         const SiteType type = FindOrAddSiteType(name);
                         // Codes are stored as qlonglong; an entry with the same code is reused,
                         // otherwise the name is appended.
                         int at = CBType->findData(QVariant::fromValue<qlonglong>(type.code));
                         if (at < 0) {
                           CBType->addItem(name, QVariant::fromValue<qlonglong>(type.code));
                           at = CBType->count() - 1;
                         }
                         CBType->setCurrentIndex(at);
                         // Puts back the trimmed name, since selecting an entry replaces the edit
                         // text.
                         CBType->setEditText(name);
                         s.FormLoading = loading;
                       }
                       return forms::SaveClassForm(model::cls::Site);
                     },
                 .afterSave =
                     [&](std::int32_t code) {
                       // Only a new site is given a number.
                       if (!isNew) return;
                       const std::int32_t number = SetUpNewSite(code);
                       // The number goes into both the current and the saved selection, so both
                       // agree with the new record.
                       s.CurrentSelection(model::sel::Number, model::cls::Site) = number;
                       s.SavedSelection(model::sel::Number, model::cls::Site) = number;
                     },
                 .afterCommit = [&](std::int32_t code) { FollowSavedRecord(model::cls::Site, code, isNew); },
             });
  // A zero code means nothing was saved.
  if (site == 0) return false;
  try {
    tree::SelectCurrentNode();
  } catch (const std::exception&) {
    // The site is saved; only the tree's selection stays where it was.
  }
  // Refreshes the caption, which for a new site now shows its assigned number.
  SetAppearanceForm();
  return true;
}

void CFObject::StandartButton_Click(int index) {
  // The extra button prints this site through the same command the context menu runs; every other
  // button goes to the base handler.
  if (index == forms::ButtonExtra) {
    // The card of this site, as the context menu's print command prints it.
    core::RunCommand(model::command::Context(model::cmd::Print));
    return;
  }
  CardFrame::StandartButton_Click(index);
}

// Each registration maps a form name to a factory that builds a new card on every call.
void RegisterEditorCards() {
  forms::RegisterCardForm(QString::fromUtf8(CFObject::kFormName), [] { return new CFObject; });
  forms::RegisterCardForm(QString::fromUtf8(CFPCN::kFormName), [] { return new CFPCN; });
  RegisterPanelPartCards();
  RegisterPanelCards();
  RegisterKeyCards();
  RegisterApplianceCard();
}

}  // namespace vx::editors
