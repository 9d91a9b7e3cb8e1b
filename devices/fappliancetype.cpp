/*
 * A modal tool window for editing a three-level reference book in the local database: device types
 * (ТИП_УСТРОЙСТВА), the functions of each type (ТИП_ФУНКЦИИ) and the states of each function
 * (ТИП_СОСТОЯНИЯ). CreateTree fills the left tree with keys built by TypeNodeKey from a letter (D,
 * F, C), a node kind (1 for a group, 2 for a record) and an id. A click parses the key, sets
 * IDDevice, IDFunction and IDCondition, and fills one of three panes that share the right half.
 * Regime (view, new, edit) drives ApplyRegime, which locks or opens the controls, while EditKind
 * picks which record SaveCurrentRecord writes in one transaction. An event filter on the whole
 * application handles help, tree keys and the enabling of delete buttons on focus.
 */
#include "devices/fappliancetype.h"
#include "devices/fappliancetype_parts.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <optional>

#include "core/command_registry.h"
#include "core/shared_state.h"
#include "devices/type_model.h"
#include "library/faddscript.h"
#include "library/window_lock.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"
#include "platform/ui/help.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/redraw.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/twips.h"
#include "platform/ui/up_down.h"
#include "platform/ui/window_fit.h"

namespace vx::devices {

namespace {

// The colour of every tree node except the state records, which take StateNodeColor of their
// СТАТУС.
const QColor kBlack(0, 0, 0);
// ApplyRegime paints the edit boxes and combo boxes white in view mode and light green in new or
// edit mode.
const QColor kLockedBack(255, 255, 255);
const QColor kOpenBack(245, 255, 245);  // RequiredColor
const QColor kButtonBack(224, 224, 224);
// FormLoad caps each name box at the smaller of its column's width and this value: a width of 80
// gives 50, a width of 30 gives 30, and 0 or less gives 50.
constexpr int kNameBoxWidth = 50;  // what the name boxes admit unless the column is narrower

// Only the Base role changes, which is the background of text fields and combo boxes; the other
// palette roles keep what they had.
void SetBack(QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(QPalette::Base, c);
  w->setPalette(p);
}

// Callers add widgets through g->layout() and cast it back to QVBoxLayout when they need to add a
// nested layout.
QGroupBox* Group(const QString& caption, QWidget* parent) {
  auto* g = new QGroupBox(caption, parent);
  auto* lay = new QVBoxLayout(g);
  lay->setContentsMargins(6, 4, 6, 4);
  lay->setSpacing(3);
  return g;
}

// The explanatory text under a field, word-wrapped and drawn at 90% of the usual font size.
QLabel* Note(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);  // never clipped
  QFont f = l->font();
  f.setPointSizeF(f.pointSizeF() * 0.9);
  l->setFont(f);
  return l;
}

// All four standard buttons share the name "StandartButton" and are told apart by the control
// index the constructor gives them.
QPushButton* Button(const QString& name, const QString& caption, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  return b;
}

// Returns the same pointer, so a widget can be made and named in one expression.
template <class T>
T* Named(T* w, const char* name) {
  w->setObjectName(QString::fromUtf8(name));
  return w;
}

// The picture of the right half while no pane is shown.
QPixmap BackgroundPicture(const QSize& size) {
  // The pixmap is painted once, at the label's size at construction; the label scales it if it is
  // resized later.
  QPixmap pm(size);
  QPainter p(&pm);
  QLinearGradient g(0, 0, 0, size.height());
  g.setColorAt(0, QColor(236, 240, 246));
  g.setColorAt(1, QColor(206, 216, 230));
  p.fillRect(pm.rect(), g);
  p.setPen(QColor(150, 160, 178));
  QFont f = p.font();
  f.setPointSizeF(f.pointSizeF() * 1.6);
  f.setBold(true);
  p.setFont(f);
  p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("Справочник типов устройств"));
  return pm;
}

}  // namespace

namespace book {

// Every query of this window goes through this one shared local connection.
vx::db::Database& Db() { return core::Shared().LocalBase; }

// Null reads as an empty string here and as 0 in Long, so a Null id reads the same as "no id" in
// the checks that test for 0.
QString Text(const vx::db::Value& v) { return v.IsNull() ? QString() : QString::fromStdString(v.ToText()); }
std::int32_t Long(const vx::db::Value& v) { return v.IsNull() ? 0 : v.ToLong(); }

// Gives consecutive columns from 0 the listed alignments, each combined with vertical centring.
// For example, {Left, Right} sets column 0 to left and column 1 to right.
void Align(ui::ListItem* item, std::initializer_list<Qt::AlignmentFlag> flags) {
  int column = 0;
  for (Qt::AlignmentFlag f : flags) item->setTextAlignment(column++, f | Qt::AlignVCenter);
}

// The integer in the given column of the selected row. It is 0 when no row is selected, and also
// when the text is not a number, because toInt returns 0.
std::int32_t RowKey(ui::ListView* list, int column) {
  ui::ListItem* item = list->SelectedItem();
  return item ? item->SubItem(column).toInt() : 0;
}

}  // namespace book

using namespace book;

// ---- LockableComboBox

void LockableComboBox::mousePressEvent(QMouseEvent* e) {
  // While locked_, mouse presses, keys, the wheel and the popup are swallowed, so the value cannot
  // change, yet the box stays enabled and its text readable.
  if (!locked_) QComboBox::mousePressEvent(e);
}
void LockableComboBox::keyPressEvent(QKeyEvent* e) {
  if (!locked_) QComboBox::keyPressEvent(e);
}
void LockableComboBox::wheelEvent(QWheelEvent* e) {
  if (!locked_) QComboBox::wheelEvent(e);
}
void LockableComboBox::showPopup() {
  if (!locked_) QComboBox::showPopup();
}

// ---- The window

