/*
 * Runs the report window of the administrator journal. Period options, the event and object combo
 * boxes and a choice tree add conditions into criteria_: group 1 is the period, group 2 events and
 * group 3 objects. The conditions are listed, and leaving the filter tab runs the query built from
 * them into the results tab. FormLoad must run first: it picks report_, reads the Report and
 * ReportCriterion rows and fills the combos. A combo choice with class choice opens the choice
 * tree; bApply or a double click then calls AddItemCondition again, which reads the picked record
 * from the shared state. currentType_, currentCondition_ and currentValue_ (1-based) name the slot
 * that ReadCriterionRow and Current write.
 */
#include "journals/fjournal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "core/progress_window.h"
#include "core/shared_state.h"
#include "journals/choice_tree.h"
#include "journals/report_request.h"
#include "library/display_names.h"
#include "library/list_export.h"
#include "library/list_print.h"
#include "library/selection_context.h"
#include "platform/db/error.h"
#include "platform/db/ole_date.h"
#include "platform/ui/cursor.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/fixed_frame.h"
#include "platform/ui/help.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/redraw.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/twips.h"
#include "platform/ui/window_fit.h"
#include "tree/tree_engine.h"

namespace vx::journals {

namespace {

// The caption that the period condition gets whenever a period option sets it.
constexpr char kPeriodCaption[] = "Интервал";

// Every query of this window goes to the shared local database.
db::Database& Lb() { return core::Shared().LocalBase; }

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Combo data and picked records are compared as decimal text with the stored values of existing
// conditions.
std::string Num(std::int32_t n) { return std::to_string(n); }

template <class T>
T* Make(QWidget* parent, const char* name, double l, double t, double w, double h) {
  T* widget = new T(parent);
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(ui::TwipsToRect(l, t, w, h));
  return widget;
}

QGroupBox* Frame(QWidget* parent, const char* name, const char* caption, double l, double t, double w, double h) {
  QGroupBox* f = Make<QGroupBox>(parent, name, l, t, w, h);
  f->setTitle(QString::fromUtf8(caption));
  return f;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption, double l, double t, double w, double h) {
  QPushButton* b = Make<QPushButton>(parent, name, l, t, w, h);
  b->setText(QString::fromUtf8(caption));
  return b;
}

void ShowError(const std::exception& e) {
  // A database error shows its number and description; any other exception shows its what() text.
  const auto* dbe = dynamic_cast<const db::DbError*>(&e);
  ui::MsgBox(dbe ? QStringLiteral("Ошибка %1: %2").arg(dbe->Number()).arg(Q(dbe->Description())) : Q(e.what()),
             ui::vbCritical);
}

QString DayText(const QDateTimeEdit* picker, const char* time) {
  // Only the picker's date is used, followed by the fixed time text, so its time part never
  // reaches a condition.
  return picker->date().toString(QStringLiteral("dd.MM.yyyy")) + QString::fromLatin1(time);
}

QWidget* MainWindow() { return ui::FindForm(QStringLiteral("FMain")); }

// Back to the front after the progress window: closing it activates
// another child window (the background) of the main window.
void BringToFront(QWidget* window) {
  QWidget* frame = ui::WindowFrame(window);
  if (auto* sub = qobject_cast<QMdiSubWindow*>(frame); sub && sub->mdiArea()) sub->mdiArea()->setActiveSubWindow(sub);
  frame->raise();
}

// The criteria column is wider than designed (5505 twips) so that the
// captions of the period options and the pickers' day-and-time texts fit
// in the fonts of this platform.
constexpr double kLeftWidth = 6900;
// The conditions frame starts at 180 + 6900 + 165 = 7245 twips.
constexpr double kConditionLeft = 180 + kLeftWidth + 165;
// The least the window is made (its frames stretch with it): the criteria
// column down to its "Дополнительно" frame, with the tab bar, the margins
// and the buttons under the tabs (1740 twips); beside it the conditions
// frame wide enough for its delete button.
constexpr double kLeastFrameHeight = 4860 + 960 + 60;
// 7245 + 180 + 2940 + 180 + 400 = 10945 twips wide; the height is 5880 + 1740 = 7620 twips.
constexpr double kLeastWidth = kConditionLeft + 180 + 2940 + 180 + 400;
constexpr double kLeastHeight = kLeastFrameHeight + 1740;

}  // namespace

FJournal::FJournal() {
  setObjectName(QString::fromLatin1(kFormName));
  setWindowTitle(QStringLiteral("Журнал администратора"));
  resize(ui::TwipsToSize(kWidth, kHeight));
  // Laid over the main window's area, never smaller than its controls need:
  // the area scrolls over the rest.
  setMinimumSize(ui::TwipsToSize(kLeastWidth, kLeastHeight));

  // The designed geometry is replaced by PlaceControls once the window has its size.
  SSTab1 = Make<QTabWidget>(this, "SSTab1", 45, 45, 15045, 9375);
  auto* filterTab = new QWidget;
  auto* resultTab = new QWidget;
  SSTab1->addTab(filterTab, QStringLiteral("Фильтр"));
  SSTab1->addTab(resultTab, QStringLiteral("Результаты"));

  // The top is 540 − 360 = 180 twips, the same as the frame top that PlaceControls uses.
  // FrameSelect and FrameTree share this place and are shown in turn.
  FrameSelect = Make<QWidget>(filterTab, "FrameSelect", 180, 540 - 360, kLeftWidth, 8610);
  FPeriod = Frame(FrameSelect, "FPeriod", "Период", 0, 0, kLeftWidth, 1635);
  OptAll = Make<QRadioButton>(FPeriod, "OptAll", 270, 360, 1300, 285);
  OptAll->setText(QStringLiteral("Все"));
  OptDate = Make<QRadioButton>(FPeriod, "OptDate", 270, 765, 1300, 285);
  OptDate->setText(QStringLiteral("За дату"));
  DTP1 = Make<QDateTimeEdit>(FPeriod, "DTP1", 1600, 675, 2300, 330);
  Label2 = Make<QLabel>(FPeriod, "Label2", 4150, 765, 2300, 285);
  Label2->setText(QStringLiteral("От 00:00 до 23:59"));
  OptPeriod = Make<QRadioButton>(FPeriod, "OptPeriod", 270, 1170, 1300, 285);
  OptPeriod->setText(QStringLiteral("За период"));
  DTP2 = Make<QDateTimeEdit>(FPeriod, "DTP2", 1600, 1035 + 135, 2300, 330);
  Label1 = Make<QLabel>(FPeriod, "Label1", 3980, 1125 + 90, 120, 285);
  Label1->setText(QStringLiteral("-"));
  DTP3 = Make<QDateTimeEdit>(FPeriod, "DTP3", 4150, 1035 + 135, 2300, 330);
  for (QDateTimeEdit* d : {DTP1, DTP2, DTP3}) d->setCalendarPopup(true);
  DTP1->setDisplayFormat(QStringLiteral("dd-MM-yyyy     HH:mm"));

  FEvent = Frame(FrameSelect, "FEvent", "Событие", 0, 1710, kLeftWidth, 960);
  CBEvent = Make<QComboBox>(FEvent, "CBEvent", 180, 360, 3930, 315);
  FObject = Frame(FrameSelect, "FObject", "Объект", 0, 2745, kLeftWidth, 960);
  CBObject = Make<QComboBox>(FObject, "CBObject", 180, 360, 3930, 315);
  FrameExtention = Frame(FrameSelect, "FrameExtention", "Дополнительно", 0, 4860, kLeftWidth, 960);
  // FormLoad shows this frame only when the report being run has this index.
  ui::SetControlIndex(FrameExtention, kAdminJournalReport);
  FrameExtention->hide();
  Children = Make<QCheckBox>(FrameExtention, "Children", 225, 360, 4965, 285);
  Children->setText(QStringLiteral("Выводить события дочерних компонентов"));
  // Only ApplyChildrenRule enables it, and only while exactly one object condition is active.
  Children->setEnabled(false);

  FrameTree = Frame(filterTab, "FrameTree", "", 180, 540 - 360, kLeftWidth, 8610);
  FrameTree->hide();
  TV = Make<ui::KeyedTreeView>(FrameTree, "TV", 225, 315, kLeftWidth - 450, 7575);
  bCancel = Button(FrameTree, "bCancel", "Закрыть", 225, 8010, 2535, 420);
  bApply = Button(FrameTree, "bApply", "Выбрать", kLeftWidth - 225 - 2535, 8010, 2535, 420);
  // The tree of choices is left by its own close button.
  ui::SetCancelButton(FrameTree, bCancel);

  FrameCondition = Frame(filterTab, "FrameCondition", "Условия отбора", kConditionLeft, 540 - 360, 8970, 8610);
  LVCondition = Make<ui::ListView>(FrameCondition, "LVCondition", 180, 315, 8595, 7590);
  bDeleteCondition = Button(FrameCondition, "bDeleteCondition", "Удалить условие", 180, 8010, 2940, 420);
  bDeleteCondition->setEnabled(false);

  LVw = Make<ui::ListView>(resultTab, "LVw", 200, 500 - 360, 14000, 8000);

  bSave = Button(this, "bSave", "Сохранить в файл", 9090, 9630, 1995, 375);
  bPrint = Button(this, "bPrint", "Печать", 11115, 9630, 1995, 375);
  bPrint->hide();
  bClose = Button(this, "bClose", "Закрыть", 13140, 9630, 1995, 375);
  ui::SetCancelButton(this, bClose);

  connect(OptAll, &QRadioButton::clicked, this, [this] { OptAll_Click(); });
  connect(OptDate, &QRadioButton::clicked, this, [this] { OptDate_Click(); });
  connect(OptPeriod, &QRadioButton::clicked, this, [this] { OptPeriod_Click(); });
  connect(DTP1, &QDateTimeEdit::dateTimeChanged, this, [this] { DTP1_Change(); });
  connect(DTP2, &QDateTimeEdit::dateTimeChanged, this, [this] { DTP2_Change(); });
  connect(DTP3, &QDateTimeEdit::dateTimeChanged, this, [this] { DTP3_Change(); });
  connect(CBEvent, &QComboBox::activated, this, [this] { CBEvent_Click(); });
  connect(CBObject, &QComboBox::activated, this, [this] { CBObject_Click(); });
  connect(LVCondition, &ui::ListView::ItemClick, this, [this] { LVCondition_Click(); });
  connect(bDeleteCondition, &QPushButton::clicked, this, [this] { bDeleteCondition_Click(); });
  // currentTab_ keeps the tab that was shown, so SSTab1_Click learns which tab was left. Setting
  // the same tab again does nothing.
  connect(SSTab1, &QTabWidget::currentChanged, this, [this](int tab) {
    const int left = currentTab_;
    currentTab_ = tab;
    if (left != tab) SSTab1_Click(left);
  });
  connect(TV, &ui::KeyedTreeView::NodeClick, this, [this] { TV_Click(); });
  connect(TV, &ui::KeyedTreeView::MouseUp, this, [this] { TV_MouseUp(); });
  connect(TV, &ui::KeyedTreeView::DblClick, this, [this] { TV_DblClick(); });
  connect(bApply, &QPushButton::clicked, this, [this] { bApply_Click(); });
  connect(bCancel, &QPushButton::clicked, this, [this] { bCancel_Click(); });
  connect(bSave, &QPushButton::clicked, this, [this] { bSave_Click(); });
  connect(bPrint, &QPushButton::clicked, this, [this] { bPrint_Click(); });
  connect(bClose, &QPushButton::clicked, this, [this] { bClose_Click(); });
}

// ------------------------------------------------------------ load, unload

void FJournal::PlaceControls() {
  // Everything is placed from the window's current size. The tab widget takes all but 800 twips.
  // The three buttons stand right-aligned 600 twips above the bottom: with s = 15000 they start at
  // 8955, 10950 and 12945.
  const double s = ui::PixelsToTwips(width()), h = ui::PixelsToTwips(height());
  SSTab1->setGeometry(ui::TwipsToRect(0, 0, s, h - 800));
  const double tabH = ui::PixelsToTwips(SSTab1->height()), tabW = ui::PixelsToTwips(SSTab1->width());
  const double bw = 1995;
  bSave->setGeometry(ui::TwipsToRect(s - 3 * bw - 60, h - 600, bw, 375));
  bPrint->setGeometry(ui::TwipsToRect(s - 2 * bw - 60, h - 600, bw, 375));
  bClose->setGeometry(ui::TwipsToRect(s - bw - 60, h - 600, bw, 375));
  const double frameTop = 180;  // under the tab bar
  // The frames lose 940 twips of the tab height to the tab bar and the margins.
  const double frameH = tabH - 540 - 400;
  FrameCondition->setGeometry(ui::TwipsToRect(kConditionLeft, frameTop, tabW - kConditionLeft - 400, frameH));
  const double fcw = ui::PixelsToTwips(FrameCondition->width());
  // The width works out to fcw − 360 twips.
  LVCondition->setGeometry(ui::TwipsToRect(180, 315, fcw - 180 - 400 + 220, frameH - 315 - 800));
  bDeleteCondition->setGeometry(ui::TwipsToRect(180, frameH - 600, 2940, 420));
  FrameSelect->setGeometry(ui::TwipsToRect(180, frameTop, kLeftWidth, frameH));
  FrameTree->setGeometry(ui::TwipsToRect(180, frameTop, kLeftWidth, frameH));
  TV->setGeometry(ui::TwipsToRect(225, 315, kLeftWidth - 450, frameH - 315 - 800));
  bCancel->setGeometry(ui::TwipsToRect(225, frameH - 600, 2535, 420));
  bApply->setGeometry(ui::TwipsToRect(kLeftWidth - 225 - 2535, frameH - 600, 2535, 420));
  LVw->setGeometry(ui::TwipsToRect(200, 500 - 360, s - 400, tabH - 700));
}

void FJournal::FormLoad() {
  core::SharedState& st = core::Shared();
  // A request from the caller chooses the report; 0 falls back on the administrator journal.
  report_ = ReportRequest()[0] != 0 ? ReportRequest()[0] : kAdminJournalReport;
  // The selection is kept here and given back in FormUnload, since the choice tree can change it.
  library::CopySelectionState(st.CurrentSelection, savedSelection_, false);

  ui::MakeMdiChild(this, Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  // No control box: the window can be neither moved nor closed by its frame.
  ui::MakeFixedFrame(this);
  // The window covers the whole viewport of the MDI area.
  if (QMdiArea* mdi = ui::MdiArea()) ui::MoveWindow(this, QRect(QPoint(0, 0), mdi->viewport()->size()));
  ui::WindowFrame(this)->show();

  SSTab1->setCurrentIndex(0);
  currentTab_ = 0;
  // Passing tab 1 as the one left makes SSTab1_Click hide the results list and the save and print
  // buttons without running a report.
  SSTab1_Click(1);
  PlaceControls();
  FrameSelect->show();
  FrameTree->hide();

  DTP2->setDisplayFormat(QStringLiteral("dd.MM.yyyy   HH:mm"));
  DTP3->setDisplayFormat(QStringLiteral("dd.MM.yyyy   HH:mm"));
  // FormLoading keeps the DTP change handlers from writing period values while the pickers get
  // their first times.
  st.FormLoading = true;
  const QDateTime now = QDateTime::currentDateTime();
  DTP1->setDateTime(now);
  DTP3->setDateTime(now);
  bool haveRows = false;
  try {
    // The earliest journal time becomes the default start of a period. Without a row, or with a
    // time that cannot be parsed, the date options stay disabled.
    db::Recordset first = Lb().OpenRecordset("SELECT TOP 1 E FROM Journal ORDER BY E");
    if (!first.Eof() && !first[0].IsNull()) {
      const std::optional<double> ole = db::ParseDateText(first[0].ToText());
      if (ole) {
        const db::DateParts p = db::FromOleDate(*ole);
        DTP2->setDateTime(QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second)));
        haveRows = true;
      }
    }
  } catch (const std::exception& e) {
    // FormLoading is cleared before the message box, which runs its own event loop.
    st.FormLoading = false;
    ShowError(e);
  }
  st.FormLoading = false;
  OptDate->setEnabled(haveRows);
  OptPeriod->setEnabled(haveRows);

