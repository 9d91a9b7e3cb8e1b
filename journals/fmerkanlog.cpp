/*
 * Reads a Меркан panel's event log file into the scratch table TMPJK of the local database, lists
 * its rows, and narrows the list with one filter combo per column. OpenDeviceLogFile runs the
 * steps in order: any open viewer is unloaded, a fresh one is loaded, ReadFile rebuilds TMPJK and
 * hands the chosen path to ReadFileAt, LoadLV lists every row, and LoadCB fills the combos; the
 * window is shown only when all of these succeed. Later, a combo choice rebuilds a WHERE clause in
 * FilterCondition and relists the rows through LoadLV. LogPanelId, set while reading, decides how
 * each event's place is resolved and how the list's cells are aligned.
 */
#include "journals/fmerkanlog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>

#include "core/progress_window.h"
#include "core/shared_state.h"
#include "journals/device_log_file.h"
#include "journals/event_parameters.h"
#include "library/list_print.h"
#include "platform/db/database.h"
#include "platform/db/ole_date.h"
#include "platform/db/recordset.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/fixed_frame.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/rich_text_view.h"
#include "platform/ui/twips.h"
#include "platform/ui/window_fit.h"

namespace vx::journals {

// Index i names the TMPJK column behind filter combo i and behind list cell i, so this order must
// match kListColumns and the CREATE TABLE in ReadFile.
const std::array<const char*, FMerkanLog::kFilters> FMerkanLog::kColumns = {"DT",  "Ev",   "Block", "Part",
                                                                            "Inp", "DKey", "Pers",  "Obj"};

namespace {

db::Database& Lb() { return core::Shared().LocalBase; }

// A NULL field becomes an empty string, never the text of a null value.
QString Text(const db::Value& v) { return v.IsNull() ? QString() : QString::fromStdString(v.ToText()); }

// An event time in the general date form: a time on day 0 (the zero date
// of an invalid time in the file among them) is shown as the time alone.
QString GeneralDateText(const db::Value& v) {
  // A value in [0, 1) lies on day 0 and is shown as H:MM:SS, with the hour unpadded: 0.5 gives
  // "12:00:00". Negative values and values from 1 up fall back to the database's own text.
  if (v.IsNull()) return QString();
  const double ole = v.ToDouble();
  if (ole < 0 || ole >= 1) return Text(v);
  const db::DateParts p = db::FromOleDate(ole);
  return QStringLiteral("%1:%2:%3")
      .arg(p.hour)
      .arg(p.minute, 2, 10, QLatin1Char('0'))
      .arg(p.second, 2, 10, QLatin1Char('0'));
}

// Creates a child widget of `parent` whose geometry is given in twips and converted by
// TwipsToRect.
template <class T>
T* Make(QWidget* parent, const char* name, double l, double t, double w, double h) {
  T* widget = new T(parent);
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(ui::TwipsToRect(l, t, w, h));
  return widget;
}

// The caption is made bold through the frame's font, which its children inherit; that is why the
// combos, labels and RTB are reset with Regular.
QGroupBox* Frame(QWidget* parent, const char* name, const char* caption, double l, double t, double w, double h) {
  QGroupBox* f = Make<QGroupBox>(parent, name, l, t, w, h);
  f->setTitle(QString::fromUtf8(caption));
  QFont bold = f->font();
  bold.setBold(true);
  f->setFont(bold);
  return f;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption, double l, double t, double w, double h) {
  QPushButton* b = Make<QPushButton>(parent, name, l, t, w, h);
  b->setText(QString::fromUtf8(caption));
  return b;
}

// The window's font, not bold (the frames' captions are).
QFont Regular(QFont font) {
  font.setBold(false);
  return font;
}

QString Escaped(QString s) {
  // Backslashes must be escaped first; otherwise the backslashes added before braces would be
  // doubled as well. For example, "a{b" becomes "a\{b".
  s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  s.replace(QLatin1Char('{'), QStringLiteral("\\{"));
  s.replace(QLatin1Char('}'), QStringLiteral("\\}"));
  return s;
}

// The list's columns: caption and width in per cent of the list.
struct Column {
  const char* caption;
  double percent;
};
// There are ten list columns: the eight data columns plus two empty ones of zero width. LoadLV
// appends two empty cells to every row to fill them. The widths add up to 96.5 per cent.
constexpr Column kListColumns[] = {{"Время", 18}, {"Событие", 18.5}, {"Блок", 10},   {"Раздел", 10}, {"Зона", 10},
                                   {"Ключ", 10},  {"Сотрудник", 10}, {"Объект", 10}, {"", 0},        {"", 0}};

// This is the first item of every combo and means "no filter on this column"; FilterCondition
// skips any combo whose text equals it.
const QString kAll = QStringLiteral("Все");

// The rows of a one-column query as texts.
QStringList Values(const std::string& sql) {
  QStringList values;
  for (db::Recordset rs = Lb().OpenRecordset(sql); !rs.Eof(); rs.MoveNext()) values << Text(rs[0]);
  return values;
}

}  // namespace

// A cell index past the end of `cells` gives an empty text. The first line shows cell 0 (the time)
// and cell 1 (the event name) joined by " - ".
QString EventDescriptionRtf(const std::vector<QString>& cells) {
  const auto c = [&cells](std::size_t i) { return i < cells.size() ? Escaped(cells[i]) : QString(); };
  return QStringLiteral(
             "{\\rtf1 {\\colortbl;\\red200\\green50\\blue50;\\red0\\green150\\blue0;\\red150\\green150\\blue0;"
             "\\red150\\green150\\blue150;\\red50\\green100\\blue200;}") +
         QStringLiteral("{\\b Событие:}\\tab ") + c(0) + QStringLiteral(" - ") + c(1) + QStringLiteral(" \\par") +
         QStringLiteral("{\\b Блок:}\\tab\\tab ") + c(2) + QStringLiteral(" \\par") +
         QStringLiteral("{\\b Раздел:}\\tab\\tab ") + c(3) + QStringLiteral(" \\par") +
         QStringLiteral("{\\b Зона:}\\tab\\tab ") + c(4) + QStringLiteral(" \\par") +
         QStringLiteral("{\\b Ключ:}\\tab\\tab ") + c(5) + QStringLiteral(" \\par") +
         QStringLiteral("{\\b Сотрудник:}\\tab ") + c(6) + QStringLiteral(" \\par") +
         QStringLiteral("{\\b Объект:}\\tab ") + c(7) + QStringLiteral(" \\cf0 .") + QStringLiteral("}");
}

FMerkanLog::FMerkanLog() {
  setObjectName(QString::fromLatin1(kFormName));
  setWindowTitle(QStringLiteral("Журнал событий прибора"));
  resize(ui::TwipsToSize(12195, 8640));
  // The layout is in twips; PlaceControls redoes it to the real size on every resize.
  LV = Make<ui::ListView>(this, "LV", 0, 0, 12075, 5595);
  FrFiltr = Frame(this, "FrFiltr", "Фильтр", 120, 5640, 6855, 2055);
  for (int i = 0; i < kFilters; ++i) {
    const bool second = i >= 4;
    const int row = i % 4;
    // The combos stand in two columns of four, with 365 twips per row. For example, i = 5 is in
    // the second column at row 1, so its combo sits at left 3400 and top 725, and its label at
    // left 5650 and top 815.
    CBF[static_cast<std::size_t>(i)] = Make<QComboBox>(FrFiltr, "CBF", second ? 3400 : 150, 360 + row * 365, 2175, 315);
    LF[static_cast<std::size_t>(i)] = Make<QLabel>(FrFiltr, "LF", second ? 5650 : 2400, 450 + row * 365, 1095, 225);
    CBF[static_cast<std::size_t>(i)]->setFont(Regular(font()));
    LF[static_cast<std::size_t>(i)]->setFont(Regular(font()));
    // Only the first filter is visible until LoadCB shows all eight.
    if (i > 0) {
      CBF[static_cast<std::size_t>(i)]->hide();
      LF[static_cast<std::size_t>(i)]->hide();
    }
    // All eight combos share one handler, which rebuilds the whole condition from every combo.
    connect(CBF[static_cast<std::size_t>(i)], &QComboBox::activated, this, [this] { CBF_Click(); });
  }
  FrEvent = Frame(this, "FrEvent", "Описание события", 7080, 5640, 3855, 2055);
  RTB = Make<ui::RichTextView>(FrEvent, "RTB", 120, 240, 3615, 1215);
  RTB->setFont(Regular(font()));
  bPrint = Button(this, "bPrint", "Печать", 8160, 7800, 1995, 375);
  bClose = Button(this, "bClose", "Закрыть", 10150, 7800, 1875, 375);
  ui::SetCancelButton(this, bClose);
  connect(LV, &ui::ListView::ItemClick, this, [this](ui::ListItem* item) { LV_ItemClick(item); });
  connect(bPrint, &QPushButton::clicked, this, [this] { bPrint_Click(); });
  connect(bClose, &QPushButton::clicked, this, [this] { bClose_Click(); });
}

void FMerkanLog::PlaceControls() {
  // With the default 12195 × 8640 twips: the list is 8640 − 2055 − 375 − 400 = 5810 high; the
  // event frame is 12195 − 6855 − 120 − 200 = 5020 wide; each button is 2510 wide, with Закрыть at
  // the right edge less 100 and Печать directly to its left.
  const double s = ui::PixelsToTwips(width()), h = ui::PixelsToTwips(height());
  const double filterH = 2055, buttonH = 375;
  const double lvH = h - filterH - buttonH - 400;
  LV->setGeometry(ui::TwipsToRect(0, 0, s, lvH));
  const double top = lvH + 100, filterW = 6855, filterL = 120;
  FrFiltr->setGeometry(ui::TwipsToRect(filterL, top, filterW, filterH));
  const double eventL = filterL + filterW + 100, eventW = s - filterW - filterL - 200;
  FrEvent->setGeometry(ui::TwipsToRect(eventL, top, eventW, filterH));
  RTB->setGeometry(ui::TwipsToRect(120, 240, eventW - 240, filterH - 240 - 100));
  const double bw = eventW / 2, bt = h - buttonH - 100, bl = s - bw - 100;
  bClose->setGeometry(ui::TwipsToRect(bl, bt, bw, buttonH));
  bPrint->setGeometry(ui::TwipsToRect(bl - bw, bt, bw, buttonH));
}

void FMerkanLog::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceControls();
}