FApplianceType::FApplianceType()
    : QWidget(ui::FindForm(QStringLiteral("FMain")), Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  // The parent is the form named FMain. The window has only a title bar, and it blocks the rest of
  // the application while shown.
  setObjectName(QString::fromUtf8(kFormName));
  setWindowTitle(QString::fromUtf8(kCaption));
  setWindowModality(Qt::ApplicationModal);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  // With SetFixedSize the window takes the layout's size hint, so the fixed size of client_ below
  // sets the window's size.
  outer->setSizeConstraint(QLayout::SetFixedSize);  // a fixed window
  menuBar = Named(new QMenuBar(this), "menuBar");
  MEmpty = Named(menuBar->addMenu(QString()), "MEmpty");
  outer->setMenuBar(menuBar);
  client_ = new QWidget(this);
  // The children of client_ are placed by absolute twips geometry, not by a layout.
  client_->setFixedSize(ui::TwipsToSize(14835, 9585));
  outer->addWidget(client_);

  TV = Named(new ui::KeyedTreeView(client_), "TV");
  // The tree's twips height (9615) is more than the client's (9585), so the rectangle is clipped
  // to the client area; Image1 is clipped the same way.
  TV->setGeometry(ui::TwipsToRect(0, 0, 7400, 9615).intersected(QRect(QPoint(0, 0), client_->size())));
  TV->setHeaderHidden(true);
  // A click loads the node's record into a pane. A mouse-up opens the add/delete menu, but only
  // for the right button.
  connect(TV, &ui::KeyedTreeView::NodeClick, this, &FApplianceType::TV_NodeClick);
  connect(TV, &ui::KeyedTreeView::MouseUp, this,
          [this](Qt::MouseButton b, Qt::KeyboardModifiers, QPoint p) { TV_MouseUp(b, p); });

  Image1 = Named(new QLabel(client_), "Image1");
  Image1->setGeometry(ui::TwipsToRect(7380, 0, 7395, 9615).intersected(QRect(QPoint(0, 0), client_->size())));
  Image1->setScaledContents(true);
  Image1->setPixmap(BackgroundPicture(Image1->size()));
  // The label is disabled so it takes no input; ResetPanes shows it whenever no pane is shown.
  Image1->setEnabled(false);

  // The three panes share one rectangle to the right of the tree. ResetPanes hides all of them and
  // shows Image1 in their place.
  BuildTypePane();
  BuildFunctionPane();
  BuildStatePane();

  // The index sets the meaning: 0 is close or cancel, 1 is OK, 2 is Apply, 3 is Edit. Apply and
  // Edit share the left 9900. ApplyRegime shows Apply only outside view mode and Edit only in view
  // mode, so the two never show together.
  const char* captions[4] = {"Закрыть", "ОК", "Применить", "Редактировать"};
  const int lefts[4] = {12360, 7440, 9900, 9900};
  for (int i = 0; i < 4; ++i) {
    QPushButton* b = Button(QStringLiteral("StandartButton"), QString::fromUtf8(captions[i]), client_);
    ui::SetControlIndex(b, i);
    b->setGeometry(ui::TwipsToRect(lefts[i], 9210, 2450, 375));
    QPalette p = b->palette();
    p.setColor(QPalette::Button, kButtonBack);
    b->setPalette(p);
    // The index is captured by value, so StandartButton_Click gets 0 to 3.
    connect(b, &QPushButton::clicked, this, [this, i] { StandartButton_Click(i); });
    StandartButton[i] = b;
  }
  // Button 0 is made the window's cancel button.
  ui::SetCancelButton(this, StandartButton[0]);

  // TV_MouseUp shows MAdd on group nodes and MDel on record nodes, never both at once.
  MContext = Named(new QMenu(this), "MContext");
  MAdd = Named(MContext->addAction(QStringLiteral("Добавить")), "MAdd");
  MDel = Named(MContext->addAction(QStringLiteral("Удалить")), "MDel");
  connect(MAdd, &QAction::triggered, this, &FApplianceType::MAdd_Click);
  connect(MDel, &QAction::triggered, this, &FApplianceType::MDel_Click);

  // Every key reaches the window first (for the help topic and F1), and the
  // focus rules of the panes see their controls gain the focus.
  qApp->installEventFilter(this);
}

// Removes the filter installed on the whole application, so no events are sent to a destroyed
// window.
FApplianceType::~FApplianceType() { qApp->removeEventFilter(this); }

// Two tabs: the type's name, device limit, timeout and task list, then a read-only list of
// instances. Their values feed TypeRecord in SaveCurrentRecord.
void FApplianceType::BuildTypePane() {
  FrDevice = Named(new QTabWidget(client_), "FrDevice");
  FrDevice->setGeometry(ui::TwipsToRect(7400, 0, 7395, 9165));
  auto* page = new QWidget;
  auto* lay = new QVBoxLayout(page);

  QGroupBox* name = Group(QStringLiteral("Наименование устройства"), page);
  TBDName = Named(new QLineEdit(name), "TBDName");
  name->layout()->addWidget(TBDName);
  lay->addWidget(name);

  // Builds a read-only centred box beside an up-down control and returns the box. The control goes
  // out through the ud reference, and only the valueChanged handlers below write the box.
  auto upDownRow = [&](const char* caption, const char* tbName, ui::UpDown*& ud, const char* udName, int min, int max,
                       const char* note) {
    QGroupBox* g = Group(QString::fromUtf8(caption), page);
    auto* row = new QHBoxLayout;
    QLineEdit* tb = Named(new QLineEdit(g), tbName);
    tb->setReadOnly(true);
    tb->setAlignment(Qt::AlignCenter);
    tb->setFixedWidth(ui::TwipsToPixels(1200));
    ud = Named(new ui::UpDown(g, min, max), udName);
    ud->setFocusPolicy(Qt::StrongFocus);
    ud->setFixedSize(18, 24);
    row->addWidget(tb);
    row->addWidget(ud);
    row->addSpacing(8);
    row->addWidget(Note(QString::fromUtf8(note), g), 1);
    static_cast<QVBoxLayout*>(g->layout())->addLayout(row);
    lay->addWidget(g);
    return tb;
  };
  // The limit ranges from 1 to 30. The timeout ranges from 0 to 300 seconds, where 0 is shown as
  // "Не задан".
  TBLimit = upDownRow("Ограничение на количество устройств", "TBLimit", UDLimit, "UDLimit", 1, 30,
                      "Максимальное количество устройств данного типа, которое можно будет подключить с помощью "
                      "одного прибора Меркан-Л");
  TBTimeout = upDownRow("Временные ограничения на выполнение команд", "TBTimeout", UDTimeout, "UDTimeout", 0, 300,
                        "Максимальное значение таймаута выполнения команд в секундах, по истечении которого команда "
                        "будет считаться невыполненной, а устройство - неисправным");
  // Each change is shown in the box and checked again. This also happens when ResetPanes or a pane
  // load sets the value from code.
  connect(UDLimit, &ui::UpDown::valueChanged, this, [this](int v) {
    TBLimit->setText(QString::number(v));
    CheckRequiredValues();
  });
  connect(UDTimeout, &ui::UpDown::valueChanged, this, [this](int v) {
    TBTimeout->setText(v <= 0 ? QStringLiteral("Не задан") : QString::number(v));
    CheckRequiredValues();
  });
  // The starting texts agree with the values 1 and 0 that ResetPanes gives the two controls.
  TBLimit->setText(QStringLiteral("1"));
  TBTimeout->setText(QStringLiteral("Не задан"));

  QGroupBox* tasks = Group(QStringLiteral("Область применения"), page);
  tasks->layout()->addWidget(
      Note(QStringLiteral("Укажите задачи, для выполнения которых могут быть задействованы устройства данного типа. "
                          "Все множество шлейфов сигнализации прибора может быть разделено на зоны реакции (где каждая "
                          "задача имеет собственные зоны реагирования), по событиям которых будут формироваться "
                          "сценарии реакции прибора"),
           tasks));
  // Outside view mode the rows have check boxes. SaveCurrentRecord reads each row's task id from
  // column 3, its check state, and a flag from whether column 2 reads "Yes".
  LVApplication = Named(new ui::ListView(tasks), "LVApplication");
  tasks->layout()->addWidget(LVApplication);
  auto* taskButtons = new QHBoxLayout;
  bAddParttype = Button(QStringLiteral("bAddParttype"), QStringLiteral("Добавить задачу"), tasks);
  bDelParttype = Button(QStringLiteral("bDelParttype"), QStringLiteral("Удалить задачу"), tasks);
  taskButtons->addStretch();
  taskButtons->addWidget(bAddParttype);
  taskButtons->addWidget(bDelParttype);
  static_cast<QVBoxLayout*>(tasks->layout())->addLayout(taskButtons);
  lay->addWidget(tasks, 1);
  connect(LVApplication, &ui::ListView::ItemCheck, this, [this] { CheckRequiredValues(); });
  FrDevice->addTab(page, QStringLiteral("Устройство"));

  auto* instances = new QWidget;
  auto* il = new QVBoxLayout(instances);
  QGroupBox* examples = Group(QStringLiteral("Экземпляры устройств"), instances);
  examples->layout()->addWidget(
      Note(QStringLiteral("Список экземпляров устройств данного типа в существующей базе данных"), examples));
  LVExample = Named(new ui::ListView(examples), "LVExample");
  examples->layout()->addWidget(LVExample);
  il->addWidget(examples);
  FrDevice->addTab(instances, QStringLiteral("Экземпляры"));
  // Any click on the tab bar disables the task delete button.
  connect(FrDevice, &QTabWidget::tabBarClicked, this, [this] { bDelParttype->setEnabled(false); });
}