  LoadReportDefinition();
  if (FrameExtention && ui::ControlIndex(FrameExtention) == report_) FrameExtention->show();
}

void FJournal::FormUnload() {
  core::SharedState& st = core::Shared();
  try {
    library::CopySelectionState(savedSelection_, st.CurrentSelection, true);
  } catch (const std::exception&) {
    // the selection stays as it is
  }
  tree::State().TreeQueries[1] = tree::kTree1Name;
  tree::State().CurrentTree = tree::FindTreeControl(1);
  TreeLoad = 0;
}

void FJournal::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    core::Shared().HelpTopic = "outline_65.htm";
    ui::ShowHelp(this, QStringLiteral("Help/Help.chm"), QStringLiteral("outline_65.htm"));
    return;
  }
  QWidget::keyPressEvent(event);
}

// ------------------------------------------------------------- definition

void FJournal::FillCombo(QComboBox* combo, const std::string& query) {
  // "ВСЕ" carries data 0, which AddItemCondition takes as clearing the whole group. Column 0 of
  // the query gives the data and column 1 the text; a null column 0 also gives 0.
  combo->clear();
  combo->addItem(QStringLiteral("ВСЕ"), 0);
  db::Recordset rs = Lb().OpenRecordset(query);
  for (; !rs.Eof(); rs.MoveNext()) combo->addItem(Q(rs[1].ToText()), rs[0].IsNull() ? 0 : rs[0].ToLong());
}