void FMerkanLog::FormLoad() {
  // The viewer becomes an MDI child with only a title and a close button, has a fixed frame, and
  // fills the MDI viewport when there is one.
  ui::MakeMdiChild(this, Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  ui::MakeFixedFrame(this);
  if (QMdiArea* mdi = ui::MdiArea()) ui::MoveWindow(this, QRect(QPoint(0, 0), mdi->viewport()->size()));
  PlaceControls();
}

// ------------------------------------------------------------ reading

bool FMerkanLog::ReadFile() {
  // The rows of the last reading go with their table; the first reading
  // finds none. Any other failure (a disk without room) leaves the old
  // table in place, and no row of the file could be kept: say why.
  try {
    Lb().Execute("DROP TABLE TMPJK");
  } catch (const db::DbError& e) {
    // Only a missing table (the first reading) is tolerated.
    if (e.Number() != db::err::InputTableNotFound) {
      ui::MsgBox(QString::fromStdString(e.Description()), ui::vbCritical);
      return false;
    }
  }
  // Without the scratch table no row of the file could be kept.
  try {
    Lb().Execute(
        "CREATE TABLE TMPJK (ID COUNTER, DT DATETIME, Ev TEXT, Block TEXT, Part TEXT, Inp TEXT, DKey TEXT, Pers TEXT, "
        "Obj TEXT, Comment TEXT)");
  } catch (const std::exception& e) {
    ui::MsgBox(QString::fromUtf8(e.what()), ui::vbCritical);
    return false;
  }
  // The main window's shared CDialog is used when there is one; otherwise a dialog local to this
  // call is used.
  QWidget* main = ui::FindForm(QStringLiteral("FMain"));
  ui::FileDialog* dialog = main ? main->findChild<ui::FileDialog*>(QStringLiteral("CDialog")) : nullptr;
  ui::FileDialog own(this);
  ui::FileDialog& d = dialog ? *dialog : own;
  // The shared dialog keeps the title of whichever command used it last.
  d.SetDialogTitle(kDeviceLogDialogTitle);
  d.SetFilter(kDeviceLogFilter);
  // Clearing the name keeps a previous choice from being offered again.
  d.SetFileName(QString());
  if (!d.ShowOpen()) return false;
  const QString path = d.FileName();
  // A blank name ends the reading without a message, just as a cancelled dialog does.
  if (path.trimmed().isEmpty()) return false;
  return ReadFileAt(path);
}

bool FMerkanLog::ReadFileAt(const QString& path) {
  // The extension check is case-sensitive: "LOG.TXT" is rejected with a message before any
  // progress window appears.
  if (!path.endsWith(QStringLiteral(".txt"), Qt::CaseSensitive)) {
    ui::MsgBox(kWrongFileTypeText, ui::vbCritical);
    return false;
  }
  core::ProgressWindow progress;
  progress.Start(100, "Пожалуйста, подождите. Чтение файла...");
  // Closes the progress window before the message box, then yields false; the message is the
  // generic read failure unless a text is given.
  const auto fail = [&progress](const QString& text = kFileReadFailedText) {
    progress.Finish();
    ui::MsgBox(text, ui::vbCritical);
    return false;
  };
  try {
    // The title is reset first, so a file whose name ties it to no known panel keeps "не
    // идентифицирован".
    setWindowTitle(QStringLiteral("Журнал событий прибора Меркан (не идентифицирован)"));
    const std::optional<DeviceLogName> name = ParseDeviceLogName(path);
    if (!name) return fail();
    LogPanelId = 0;
    if (name->panelId) {
      LogPanelId = *name->panelId;
      // The panel number from the file name counts only when ПРИБОР has it with КОД_ТП 10;
      // otherwise LogPanelId stays 0.
      db::Recordset panel =
          Lb().OpenRecordset("SELECT * FROM ПРИБОР WHERE КОД_ПРИБОРА=? AND КОД_ТП=10", {db::Value(LogPanelId)});
      if (panel.Eof())
        LogPanelId = 0;
      else
        setWindowTitle(QStringLiteral("Журнал событий прибора Меркан №") + Text(panel["НОМЕР_ПРИБОРА"]) +
                       QStringLiteral(" '") + Text(panel["ХАРАКТЕРИСТИКА"]) + QStringLiteral("'"));
    }
    if (name->date.isValid())
      setWindowTitle(windowTitle() + QStringLiteral(" от") + name->date.toString(QStringLiteral("dd.MM.yyyy")));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return fail();
    // At most kDeviceLogMaxText + 2 bytes are read; anything past them never reaches the parser.
    const QByteArray bytes = file.read(kDeviceLogMaxText + 2);
    file.close();
    const DeviceLogText log = ParseDeviceLog(bytes);
    int shown = 0;
    for (std::size_t r = 0; r < log.records.size(); ++r) {
      // log.progress[r] is a running step count, so the bar catches up to it before record r is
      // handled.
      for (; shown < log.progress[r]; ++shown) progress.Step();
      const DeviceLogRecord& record = log.records[r];
      // Code 0 stands for "no code" in the event rows: a record with event 0
      // (a blank line) names no event.
      if (record.Event() == 0) continue;
      db::Recordset event = Lb().OpenRecordset("SELECT * FROM СОБЫТИЯ_СИСТЕМЫ WHERE МЕРКАН=?",
                                               {db::Value(static_cast<int>(record.Event()))});
      // An event code missing from СОБЫТИЯ_СИСТЕМЫ drops the record silently.
      if (event.Eof()) continue;
      const QString ev = Text(event["НАИМЕНОВАНИЕ"]);
      // A NULL КОД_СОБЫТИЯ counts as 0 and falls into the last branch, where only the block is
      // resolved.
      const std::int64_t group = event["КОД_СОБЫТИЯ"].IsNull() ? 0 : event["КОД_СОБЫТИЯ"].ToInt64();
      event.Close();
      EventPlace place;
      place.panelId = LogPanelId;
      const auto& b = record.bytes;
      // The group picks the meaning of the record's bytes. Groups 1 and 2 read b[3] as the block
      // and b[2] as the partition; groups 3, 4, 24 and 33 read b[3] as the block and b[2] as the
      // zone; any other group reads b[2] as the block.
      if (group == 1 || group == 2) {
        ResolveEventParameter(Lb(), place, kPlaceBlock, b[3]);
        ResolveEventParameter(Lb(), place, kPlacePartition, b[2]);
      } else if (group == 3 || group == 4 || group == 24 || group == 33) {
        ResolveEventParameter(Lb(), place, kPlaceBlock, b[3]);
        ResolveEventParameter(Lb(), place, kPlaceZone, b[2]);
      } else {
        ResolveEventParameter(Lb(), place, kPlaceBlock, b[2]);
      }
      // A row from the file always has empty DKey, Pers and Comment.
      const auto t = [](const QString& s) { return db::Value(s.toStdString()); };
      try {
        Lb().Execute("INSERT INTO TMPJK(DT,Ev,Block,Part,Inp,DKey,Pers,Obj,Comment) VALUES(?,?,?,?,?,?,?,?,?)",
                     {db::Value::Date(DeviceLogEventTime(record)), t(ev), t(place.block), t(place.partition),
                      t(place.zone), t(QString()), t(QString()), t(place.site), t(QString())});
      } catch (const db::DbError& e) {
        // A row the table refuses (a text over 255 characters) is left out;
        // a disk that refuses it ends the reading with its cause (no room,
        // a disk error), any other failure as a file that cannot be read.
        if (e.Number() == db::err::DiskOrNetwork) return fail(QString::fromStdString(e.Description()));
        if (e.Number() != db::err::ValueTooLong) throw;
      }
    }
    // A parse failure is reported only after all parsed records have been inserted; the rows stay
    // in TMPJK, but OpenDeviceLogFile then unloads the viewer.
    if (log.failure != DeviceLogText::Failure::None) return fail();
  } catch (const std::exception&) {
    return fail();
  }
  progress.Finish();
  return true;
}

// ------------------------------------------------------------ list and filters

void FMerkanLog::LoadLV(const std::string& condition, const std::vector<db::Value>& values) {
  LV->ClearItems();
  // The columns are cleared as well, so a query with no rows leaves a list without columns. On the
  // first load this makes LoadCB fail with its message.
  LV->ClearColumns();
  db::Recordset rs = Lb().OpenRecordset(" SELECT * FROM TMPJK " + condition + " ORDER BY DT", values);
  if (rs.Eof()) return;
  for (const Column& c : kListColumns) LV->AddColumn(QString::fromUtf8(c.caption), c.percent);
  // The place columns 2–7 are centred when the file is tied to no panel, and left-aligned
  // otherwise.
  const bool centred = LogPanelId == 0;
  std::vector<std::vector<QString>> rows;
  for (; !rs.Eof(); rs.MoveNext()) {
    std::vector<QString> row;
    row.push_back(GeneralDateText(rs[kColumns[0]]));
    for (std::size_t c = 1; c < kColumns.size(); ++c) row.push_back(Text(rs[kColumns[c]]));
    // These are the cells of the two empty columns at the end of kListColumns.
    row.emplace_back();
    row.emplace_back();
    rows.push_back(std::move(row));
  }
  LV->AddItems(rows);
  for (ui::ListItem* item : LV->Items())
    for (int c = 2; c <= 7; ++c)
      item->setTextAlignment(c, centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
  if (LV->Count() > 0) LV->SetSelectedItem(LV->Item(0));
}

bool FMerkanLog::LoadCB() {
  // Keeps CBF_Click from relisting while the combos are being refilled; it is cleared on both the
  // success and the failure path.
  loadingCombos_ = true;
  try {
    if (LV->ColumnCount() < kFilters) throw std::runtime_error("no columns");
    for (int i = 0; i < kFilters; ++i) {
      QComboBox* combo = CBF[static_cast<std::size_t>(i)];
      QLabel* label = LF[static_cast<std::size_t>(i)];
      label->setText(LV->ColumnText(i));
      combo->clear();
      combo->addItem(kAll);
      combo->setCurrentIndex(0);
      // Each day once, and each value of a column, in the order the query
      // returns them.
      const QStringList values =
          Values(i == 0 ? std::string(kDayListQuery)
                        : std::string("SELECT DISTINCT ") + kColumns[static_cast<std::size_t>(i)] + " FROM TMPJK");
      // Values are offered only when the column has at least two distinct ones. If every row falls
      // on the same day, for example, the day combo holds only "Все".
      if (values.size() >= 2) combo->addItems(values);
      // This shows the seven combos the constructor hid.
      combo->show();
      label->show();
    }
  } catch (const std::exception&) {
    ui::MsgBox(kNotAnEventLogText, ui::vbCritical);
    loadingCombos_ = false;
    return false;
  }
  loadingCombos_ = false;
  return true;
}

std::string FMerkanLog::FilterCondition(std::vector<db::Value>& values) const {
  std::string condition;
  if (CBF[0]->currentText() != kAll) {
    // A day choice covers 00:00:00 through 23:59:59 of that day, both ends included.
    const QDate day = QDate::fromString(CBF[0]->currentText(), QStringLiteral("dd.MM.yyyy"));
    condition = " (DT BETWEEN ? AND ?) ";
    values.push_back(db::Value::Date(db::ToOleDate({day.year(), day.month(), day.day(), 0, 0, 0})));
    values.push_back(db::Value::Date(db::ToOleDate({day.year(), day.month(), day.day(), 23, 59, 59})));
  }
  for (int i = 1; i < kFilters; ++i) {
    const QComboBox* combo = CBF[static_cast<std::size_t>(i)];
    if (combo->currentText() == kAll) continue;
    // Values are pushed in the same order as their "?" marks. A chosen day plus a Block gives "
    // (DT BETWEEN ? AND ?)  AND (Block=?)" with three values.
    if (!condition.empty()) condition += " AND ";
    condition += std::string("(") + kColumns[static_cast<std::size_t>(i)] + "=?)";
    values.push_back(db::Value(combo->currentText().toStdString()));
  }
  return condition;
}

void FMerkanLog::CBF_Click() {
  if (loadingCombos_) return;
  std::vector<db::Value> values;
  const std::string condition = FilterCondition(values);
  // " WHERE " is added only when at least one combo is set; otherwise all rows are listed.
  LoadLV(condition.empty() ? std::string() : " WHERE " + condition, values);
}

void FMerkanLog::LV_ItemClick(ui::ListItem* item) {
  if (!item) return;
  RTB->SetText(QString());
  std::vector<QString> cells;
  // Every list column is passed, the two empty ones included; EventDescriptionRtf reads only the
  // first eight.
  for (int c = 0; c < LV->ColumnCount(); ++c) cells.push_back(item->SubItem(c));
  RTB->SetTextRTF(EventDescriptionRtf(cells));
}

void FMerkanLog::bPrint_Click() {
  // The button stays disabled until PrintJournalList returns.
  bPrint->setEnabled(false);
  library::PrintJournalList(*LV);
  bPrint->setEnabled(true);
}

void FMerkanLog::bClose_Click() { ui::UnloadForm(this); }

void OpenDeviceLogFile() {
  // Any open viewer goes first, so that TMPJK and the window describe a single file. A fresh
  // viewer that fails at reading or at filling the combos is unloaded rather than shown.
  ui::UnloadForm(QString::fromLatin1(FMerkanLog::kFormName));
  FMerkanLog* log = ui::LoadForm<FMerkanLog>();
  if (!log) return;
  if (log->ReadFile()) {
    log->LoadLV(std::string());
    if (log->LoadCB()) {
      ui::WindowFrame(log)->show();
      ui::WindowFrame(log)->raise();
      return;
    }
  }
  ui::UnloadForm(log);
}

}  // namespace vx::journals