// The function's name, its control ticks and its default state. ChManagePCN is hidden, yet
// SaveCurrentRecord still passes its state to ControlValue.
void FApplianceType::BuildFunctionPane() {
  FrFunction = Named(new QTabWidget(client_), "FrFunction");
  FrFunction->setGeometry(ui::TwipsToRect(7400, 0, 7395, 9165));
  auto* page = new QWidget;
  auto* lay = new QVBoxLayout(page);

  QGroupBox* name = Group(QStringLiteral("Наименование функции"), page);
  TBFName = Named(new QLineEdit(name), "TBFName");
  name->layout()->addWidget(TBFName);
  lay->addWidget(name);

  QGroupBox* manage = Group(QStringLiteral("Управление состоянием функции"), page);
  FrManage = Named(new QFrame(manage), "FrManage");
  auto* ml = new QVBoxLayout(FrManage);
  ml->setContentsMargins(0, 0, 0, 0);
  ChAutomatica = Named(new QCheckBox(QStringLiteral("Разрешить вызов функции в сценариях"), FrManage), "ChAutomatica");
  ChManage = Named(new QCheckBox(QStringLiteral("Разрешить управление функцией с БИУ"), FrManage), "ChManage");
  ChManagePCN = Named(new QCheckBox(QStringLiteral("Разрешить управление функцией с ПЦН"), FrManage), "ChManagePCN");
  ml->addWidget(ChAutomatica);
  ml->addWidget(ChManage);
  ml->addWidget(ChManagePCN);
  ChManagePCN->setVisible(false);
  manage->layout()->addWidget(FrManage);
  lay->addWidget(manage);

  QGroupBox* def = Group(QStringLiteral("Состояние по умолчанию"), page);
  // No items are added here, and ResetPanes clears it. The required check needs a current index of
  // 0 or more, and the save stores its currentData as an int.
  CBDefault = Named(new LockableComboBox(def), "CBDefault");
  def->layout()->addWidget(CBDefault);
  def->layout()->addWidget(
      Note(QStringLiteral("Состояние по умолчанию для данной функции. Параметр применим только для тех функций, "
                          "состоянием которых можно управлять включением/выключением соответствующих реле. При "
                          "поступлении команды \"отбой\" устройство будет переводиться в состояние по умолчанию."),
           def));
  lay->addWidget(def);
  lay->addStretch();
  FrFunction->addTab(page, QStringLiteral("Функция"));

  // Every tick and every change of the default re-runs the required-value check.
  for (QCheckBox* c : {ChAutomatica, ChManage, ChManagePCN})
    connect(c, &QCheckBox::toggled, this, [this] { CheckRequiredValues(); });
  connect(CBDefault, &QComboBox::currentIndexChanged, this, [this] { CheckRequiredValues(); });
}