void FJournal::LoadReportDefinition() {
  // All groups are emptied before the definition is read again.
  criteria_ = JournalCriteria{};
  try {
    db::Recordset report = Lb().OpenRecordset("SELECT * FROM Report WHERE ReportID=?", {db::Value(report_)});
    if (report.Eof()) {
      ui::MsgBox(QStringLiteral("Отчет %1 не описан в базе данных.").arg(report_), ui::vbExclamation);
      RefreshConditionList();
      return;
    }
    setWindowTitle(Q(report["Name"].ToText()));
    reportTableName_ = report["TableName"].ToText();
    db::Recordset rows = Lb().OpenRecordset("SELECT * FROM ReportCriterion WHERE ReportID=?", {db::Value(report_)});
    for (; !rows.Eof(); rows.MoveNext()) {
      const int type = rows["CriterionType"].IsNull() ? 0 : rows["CriterionType"].ToLong();
      const bool visible = !rows["Visible"].IsNull() && rows["Visible"].ToBool();
      const QString name = Q(rows["Name"].ToText());
      // The period group gets one condition with two values. OptAll_Click then sets its count back
      // to 0, so no period is listed or queried until a date option is chosen.
      if (type == 1) {
        CriterionGroup& g = criteria_[1];
        g.ConditionCount = 1;
        g.ActiveCount = 1;
        g.Conditions.assign(1, CriterionCondition{});
        g.Conditions[0].Values.assign(2, ConditionValue{});
        OptAll->setChecked(true);
        OptAll_Click();
      } else if (type == 2 || type == 3) {
        QComboBox* combo = type == 2 ? CBEvent : CBObject;
        QGroupBox* frame = type == 2 ? FEvent : FObject;
        combo->clear();
        // A criterion that is not visible leaves its combo empty and its frame hidden.
        if (!visible) {
          frame->hide();
          continue;
        }
        FillCombo(combo, rows["Query"].ToText());
        combo->setCurrentIndex(0);
        // Index 0 is "ВСЕ", so this clears the group and refreshes the list.
        if (type == 2)
          CBEvent_Click();
        else
          CBObject_Click();
        frame->setTitle(name);
        frame->show();
      }
    }
  } catch (const std::exception& e) {
    ShowError(e);
  }
  RefreshConditionList();
}