// Two tabs. The state tab holds the name, status, lines, verification method and automatic
// reactions. The control tab holds the command name, the default tick and the list of
// preconditions.
void FApplianceType::BuildStatePane() {
  FrCondition = Named(new QTabWidget(client_), "FrCondition");
  FrCondition->setGeometry(ui::TwipsToRect(7400, 0, 7395, 9165));

  // The list gets stretch factor 1, so it takes the free height, while its add and delete buttons
  // stack at its right.
  auto listWithButtons = [](QGroupBox* g, ui::ListView*& list, const char* listName, QPushButton*& add,
                            const char* addName, QPushButton*& del, const char* delName) {
    // The list with its two buttons beside it, so that the pane keeps its
    // height when the buttons show.
    list = Named(new ui::ListView(g), listName);
    auto* row = new QHBoxLayout;
    row->addWidget(list, 1);
    auto* buttons = new QVBoxLayout;
    add = Button(QString::fromUtf8(addName), QStringLiteral("Добавить"), g);
    del = Button(QString::fromUtf8(delName), QStringLiteral("Удалить"), g);
    buttons->addWidget(add);
    buttons->addWidget(del);
    buttons->addStretch();
    row->addLayout(buttons);
    static_cast<QVBoxLayout*>(g->layout())->addLayout(row, 1);
  };

  auto* page = new QWidget;
  auto* lay = new QVBoxLayout(page);
  lay->setContentsMargins(4, 4, 4, 4);
  lay->setSpacing(2);
  QGroupBox* name = Group(QStringLiteral("Наименование состояния"), page);
  TBCName = Named(new QLineEdit(name), "TBCName");
  name->layout()->addWidget(TBCName);
  lay->addWidget(name);

  QGroupBox* status = Group(QStringLiteral("Характеристика состояния"), page);
  CBStatus = Named(new LockableComboBox(status), "CBStatus");
  // The data values 0 (passive), 1 (active) and 2 (alarm) are what the save stores as the status.
  // Index -1 leaves no choice, so the required check fails until one is picked.
  CBStatus->addItem(QStringLiteral("Пассивное"), 0);
  CBStatus->addItem(QStringLiteral("Активное "), 1);
  CBStatus->addItem(QStringLiteral("Тревожное"), 2);
  CBStatus->setCurrentIndex(-1);
  status->layout()->addWidget(CBStatus);
  status->layout()->addWidget(
      Note(QStringLiteral("Статус состояния, который может варьироваться от пассивного (выключен, в режиме ожидания "
                          "и т.д.) до тревожного (неисправность, тревога и т.д.)."),
           status));
  lay->addWidget(status);

  QGroupBox* lines = Group(QStringLiteral("Состояние линий "), page);
  lines->layout()->addWidget(
      Note(QStringLiteral("События линий контроля и реле блока ЛМТ4, соответствующие переходу функции в данное "
                          "состояние. Если в списке присутствуют реле, то переход функции в данное состояние может "
                          "быть инициировано пользователем специальной командой с ПЦН или БИУ, либо в сценарии. Если "
                          "список пуст, состояние может быть установлено только как реакция на событие в другой "
                          "функции."),
           lines));
  listWithButtons(lines, LVAction, "LVAction", bAddAction, "bAddAction", bDelAction, "bDelAction");
  LVAction->setMinimumHeight(ui::TwipsToPixels(1200));
  lay->addWidget(lines, 1);

  QGroupBox* verification = Group(QStringLiteral("Верификация состояния"), page);
  CBVerification = Named(new LockableComboBox(verification), "CBVerification");
  // The stored value is 0 when every line must be in the given state and 1 when only the last line
  // must be.
  CBVerification->addItem(QStringLiteral("Все линии должны быть в указанном состоянии"), 0);
  CBVerification->addItem(QStringLiteral("Последняя линия в списке должна быть в указанном состоянии"), 1);
  CBVerification->setCurrentIndex(-1);
  verification->layout()->addWidget(CBVerification);
  verification->layout()->addWidget(
      Note(QStringLiteral("Метод, согласно которому будет осуществляться контроль наступления состояния в БИУ (на "
                          "ПЦН всегда по последнему событию)."),
           verification));
  lay->addWidget(verification);

  QGroupBox* after = Group(QStringLiteral("Автоматическая реакция"), page);
  after->layout()->addWidget(Note(
      QStringLiteral("Последовательность команд, которые будут выполнены автоматически в момент наступления данного "
                     "состояния."),
      after));
  listWithButtons(after, LVAfter, "LVAfter", bAddAfter, "bAddAfter", bDelAfter, "bDelAfter");
  // LVAfter has a fixed height, while LVAction has a minimum height and stretch 1, so LVAction
  // takes the height the page has left.
  LVAfter->setFixedHeight(ui::TwipsToPixels(1300));
  lay->addWidget(after);
  FrCondition->addTab(page, QStringLiteral("Состояние"));

  auto* control = new QWidget;
  auto* cl = new QVBoxLayout(control);
  QGroupBox* command = Group(QStringLiteral("Наименование команды"), control);
  TBCommand = Named(new QLineEdit(command), "TBCommand");
  command->layout()->addWidget(TBCommand);
  command->layout()->addWidget(
      Note(QStringLiteral("Наименование команды в пользовательском интерфейсе, с помощью которой можно будет "
                          "перевести устройство в данное состояние. Параметр применим только для тех функций, "
                          "состоянием которых можно управлять включением/выключением соответствующих реле."),
           command));
  cl->addWidget(command);
  QGroupBox* def = Group(QStringLiteral("Состояние по умолчанию"), control);
  FrDefault = Named(new QFrame(def), "FrDefault");
  auto* dl = new QVBoxLayout(FrDefault);
  dl->setContentsMargins(0, 0, 0, 0);
  ChDefault =
      Named(new QCheckBox(QStringLiteral("Данное состояние является состоянием по умолчанию"), FrDefault), "ChDefault");
  dl->addWidget(ChDefault);
  def->layout()->addWidget(FrDefault);
  cl->addWidget(def);
  QGroupBox* before = Group(QStringLiteral("Условия на выполнение"), control);
  before->layout()->addWidget(
      Note(QStringLiteral("Список условий, которые должны соблюдаться в момент вызова команды. Фактическое состояние "
                          "функции и требуемое должны находиться в отношении, заданным оператором сравнения."),
           before));
  listWithButtons(before, LVBefore, "LVBefore", bAddbefore, "bAddbefore", bDelbefore, "bDelbefore");
  cl->addWidget(before, 1);
  FrCondition->addTab(control, QStringLiteral("Управление"));

  // The name boxes of all three panes are wired here, once every pane exists. TBCommand also
  // triggers the check, though the check does not require it.
  for (QLineEdit* e : {TBCName, TBCommand})
    connect(e, &QLineEdit::textChanged, this, [this] { CheckRequiredValues(); });
  connect(TBDName, &QLineEdit::textChanged, this, [this] { CheckRequiredValues(); });
  connect(TBFName, &QLineEdit::textChanged, this, [this] { CheckRequiredValues(); });
  for (QComboBox* c : {static_cast<QComboBox*>(CBStatus), static_cast<QComboBox*>(CBVerification)})
    connect(c, &QComboBox::currentIndexChanged, this, [this] { CheckRequiredValues(); });
  connect(ChDefault, &QCheckBox::toggled, this, [this] { CheckRequiredValues(); });

  // A row click enables that list's delete button only in edit mode, the only mode in which
  // ApplyRegime shows these buttons.
  connect(LVAction, &ui::ListView::ItemClick, this, [this] {
    if (Regime == StateEdit) bDelAction->setEnabled(true);
  });
  connect(LVBefore, &ui::ListView::ItemClick, this, [this] {
    if (Regime == StateEdit) bDelbefore->setEnabled(true);
  });
  connect(LVAfter, &ui::ListView::ItemClick, this, [this] {
    if (Regime == StateEdit) bDelAfter->setEnabled(true);
  });
  connect(LVAction, &ui::ListView::DblClick, this, &FApplianceType::LVAction_DblClick);
  connect(LVBefore, &ui::ListView::DblClick, this, &FApplianceType::LVBefore_DblClick);
  connect(LVAfter, &ui::ListView::DblClick, this, &FApplianceType::LVAfter_DblClick);
  connect(bAddAction, &QPushButton::clicked, this, &FApplianceType::bAddAction_Click);
  connect(bAddbefore, &QPushButton::clicked, this, &FApplianceType::bAddbefore_Click);
  connect(bAddAfter, &QPushButton::clicked, this, &FApplianceType::bAddAfter_Click);
  connect(bDelAction, &QPushButton::clicked, this, &FApplianceType::bDelAction_Click);
  connect(bDelbefore, &QPushButton::clicked, this, &FApplianceType::bDelbefore_Click);
  connect(bDelAfter, &QPushButton::clicked, this, &FApplianceType::bDelAfter_Click);
  // The task list's handlers are wired here, once all the buttons they use exist.
  connect(LVApplication, &ui::ListView::ItemClick, this, &FApplianceType::LVApplication_ItemClick);
  connect(LVApplication, &ui::ListView::DblClick, this, &FApplianceType::LVApplication_DblClick);
  connect(bAddParttype, &QPushButton::clicked, this, &FApplianceType::bAddParttype_Click);
  connect(bDelParttype, &QPushButton::clicked, this, &FApplianceType::bDelParttype_Click);
}