// Grows the group's vector when currentCondition_ lies past its end, then returns that 1-based
// slot.
CriterionCondition& FJournal::Current() {
  CriterionGroup& g = criteria_[static_cast<std::size_t>(currentType_)];
  const std::size_t c = static_cast<std::size_t>(currentCondition_);
  if (g.Conditions.size() < c) g.Conditions.resize(c);
  return g.Conditions[c - 1];
}

void FJournal::ReadCriterionRow() {
  db::Recordset rs = Lb().OpenRecordset("SELECT * FROM ReportCriterion WHERE ReportID=? AND CriterionType=?",
                                        {db::Value(report_), db::Value(currentType_)});
  // A missing row surfaces as database error 3021 through ShowError in the callers.
  if (rs.Eof()) throw db::DbError(3021, "Нет текущей записи.");
  criteria_[static_cast<std::size_t>(currentType_)].Name = rs["Name"].ToText();
  CriterionCondition& c = Current();
  c.Relation = rs["Relation"].IsNull() ? 0 : static_cast<std::uint8_t>(rs["Relation"].ToLong());
  c.ClassChoise = !rs["ClassChoise"].IsNull() && rs["ClassChoise"].ToBool();
  const std::size_t v = static_cast<std::size_t>(currentValue_);
  // Values are grown in the same way as conditions: currentValue_ 2 makes room for a second value.
  if (c.Values.size() < v) c.Values.resize(v);
  ConditionValue& value = c.Values[v - 1];
  value.TypeValue = rs["TypeValue"].IsNull() ? 0 : rs["TypeValue"].ToLong();
  auto blank = [](const db::Value& x) {
    const std::string t = x.ToText();
    return x.IsNull() || t.find_first_not_of(' ') == std::string::npos;
  };
  // A blank FieldName in the row (null or only spaces) leaves the value's earlier field name as it
  // was.
  if (!blank(rs["FieldName"])) value.FieldName = rs["FieldName"].ToText();
  if (!blank(rs["FieldNameId"])) value.FieldNameId = rs["FieldNameId"].ToText();
}

void FJournal::RefreshConditionList() {
  bDeleteCondition->setEnabled(false);
  LVCondition->ClearItems();
  LVCondition->ClearColumns();
  LVCondition->AddColumn(QStringLiteral("Условие"), 90);
  // Each condition's text is built through this, so a failing record description does not stop the
  // list from being filled.
  auto describe = [](std::int32_t record, std::int32_t classId) {
    try {
      return library::GetRecordDescription(record, classId, false);
    } catch (const db::DbError&) {
      // A record whose display template fails is shown without a text; its
      // condition still selects its rows.
      return std::string();
    }
  };
  for (int g = 1; g <= 3; ++g) {
    const CriterionGroup& group = criteria_[static_cast<std::size_t>(g)];
    if (group.ConditionCount <= 0) continue;
    ui::ListItem* header = LVCondition->AddItem(Q(group.Name));
    // Header tags look like "A002"; condition tags like "B002003" give group 2, condition 3, and
    // bDeleteCondition_Click parses them back.
    header->SetTag(QStringLiteral("A%1").arg(g, 3, 10, QLatin1Char('0')));
    header->SetBold(true);
    // Never reads past the vector, even when ConditionCount is larger than it.
    const int count = std::min<int>(group.ConditionCount, static_cast<int>(group.Conditions.size()));
    for (int c = 0; c < count; ++c) {
      const CriterionCondition& cond = group.Conditions[static_cast<std::size_t>(c)];
      if (cond.IsDeleted()) continue;
      ui::ListItem* line = LVCondition->AddItem(Q(ConditionLineText(cond, describe)));
      line->SetTag(QStringLiteral("B%1%2").arg(g, 3, 10, QLatin1Char('0')).arg(c + 1, 3, 10, QLatin1Char('0')));
    }
  }
  // A list holding only a header selects nothing; otherwise the last line is selected and may be
  // deleted if it is a condition.
  if (LVCondition->Count() >= 2) {
    ui::ListItem* last = LVCondition->Item(LVCondition->Count() - 1);
    LVCondition->SetSelectedItem(last);
    last->EnsureVisible();
    bDeleteCondition->setEnabled(last->Tag().startsWith(QLatin1Char('B')));
  }
}

// ------------------------------------------------------------- conditions

void FJournal::NewSlot(int t) {
  // Appends a condition to group t, counts it as active and points currentCondition_ and
  // currentValue_ at its first value. The caption is the combo's current text.
  CriterionGroup& g = criteria_[static_cast<std::size_t>(t)];
  g.ConditionCount += 1;
  g.ActiveCount += 1;
  currentCondition_ = g.ConditionCount;
  if (static_cast<int>(g.Conditions.size()) < g.ConditionCount)
    g.Conditions.resize(static_cast<std::size_t>(g.ConditionCount));
  CriterionCondition& c = g.Conditions[static_cast<std::size_t>(g.ConditionCount - 1)];
  c = CriterionCondition{};
  c.Values.assign(1, ConditionValue{});
  currentValue_ = 1;
  c.Caption = activeCombo_ ? activeCombo_->currentText().toStdString() : std::string();
}