void FApplianceType::FormLoad() {
  // The height is set at load; the window is placed in the middle of the
  // screen.
  adjustSize();
  // Every control is cleared and recordLoaded_ becomes false before the first ApplyRegime, so Edit
  // stays hidden until a record is loaded.
  ResetPanes();
  Regime = StateView;
  ApplyRegime();
  StandartButton[0]->setVisible(true);
  StandartButton[3]->setVisible(false);
  CreateTree();
  // Diff is the value passed to IsTypeEditable and to the three Insert calls.
  Diff = kFactoryBound;
  CBStatus->setToolTip(QStringLiteral(
      "Данный параметр позволяет задать статус состояния, который может варьироваться от пассивного (выключен, в "
      "режиме ожидания и т.д.) до тревожного (неисправность, тревога и т.д.)."));
  // The name boxes admit no more than their columns hold.
  try {
    // A width of 0 or less counts as unknown and gives kNameBoxWidth.
    const auto width = [](const char* table, const char* column) {
      const int w = TextColumnWidth(Db(), table, column);
      return w > 0 ? std::min(w, kNameBoxWidth) : kNameBoxWidth;
    };
    TBDName->setMaxLength(width("ТИП_УСТРОЙСТВА", "НАИМЕНОВАНИЕ"));
    TBFName->setMaxLength(width("ТИП_ФУНКЦИИ", "НАИМЕНОВАНИЕ"));
    TBCName->setMaxLength(width("ТИП_СОСТОЯНИЯ", "НАИМЕНОВАНИЕ"));
    TBCommand->setMaxLength(width("ТИП_СОСТОЯНИЯ", "КОМАНДА"));
  } catch (const std::exception&) {
    // A failed width lookup gives all four boxes the default, including the ones already set.
    for (QLineEdit* e : {TBDName, TBFName, TBCName, TBCommand}) e->setMaxLength(kNameBoxWidth);
  }
  ui::CenterOnScreen(this);
}

// ---- The tree

void FApplianceType::CreateTree() {
  // Builds this structure: a root D1 node; a D2 node per type; under it an F1 group with an F2
  // node per function; under each function a C1 group with a C2 node per state. AddTreeNode reuses
  // nodes by key, so running this again after a save updates texts and adds new nodes without
  // duplicates. It does not remove nodes whose rows are gone.
  try {
    AddTreeNode({}, TypeNodeKey('D', 1, 0), QStringLiteral("Типы устройств"), kBlack);
    vx::db::Recordset types = Db().OpenRecordset("Select * from ТИП_УСТРОЙСТВА ORDER BY КОД_ТИПА_УСТРОЙСТВА");
    for (; !types.Eof(); types.MoveNext()) {
      const std::int32_t typeId = Long(types["КОД_ТИПА_УСТРОЙСТВА"]);
      const QString typeName = Text(types["НАИМЕНОВАНИЕ"]);
      AddTreeNode(TypeNodeKey('D', 1, 0), TypeNodeKey('D', 2, typeId), typeName, kBlack);
      AddTreeNode(TypeNodeKey('D', 2, typeId), TypeNodeKey('F', 1, typeId), FunctionsGroupText(typeName), kBlack);
      vx::db::Recordset functions = Db().OpenRecordset(
          "Select * from ТИП_ФУНКЦИИ where КОД_ТИПА_УСТРОЙСТВА=? ORDER BY КОД_ТИПА_ФУНКЦИИ", {typeId});
      for (; !functions.Eof(); functions.MoveNext()) {
        const std::int32_t functionId = Long(functions["КОД_ТИПА_ФУНКЦИИ"]);
        const QString functionName = Text(functions["НАИМЕНОВАНИЕ"]);
        AddTreeNode(TypeNodeKey('F', 1, typeId), TypeNodeKey('F', 2, functionId), functionName, kBlack);
        AddTreeNode(TypeNodeKey('F', 2, functionId), TypeNodeKey('C', 1, functionId), StatesGroupText(functionName),
                    kBlack);
        vx::db::Recordset states = Db().OpenRecordset(
            "Select * from ТИП_СОСТОЯНИЯ where КОД_ТИПА_ФУНКЦИИ=? ORDER BY КОД_ТИПА_СОСТОЯНИЯ", {functionId});
        // Numbers the states from 1 within each function, in id order; the third state of a
        // function gets n = 3.
        int n = 0;
        for (; !states.Eof(); states.MoveNext()) {
          ++n;
          AddTreeNode(TypeNodeKey('C', 1, functionId), TypeNodeKey('C', 2, Long(states["КОД_ТИПА_СОСТОЯНИЯ"])),
                      StateNodeText(n, Text(states["НАИМЕНОВАНИЕ"])), StateNodeColor(Long(states["СТАТУС"])));
        }
      }
    }
  } catch (const std::exception& e) {
    // The tree keeps whatever nodes were added before the failure.
    ui::MsgBox(QStringLiteral("Error in CreateTree: ") + QString::fromUtf8(e.what()), ui::vbCritical);
  }
}

bool FApplianceType::AddTreeNode(const QString& parentKey, const QString& key, const QString& text,
                                 const QColor& color) {
  // The checks below on key[1] and on "D2" rely on keys that begin with the letter followed by the
  // node kind.
  if (key.isEmpty()) return false;
  ui::TreeNode* node = TV->Find(key);
  if (!node) {
    try {
      // With no parent the node goes first at the top level. Otherwise it becomes a child of
      // parentKey.
      node = parentKey.isEmpty() ? TV->Add({}, ui::KeyedTreeView::Relation::First, key, text)
                                 : TV->Add(parentKey, ui::KeyedTreeView::Relation::Child, key, text);
    } catch (const ui::UiError&) {
      return false;  // the parent is not in the tree: the node is left out
    }
  }
  node->SetText(text);
  node->SetForeColor(color);
  // Group nodes (kind 1) are bold.
  if (key[1] == '1') node->SetBold(true);
  // Every node is expanded except the type records, so types show collapsed while their functions
  // and states are open under them.
  if (!key.startsWith(QStringLiteral("D2"))) node->SetExpanded(true);
  return true;
}