void FJournal::AddItemCondition() {
  // Only the combos set activeCombo_, so a tree pick before any combo choice adds nothing.
  if (!activeCombo_ || currentType_ < 1 || currentType_ > 4) return;
  core::SharedState& st = core::Shared();
  const int t = currentType_;
  try {
    db::Recordset rs =
        Lb().OpenRecordset("SELECT ClassChoise FROM ReportCriterion WHERE ReportID=? AND CriterionType=?",
                           {db::Value(report_), db::Value(t)});
    const bool classChoise = !rs.Eof() && !rs[0].IsNull() && rs[0].ToBool();
    // With no item selected, k is 0 and the group is cleared.
    const int k = activeCombo_->currentIndex() < 0 ? 0 : activeCombo_->currentData().toInt();
    CriterionGroup& group = criteria_[static_cast<std::size_t>(t)];
    if (k == 0) {
      group.ConditionCount = 0;
      group.ActiveCount = 0;
      group.Conditions.clear();
      RefreshConditionList();
      ApplyChildrenRule();
      return;
    }
    // Duplicates are skipped. Without class choice, a condition whose first value is already k is
    // a duplicate. With class choice, one of the same class whose record value (the second value,
    // or the first when there is one) is the picked record is a duplicate. Deleted values never
    // count.
    for (int i = 0; i < group.ConditionCount && i < static_cast<int>(group.Conditions.size()); ++i) {
      const CriterionCondition& c = group.Conditions[static_cast<std::size_t>(i)];
      if (c.Values.empty()) continue;
      if (!classChoise) {
        const ConditionValue& v = c.Values[0];
        if (!v.Deleted && v.ValueText() == Num(k)) return;
      } else {
        const ConditionValue& v = c.Values[c.Values.size() >= 2 ? 1 : 0];
        if (c.ClassId == k && !v.Deleted && v.ValueText() == Num(st.PickedRecordId)) return;
      }
    }
    if (!classChoise) {
      NewSlot(t);
      ReadCriterionRow();
      Current().Values[0].Value = static_cast<std::int32_t>(k);
    } else {
      // First pass: the tree opens and the call returns. TreeLoad −1 makes the next call, from
      // bApply, take the picked record instead.
      if (TreeLoad == 0) {
        st.CurrentClassId = k;
        FrameTree->show();
        FrameSelect->hide();
        bApply->setEnabled(false);
        if (!BuildChoiceTree(*TV, k)) {
          // No choice tree for this class: its SQL would not be valid.
          FrameTree->hide();
          FrameSelect->show();
          ui::MsgBox(
              QStringLiteral("Для компонента \"%1\" выбор в дереве не предусмотрен.").arg(activeCombo_->currentText()),
              ui::vbExclamation);
          return;
        }
        TreeLoad = -1;
        return;
      }
      // Without a picked record nothing is added and the tree stays open.
      if (st.PickedRecordId == 0) return;
      NewSlot(t);
      ReadCriterionRow();
      CriterionCondition& c = Current();
      c.ClassId = st.CurrentClassId;
      // A criterion with a field name stores two values: the class id, then the record id under
      // the row's FieldNameId. Otherwise one value holds the record id, with the TableID of the
      // class as its field name.
      if (!c.Values[0].FieldName.empty()) {
        c.Values[0].Value = static_cast<std::int32_t>(st.CurrentClassId);
        c.Values[0].TypeValue = 4;
        c.Values.resize(2);
        currentValue_ = 2;
        ReadCriterionRow();
        ConditionValue& v2 = Current().Values[1];
        v2.Value = st.PickedRecordId;
        v2.FieldName = v2.FieldNameId;
        v2.TypeValue = 4;
      } else {
        db::Recordset table =
            Lb().OpenRecordset("SELECT TableID FROM Class WHERE ClassId=?", {db::Value(st.CurrentClassId)});
        c.Values[0].Value = st.PickedRecordId;
        c.Values[0].FieldName = table.Eof() ? std::string() : table[0].ToText();
        c.Values[0].TypeValue = 4;
      }
      // TreeLoad stays −1 and the tree stays open, so further picks add more conditions of the
      // same class until bCancel resets it.
      st.PickedRecordId = 0;
    }
    RefreshConditionList();
    ApplyChildrenRule();
  } catch (const std::exception& e) {
    ShowError(e);
  }
}

void FJournal::ApplyChildrenRule() {
  // Counts the active object conditions; deleted ones have already been subtracted.
  const bool one = criteria_[3].ActiveCount == 1;
  Children->setEnabled(one);
  if (!one) Children->setChecked(false);
}

void FJournal::CBEvent_Click() {
  activeCombo_ = CBEvent;
  currentType_ = 2;
  AddItemCondition();
}

void FJournal::CBObject_Click() {
  activeCombo_ = CBObject;
  currentType_ = 3;
  AddItemCondition();
}

bool FJournal::SelectEventItem(int index) {
  // Returns false for an index outside the combo and changes nothing.
  if (index < 0 || index >= CBEvent->count()) return false;
  CBEvent->setCurrentIndex(index);
  CBEvent_Click();
  return true;
}

bool FJournal::SelectObjectClass(int classId) {
  // Looks the class up by item data, not by position; an unknown class returns false.
  const int index = CBObject->findData(classId);
  if (index < 0) return false;
  CBObject->setCurrentIndex(index);
  CBObject_Click();
  return true;
}

void FJournal::OptAll_Click() {
  // Only the count is cleared: the values stay, so a period option can bring them back.
  criteria_[1].ConditionCount = 0;
  RefreshConditionList();
}

// The period condition with both of its values read again, as either
// period option sets it.
void FJournal::SelectPeriodCriterion() {
  // Sets the period group to one active condition and reads its row into both values, which give
  // the field names and types of the start and the end.
  CriterionGroup& g = criteria_[1];
  g.ConditionCount = 1;
  if (g.Conditions.empty()) g.Conditions.resize(1);
  g.Conditions[0].Caption = kPeriodCaption;
  // A period deleted from the list comes back when an option is chosen.
  for (ConditionValue& v : g.Conditions[0].Values) v.Deleted = false;
  g.ActiveCount = 1;
  currentType_ = 1;
  currentCondition_ = 1;
  try {
    currentValue_ = 1;
    ReadCriterionRow();
    currentValue_ = 2;
    ReadCriterionRow();
  } catch (const std::exception& e) {
    ShowError(e);
  }
}

void FJournal::OptDate_Click() {
  SelectPeriodCriterion();
  DTP1_Change();
}

void FJournal::OptPeriod_Click() {
  SelectPeriodCriterion();
  DTP2_Change();
  DTP3_Change();
}

void FJournal::DTP1_Change() {
  // Does nothing while loading, when the date option is off, or before a period condition exists.
  // The chosen day is turned into its whole span, from 00:00:00 to 23:59:59.
  if (core::Shared().FormLoading || !OptDate->isChecked() || criteria_[1].Conditions.empty()) return;
  auto& values = criteria_[1].Conditions[0].Values;
  if (values.size() < 2) values.resize(2);
  values[0].Value = DayText(DTP1, " 00:00:00").toStdString();
  values[1].Value = DayText(DTP1, " 23:59:59").toStdString();
  RefreshConditionList();
}

void FJournal::DTP2_Change() {
  // Only the start is written; DTP3 writes the end.
  if (core::Shared().FormLoading || !OptPeriod->isChecked() || criteria_[1].Conditions.empty()) return;
  auto& values = criteria_[1].Conditions[0].Values;
  if (values.size() < 2) values.resize(2);
  values[0].Value = DayText(DTP2, " 00:00:00").toStdString();
  RefreshConditionList();
}

void FJournal::DTP3_Change() {
  if (core::Shared().FormLoading || !OptPeriod->isChecked() || criteria_[1].Conditions.empty()) return;
  auto& values = criteria_[1].Conditions[0].Values;
  if (values.size() < 2) values.resize(2);
  values[1].Value = DayText(DTP3, " 23:59:59").toStdString();
  RefreshConditionList();
}

void FJournal::LVCondition_Click() {
  ui::ListItem* item = LVCondition->SelectedItem();
  // Headers and empty tags cannot be deleted.
  if (item && !item->Tag().isEmpty()) bDeleteCondition->setEnabled(item->Tag().startsWith(QLatin1Char('B')));
}

void FJournal::bDeleteCondition_Click() {
  ui::ListItem* item = LVCondition->SelectedItem();
  // Only condition tags of the "B" form, at least seven characters long, are handled.
  if (!item || !item->Tag().startsWith(QLatin1Char('B')) || item->Tag().size() < 7) return;
  const int g = item->Tag().mid(1, 3).toInt(), c = item->Tag().mid(4, 3).toInt();
  if (g < 1 || g > 4) return;
  CriterionGroup& group = criteria_[static_cast<std::size_t>(g)];
  if (c < 1 || c > static_cast<int>(group.Conditions.size())) return;
  // The condition keeps its slot and ConditionCount is left as it is: only its values are marked
  // deleted and the active count drops. The list and the duplicate check then skip it.
  for (ConditionValue& v : group.Conditions[static_cast<std::size_t>(c - 1)].Values) v.Deleted = true;
  group.ActiveCount -= 1;
  ApplyChildrenRule();
  RefreshConditionList();
  LVCondition_Click();
}

// ------------------------------------------------------------------ report

std::string FJournal::BuildReportQuery() const {
  // The Children box decides whether events of child components are included in the query.
  return journals::BuildReportQuery(criteria_, reportTableName_, report_, Children->isChecked());
}

void FJournal::LoadListView(const std::string& container) {
  // The container gives the SQL and the column widths. Only the first 21 columns take a width; the
  // rest get 0.
  const ReportContainer parsed = ParseReportContainer(container);
  const std::string sql = tree::ExpandContextPlaceholders(parsed.Sql);
  LVw->ClearItems();
  LVw->ClearColumns();
  db::Recordset rs = Lb().OpenRecordset(sql);
  for (int j = 0; j < rs.FieldCount(); ++j) {
    const int w = j < static_cast<int>(parsed.Widths.size()) && j < 21 ? parsed.Widths[static_cast<std::size_t>(j)] : 0;
    LVw->AddColumn(Q(rs.Fields()[static_cast<std::size_t>(j)].name), w);
  }
  if (rs.Eof()) return;
  // Moving to the end and back makes RecordCount the full row count for the progress bar.
  rs.MoveLast();
  rs.MoveFirst();
  core::ProgressWindow progress;
  progress.Start(static_cast<int>(rs.RecordCount()), "Пожалуйста, подождите...");
  std::vector<std::vector<QString>> rows;
  for (; !rs.Eof(); rs.MoveNext()) {
    std::vector<QString> row;
    row.push_back(Q(rs[0].ToText()));
    for (int j = 1; j < rs.FieldCount(); ++j) {
      QString text = rs[j].IsNull() ? QString() : Q(rs[j].ToText());
      // Line breaks are removed from every column after the first, so each row shows on one line.
      text.remove(QStringLiteral("\r\n"));
      row.push_back(text);
    }
    rows.push_back(std::move(row));
    progress.Step();
  }
  // All rows are added at once after the read.
  LVw->AddItems(rows);
}