// Removes depth-first, children before their parent. The loop asks for the first child again each
// time because each removal changes it. A null node does nothing.
void FApplianceType::RemoveSubtree(ui::TreeNode* node) {
  if (!node) return;
  while (ui::TreeNode* child = node->Child()) RemoveSubtree(child);
  TV->Remove(node->Key());
}

void FApplianceType::ClearCurrentIds() { IDDevice = IDFunction = IDCondition = 0; }

// Hides buttons 1 to 3 and all panes, empties every control, and clears recordLoaded_. Regime,
// EditKind and the three ids are left as they are.
void FApplianceType::ResetPanes() {
  for (int i = 1; i <= 3; ++i) StandartButton[i]->setVisible(false);
  FrDevice->setVisible(false);
  FrFunction->setVisible(false);
  FrCondition->setVisible(false);
  Image1->setVisible(true);

  TBDName->clear();
  UDLimit->setValue(1);
  UDTimeout->setValue(0);
  LVApplication->ClearItems();
  LVExample->ClearItems();
  bDelParttype->setEnabled(false);

  TBFName->clear();
  ChAutomatica->setChecked(false);
  ChManage->setChecked(false);
  ChManagePCN->setChecked(false);
  CBDefault->clear();
  CBDefault->setCurrentIndex(-1);

  TBCName->clear();
  TBCommand->clear();
  CBStatus->setCurrentIndex(-1);
  CBVerification->setCurrentIndex(-1);
  ChDefault->setChecked(false);
  LVAction->ClearItems();
  LVAfter->ClearItems();
  LVBefore->ClearItems();
  SetDeleteButtons(false, false, false);
  recordLoaded_ = false;
}

void FApplianceType::SetDeleteButtons(bool action, bool after, bool before) {
  bDelAction->setEnabled(action);
  bDelAfter->setEnabled(after);
  bDelbefore->setEnabled(before);
}

void FApplianceType::ApplyRegime() {
  // Any other Regime leaves every control as it is.
  if (Regime != StateView && Regime != StateNew && Regime != StateEdit) return;
  const bool view = Regime == StateView;
  StandartButton[0]->setVisible(true);
  StandartButton[0]->setText(view ? QStringLiteral("Закрыть") : QStringLiteral("Отменить"));
  StandartButton[1]->setVisible(!view);
  StandartButton[2]->setVisible(!view);
  // In each non-view mode Apply starts disabled, and only CheckRequiredValues enables it.
  if (!view) StandartButton[2]->setEnabled(false);
  // Редактировать is offered only on a loaded record: never on a group node.
  StandartButton[3]->setVisible(view && recordLoaded_);
  TV->setEnabled(view);
  for (QLineEdit* e : {TBDName, TBFName, TBCName, TBCommand}) {
    e->setReadOnly(view);
    SetBack(e, view ? kLockedBack : kOpenBack);
  }
  for (LockableComboBox* c : {CBDefault, CBStatus, CBVerification}) {
    c->SetLocked(view);
    SetBack(c, view ? kLockedBack : kOpenBack);
  }
  UDLimit->setEnabled(!view);
  UDTimeout->setEnabled(!view);
  FrManage->setEnabled(!view);
  FrDefault->setEnabled(!view);
  // In StateNew the task rows can be ticked, but the add and delete buttons below stay hidden.
  // Apply saves the record and switches to StateEdit, where they show.
  LVApplication->SetCheckBoxes(!view);
  LVAction->SetCheckBoxes(false);
  const bool edit = Regime == StateEdit;
  for (QPushButton* b :
       {bAddParttype, bDelParttype, bAddAction, bDelAction, bAddAfter, bDelAfter, bAddbefore, bDelbefore})
    b->setVisible(edit);
}

void FApplianceType::CheckRequiredValues() {
  // Any control change, including changes from code, relabels button 0; ApplyRegime sets the label
  // back from Regime.
  StandartButton[0]->setText(QStringLiteral("Отменить"));
  bool ok = true;
  // A type needs its name. A function needs a name and a default state. A state needs a name, a
  // status and a verification method. Any other EditKind leaves both buttons enabled.
  if (EditKind == QLatin1String("D"))
    ok = !TBDName->text().isEmpty();
  else if (EditKind == QLatin1String("F"))
    ok = !TBFName->text().isEmpty() && CBDefault->currentIndex() >= 0;
  else if (EditKind == QLatin1String("C"))
    ok = !TBCName->text().isEmpty() && CBStatus->currentIndex() >= 0 && CBVerification->currentIndex() >= 0;
  // OK and Apply are enabled together. Because of this, in StandartButton_Click a disabled Apply
  // means OK closes without saving.
  StandartButton[1]->setEnabled(ok);
  StandartButton[2]->setEnabled(ok);
}

bool FApplianceType::CurrentTypeEditable() {
  try {
    // A failed query counts as not editable, so Edit and the menu items stay disabled.
    return IsTypeEditable(Db(), IDDevice, Diff);
  } catch (const std::exception&) {
    return false;
  }
}