void FJournal::SetTab(int tab) { SSTab1->setCurrentIndex(tab); }

void FJournal::SSTab1_Click(int previousTab) {
  // Leaving the results tab only hides them; leaving the filter tab runs the report.
  if (previousTab != 0) {
    LVw->hide();
    bPrint->hide();
    bSave->hide();
    return;
  }
  // running_ blocks a second run while processEvents delivers events during this one.
  if (running_) return;
  running_ = true;
  SSTab1->setEnabled(false);
  LVw->show();
  QWidget* main = MainWindow();
  bool failed = false;
  {
    ui::HourglassCursor hourglass;
    QCoreApplication::processEvents();
    core::ProgressWindow progress;
    progress.Start(0, "Пожалуйста, подождите. Выполнение отчета...");
    // The main window is disabled while the query runs and enabled again on both paths.
    if (main) ui::SetWindowEnabled(main, false);
    // Redrawing is held for the duration of the query.
    ui::RedrawLock lock(this);
    try {
      lastQuery_ = BuildReportQuery();
      if (!lastQuery_.empty()) LoadListView(lastQuery_);
    } catch (const std::exception& e) {
      failed = true;
      progress.Finish();
      if (main) ui::SetWindowEnabled(main, true);
      ShowError(e);
    }
    progress.Finish();
    if (main) ui::SetWindowEnabled(main, true);
  }
  SSTab1->setEnabled(true);
  running_ = false;
  // Closing the progress window activates another child window, so this one is brought back.
  BringToFront(this);
  if (failed) {
    // A failed run returns to the filter tab, and save and print stay hidden.
    SSTab1->setCurrentIndex(0);
    return;
  }
  bSave->show();
  bPrint->show();
  QCoreApplication::processEvents();
}

// ------------------------------------------------------------ choice tree

void FJournal::TV_Click() {
  ui::TreeNode* node = TV->SelectedNode();
  if (!node) return;
  try {
    // Only a node of the chosen class records its code in the shared state, which AddItemCondition
    // reads on bApply.
    if (IsChoosable(*node, core::Shared().CurrentClassId)) {
      core::Shared().PickedRecordId = NodeRecordCode(*node);
      bApply->setText(QStringLiteral("Выбрать"));
      bApply->setEnabled(true);
    }
  } catch (const std::exception& e) {
    ShowError(e);
  }
}

void FJournal::TV_MouseUp() {
  ui::TreeNode* node = TV->SelectedNode();
  if (!node) return;
  try {
    // A node of another class disables bApply. A node of the class whose key has a second
    // character other than '1' enables it.
    if (ChoiceNodeClass(*node) != core::Shared().CurrentClassId)
      bApply->setEnabled(false);
    else if (node->Key().size() >= 2 && node->Key()[1] != QLatin1Char('1'))
      bApply->setEnabled(true);
  } catch (const std::exception& e) {
    ShowError(e);
  }
}

void FJournal::TV_DblClick() {
  ui::TreeNode* node = TV->SelectedNode();
  if (!node) return;
  try {
    // A node that cannot be chosen ends the double click without picking.
    if (!IsChoosable(*node, core::Shared().CurrentClassId)) return;
  } catch (const std::exception& e) {
    ShowError(e);
    return;
  }
  core::Shared().PickedRecordId = NodeRecordCode(*node);
  // The pick is applied only when bApply is enabled.
  if (bApply->isEnabled()) bApply_Click();
}

void FJournal::bApply_Click() { AddItemCondition(); }

void FJournal::bCancel_Click() {
  FrameTree->hide();
  FrameSelect->show();
  // TreeLoad 0 makes the next combo choice open the tree again.
  TreeLoad = 0;
  try {
    // Any failure while dropping the tree's query is shown, and the filter frame stays shown.
    DropChoiceQuery();
  } catch (const std::exception& e) {
    ShowError(e);
  }
}

void FJournal::bSave_Click() {
  QWidget* main = MainWindow();
  // Uses the main window's file dialog when it exists, else a dialog of this window's own.
  ui::FileDialog* dialog = main ? main->findChild<ui::FileDialog*>(QStringLiteral("CDialog")) : nullptr;
  ui::FileDialog own(this);
  core::ProgressWindow progress;
  library::ExportListView(*LVw, QStringLiteral("Журнал администратора"), LVCondition, dialog ? *dialog : own, progress);
  BringToFront(this);
}

void FJournal::bPrint_Click() {
  // bPrint stays disabled until the print call returns.
  bPrint->setEnabled(false);
  library::PrintJournalList(*LVw);
  bPrint->setEnabled(true);
}

void FJournal::bClose_Click() { ui::UnloadForm(this); }

}  // namespace vx::journals