void FApplianceType::TV_NodeClick(ui::TreeNode* node) {
  ui::TreeNode* selected = TV->SelectedNode();
  // Only the selected node is loaded. A signal for another node, compared by text, is ignored.
  if (!selected || !node || node->Text() != selected->Text()) return;
  // Repainting is held off while the panes are cleared and filled again.
  ui::RedrawLock lock(this);
  ClearCurrentIds();
  ResetPanes();
  ParsedTypeNodeKey k;
  // If the key does not parse, the pane stays cleared and ApplyRegime does not run.
  if (!ParseTypeNodeKey(selected->Key(), k)) return;
  try {
    // Group nodes load no pane and hide Edit. An F group sets IDDevice from its type, a C group
    // sets IDDevice and IDFunction from its function, and the root leaves all three ids at 0.
    if (k.nodeKind == 1) {
      if (k.letter == 'F') {
        vx::db::Recordset rs = Db().OpenRecordset("Select * from ТИП_УСТРОЙСТВА where КОД_ТИПА_УСТРОЙСТВА=?", {k.id});
        // If the row is gone, the cleared panes are shown with the controls set for the current
        // mode.
        if (rs.Eof()) return ApplyRegime();
        IDDevice = Long(rs["КОД_ТИПА_УСТРОЙСТВА"]);
      } else if (k.letter == 'C') {
        vx::db::Recordset rs = Db().OpenRecordset("Select * from ТИП_ФУНКЦИИ where КОД_ТИПА_ФУНКЦИИ=?", {k.id});
        if (rs.Eof()) return ApplyRegime();
        IDDevice = Long(rs["КОД_ТИПА_УСТРОЙСТВА"]);
        IDFunction = Long(rs["КОД_ТИПА_ФУНКЦИИ"]);
      }
      ApplyRegime();
      StandartButton[3]->setVisible(false);
    } else {
      if (k.letter == 'D') {
        vx::db::Recordset rs = Db().OpenRecordset("Select * from ТИП_УСТРОЙСТВА where КОД_ТИПА_УСТРОЙСТВА=?", {k.id});
        if (rs.Eof()) return ApplyRegime();
        IDDevice = Long(rs["КОД_ТИПА_УСТРОЙСТВА"]);
        LoadTypePane();
      } else if (k.letter == 'F') {
        vx::db::Recordset rs = Db().OpenRecordset("Select * from ТИП_ФУНКЦИИ where КОД_ТИПА_ФУНКЦИИ=?", {k.id});
        if (rs.Eof()) return ApplyRegime();
        IDDevice = Long(rs["КОД_ТИПА_УСТРОЙСТВА"]);
        IDFunction = Long(rs["КОД_ТИПА_ФУНКЦИИ"]);
        LoadFunctionPane();
      } else {
        vx::db::Recordset rs = Db().OpenRecordset("Select * from ТИП_СОСТОЯНИЯ where КОД_ТИПА_СОСТОЯНИЯ=?", {k.id});
        if (rs.Eof()) return ApplyRegime();
        IDDevice = Long(rs["КОД_ТИПА_УСТРОЙСТВА"]);
        IDFunction = Long(rs["КОД_ТИПА_ФУНКЦИИ"]);
        IDCondition = Long(rs["КОД_ТИПА_СОСТОЯНИЯ"]);
        LoadStatePane();
        LoadConditionList();
        LoadReactionList();
      }
      // A loaded record lets ApplyRegime offer Edit in view mode.
      recordLoaded_ = true;
      ApplyRegime();
    }
  } catch (const std::exception& e) {
    ReportFailure(e);
    ApplyRegime();
    return;
  }
  StandartButton[3]->setEnabled(false);
  // Edit becomes usable only when the type of the loaded node can be edited. On the root IDDevice
  // is 0.
  if (CurrentTypeEditable()) StandartButton[3]->setEnabled(true);
}

void FApplianceType::TV_MouseUp(Qt::MouseButton button, const QPoint& viewportPoint) {
  if (button != Qt::RightButton) return;
  // The menu acts on the selected node, not on the node under the pointer.
  ui::TreeNode* selected = TV->SelectedNode();
  if (!selected) return;
  ParsedTypeNodeKey k;
  if (!ParseTypeNodeKey(selected->Key(), k)) return;
  if (k.nodeKind == 1) {
    MAdd->setVisible(true);
    // Adding under the root is always allowed. Adding a function or a state needs an editable
    // type, and IDDevice was set by the click that selected this group.
    MAdd->setEnabled(k.letter == 'D' || CurrentTypeEditable());
    MDel->setVisible(false);
  } else {
    MAdd->setVisible(false);
    MDel->setVisible(true);
    MDel->setEnabled(CurrentTypeEditable());
  }
  // The point arrives in viewport coordinates, so it is mapped through the viewport.
  MContext->popup(TV->viewport()->mapToGlobal(viewportPoint));
}

void FApplianceType::MAdd_Click() {
  ResetPanes();
  ui::TreeNode* selected = TV->SelectedNode();
  ParsedTypeNodeKey k;
  // Adding is only offered on group nodes.
  if (!selected || !ParseTypeNodeKey(selected->Key(), k) || k.nodeKind != 1) return;
  // ResetPanes leaves the ids alone, so the IDDevice and IDFunction set by the group's click
  // become the parents of the new function or state when it is saved.
  EditKind = QString(QChar(k.letter));
  try {
    if (k.letter == 'D')
      LoadTypePane();
    else if (k.letter == 'F')
      LoadFunctionPane();
    else
      LoadStatePane();
  } catch (const std::exception& e) {
    ReportFailure(e);
  }
  // The window enters new mode even when loading the pane failed.
  Regime = StateNew;
  ApplyRegime();
}

void FApplianceType::MDel_Click() {
  ResetPanes();
  ui::TreeNode* selected = TV->SelectedNode();
  ParsedTypeNodeKey k;
  // Deletion needs a record node; otherwise the controls are set again for the current mode.
  if (!selected || !ParseTypeNodeKey(selected->Key(), k) || k.nodeKind != 2) {
    ApplyRegime();
    return;
  }
  EditKind = QString(QChar(k.letter));
  struct Question {
    const char* title;
    const char* text;
  };
  const Question q = k.letter == 'D'   ? Question{"Удаление устройства", "Вы действительно хотите удалить устройство?"}
                     : k.letter == 'F' ? Question{"Удаление функции", "Вы действительно хотите удалить функцию?"}
                                       : Question{"Удаление состояния", "Вы действительно хотите удалить состояние?"};
  if (ui::MsgBox(QString::fromUtf8(q.text), ui::vbQuestion | ui::vbOKCancel, QString::fromUtf8(q.title)) == ui::vbOK) {
    // The rows go first, all or nothing; the nodes leave the tree only
    // once the rows are gone.
    try {
      if (k.letter == 'D')
        DeleteTypeCascade(Db(), k.id);
      else if (k.letter == 'F')
        DeleteFunctionCascade(Db(), k.id);
      else
        DeleteStateCascade(Db(), k.id);
      // Not reached when the delete throws, so a failed delete leaves the tree as it was.
      RemoveSubtree(selected);
    } catch (const std::exception& e) {
      ReportFailure(e);
    }
    Regime = StateView;
    ApplyRegime();
  }
  // Whatever node is selected now, after the deletion or after Cancel, is loaded again into the
  // cleared panes.
  if (ui::TreeNode* now = TV->SelectedNode()) TV_NodeClick(now);
}

void FApplianceType::StandartButton_Click(int index) {
  const bool view = Regime == StateView;
  switch (index) {
    case 0:
      // In view mode button 0 closes the window. In other modes it leaves the edit without saving
      // and returns to view.
      if (view) {
        ui::UnloadForm(this);
        return;
      }
      Regime = StateView;
      break;
    case 1:
      if (view) return;
      // OK saves only when Apply is enabled. A failed save keeps the current mode, so the values
      // can be corrected.
      if (StandartButton[2]->isEnabled() && !SaveCurrentRecord()) return;
      Regime = StateView;
      break;
    case 2:
      if (view) return;
      // Apply saves and then moves to edit mode. After a new record this means the record's lists
      // can now be filled.
      if (!SaveCurrentRecord()) return;
      Regime = StateEdit;
      break;
    case 3: {
      // Edit is only possible from view mode on a loaded record. EditKind is the first character
      // of the selected key.
      if (!view || !recordLoaded_) return;
      ui::TreeNode* selected = TV->SelectedNode();
      if (!selected) return;
      EditKind = selected->Key().left(1);
      Regime = StateEdit;
      break;
    }
    default: return;
  }
  ApplyRegime();
  // The task list follows the mode: its rows depend on it.
  if (EditKind == QLatin1String("D")) {
    try {
      // Runs only for a device type, after ApplyRegime has set the new mode.
      LoadTaskList();
    } catch (const std::exception& e) {
      ReportFailure(e);
    }
  }
}

bool FApplianceType::SaveCurrentRecord() {
  // The save is one transaction (a type with its ties, a state with its
  // default tick): on a failure nothing is stored and the window keeps its
  // ids, so a second try does not add the record twice.
  const std::int32_t ids[3] = {IDDevice, IDFunction, IDCondition};
  vx::db::Database& db = Db();
  // Kept in an optional so that a failure to begin is reported on its own and returns before any
  // id is touched.
  std::optional<vx::db::Transaction> transaction;
  try {
    transaction.emplace(db);
  } catch (const std::exception& e) {
    ReportFailure(e);
    return false;
  }
  try {
    QString key;
    if (EditKind == QLatin1String("D")) {
      const TypeRecord r{TBDName->text(), UDTimeout->value(), UDLimit->value()};
      if (Regime == StateNew)
        IDDevice = InsertType(db, r, Diff);
      else
        UpdateType(db, IDDevice, r);
      key = TypeNodeKey('D', 2, IDDevice);
      std::vector<TaskTie> ties;
      // Each task row becomes a tie: its task id from column 3, its tick, and a flag from whether
      // column 2 reads "Yes".
      for (ui::ListItem* item : LVApplication->Items())
        ties.push_back({item->SubItem(3).toInt(), item->Checked(), item->SubItem(2) == QLatin1String("Yes")});
      SaveTaskTies(db, IDDevice, ties);
    } else if (EditKind == QLatin1String("F")) {
      // A new function's parent is IDDevice as set by the last tree click.
      const FunctionRecord r{IDDevice, TBFName->text(), CBDefault->currentData().toInt(),
                             ChAutomatica->isChecked() ? 1 : 0,
                             ControlValue(ChManage->isChecked(), ChManagePCN->isChecked())};
      if (Regime == StateNew)
        IDFunction = InsertFunction(db, r, Diff);
      else
        UpdateFunction(db, IDFunction, r);
      key = TypeNodeKey('F', 2, IDFunction);
    } else if (EditKind == QLatin1String("C")) {
      const StateRecord r{IDDevice,
                          IDFunction,
                          TBCName->text(),
                          TBCommand->text(),
                          CBStatus->currentData().toInt(),
                          CBVerification->currentData().toInt()};
      if (Regime == StateNew)
        IDCondition = InsertState(db, r, ChDefault->isChecked(), Diff);
      else
        UpdateState(db, IDCondition, r, ChDefault->isChecked());
      key = TypeNodeKey('C', 2, IDCondition);
    }
    // The tree is rebuilt only after the commit, so it shows only what was stored.
    transaction->Commit();
    // An EditKind other than D, F or C commits an empty transaction and returns false, so the
    // caller keeps its mode.
    if (key.isEmpty()) return false;
    CreateTree();
    // Selects the saved node and makes it visible, and Edit follows whether its type can be
    // edited.
    if (ui::TreeNode* node = TV->Find(key)) {
      TV->SetSelectedNode(node);
      node->EnsureVisible();
      recordLoaded_ = true;
      StandartButton[3]->setEnabled(CurrentTypeEditable());
    }
    return true;
  } catch (const std::exception& e) {
    // Drops the transaction without a commit, and puts back the ids that an Insert may already
    // have changed.
    transaction.reset();
    IDDevice = ids[0];
    IDFunction = ids[1];
    IDCondition = ids[2];
    ReportFailure(e);
    return false;
  }
}

// Every failure in this window is shown through the shared system-error dialog.
void FApplianceType::ReportFailure(const std::exception& e) { ui::ShowSystemError(e); }

bool FApplianceType::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* w = qobject_cast<QWidget*>(watched);
    // The filter sees the events of the whole application, so it first checks that the key is
    // meant for this window or one of its children. Other keys pass on untouched.
    if (w && (w == this || isAncestorOf(w))) {
      core::Shared().HelpTopic = "outline_30.htm";
      if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        ui::ShowHelp(this, QStringLiteral("Help/Help.chm"), QStringLiteral("outline_30.htm"));
        // F1 is consumed, so no control also handles it.
        return true;
      }
    }
    return false;
  }
  if (watched == TV && event->type() == QEvent::KeyRelease) {
    // Moving through the tree with the keyboard loads the node as a click does.
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_Home:
      case Qt::Key_End:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
        // Only navigation keys reload. The release is used, so the selection has already moved.
        if (ui::TreeNode* node = TV->SelectedNode()) TV_NodeClick(node);
        break;
      default: break;
    }
    return false;
  }
  if (event->type() == QEvent::FocusIn) {
    // Only the delete button of the list being worked on stays enabled.
    if (watched == TBDName || watched == UDLimit || watched == UDTimeout) bDelParttype->setEnabled(false);
    if (watched == TBCName || watched == CBStatus || watched == TBCommand || watched == ChDefault ||
        watched == CBVerification)
      SetDeleteButtons(false, false, false);
    // Focus on one of the three lists keeps that list's delete button as it was and disables the
    // other two.
    if (watched == LVAction) SetDeleteButtons(bDelAction->isEnabled(), false, false);
    if (watched == LVAfter) SetDeleteButtons(false, bDelAfter->isEnabled(), false);
    if (watched == LVBefore) SetDeleteButtons(false, false, bDelbefore->isEnabled());
  }
  return QWidget::eventFilter(watched, event);
}

void OpenApplianceTypeBook() {
  // Other child forms are closed before the modal window opens.
  library::CloseChildForms();
  if (auto* book = ui::LoadForm<FApplianceType>()) ui::ShowModal(book);
}

void RegisterApplianceTypeCommands(core::CommandRegistry& commands) {
  // The device-list command opens this window.
  commands.Register(model::command::DeviceList, &OpenApplianceTypeBook);
}

}  // namespace vx::devices
