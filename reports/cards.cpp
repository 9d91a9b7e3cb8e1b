#include "reports/cards.h"

#include <QDateTime>
#include <exception>

#include "core/shared_state.h"
#include "forms/card_parameters.h"
#include "forms/parameter_values.h"
#include "forms/parameters.h"
#include "model/codes.h"
#include "model/commands.h"
#include "platform/db/ole_date.h"
#include "platform/db/recordset.h"
#include "platform/db/value.h"
#include "platform/print/printer_surface.h"
#include "reports/card_sections.h"
#include "reports/list_printers.h"
#include "reports/print_failures.h"
#include "reports/recordset_table.h"

namespace vx::reports {

namespace {

QString Text(const db::Value& v) { return QString::fromStdString(v.ToText()); }

// The date and time of the report, as the program prints dates.
QString Now() {
  const QDateTime now = QDateTime::currentDateTime();
  const QDate d = now.date();
  const QTime t = now.time();
  return Text(db::Value::Date(db::ToOleDate({d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()})));
}

void BlankLine(print::PrinterSurface& p) { p.Print(QStringLiteral(" ")); }

void CentredLine(print::PrinterSurface& p, const QString& text) {
  p.CurrentX = p.ScaleWidth() / 2 - p.TextWidth(text) / 2;
  p.Print(text);
}

void Rule(print::PrinterSurface& p) {
  const double y = p.CurrentY;
  p.Line(p.ScaleLeft(), y, p.ScaleLeft() + p.ScaleWidth(), y);
}

// The label in bold at L, the value in regular type at L + 2000 on the
// same line; a value wider than the room to the right edge goes on in the
// lines under it, cut as a table cell is (at blanks, a word wider than the
// room inside it).
void LabelledLine(print::PrinterSurface& p, const QString& label, const QString& value) {
  constexpr double kValueAt = 2000;
  const double y = p.CurrentY;
  p.CurrentX = p.ScaleLeft();
  p.CurrentY = y;
  p.SetFontBold(true);
  p.Print(label);
  p.CurrentY = y;
  p.SetFontBold(false);
  const auto measure = [&p](const QString& s) { return p.TextWidth(s); };
  for (const QString& line : SplitCellText(value, p.ScaleWidth() - kValueAt, measure)) {
    p.CurrentX = p.ScaleLeft() + kValueAt;
    p.Print(line);
  }
}

// Page set-up and the title block of both cards.
void TitleBlock(print::PrinterSurface& p, const QString& title) {
  p.SetDrawWidth(2);
  p.SetPaperSize(print::kPaperA4);
  p.SetOrientation(print::kPortrait);
  p.SetFontBold(true);
  p.SetFontSize(18);
  CentredLine(p, title);
  BlankLine(p);
  Rule(p);
  BlankLine(p);
  p.SetFontSize(12);
}

// The weekly, holiday and dated schedules of a panel (parameters 29 to 31):
// the card lists each as a row whose value is the caption of the button
// that opens its editor, not a setting; the printout leaves it empty.
bool IsScheduleRow(const forms::ParameterInfo& parameter) {
  return parameter.ParametrID >= 29 && parameter.ParametrID <= 31;
}

// The panel's settings as a ruled two-column list.
void SettingsRows(print::PrinterSurface& p) {
  const forms::ParameterSet& set = forms::LoadedParameters();
  const double left = p.ScaleLeft(), width = p.ScaleWidth();
  for (int i = 1; i <= set.ParameterCount; ++i) {
    const forms::ParameterInfo& parameter = set.Parameters[static_cast<std::size_t>(i)];
    const std::string value = !IsScheduleRow(parameter) && parameter.CurrentIndex > 0 &&
                                      parameter.CurrentIndex < static_cast<int>(parameter.Texts.size())
                                  ? parameter.Texts[static_cast<std::size_t>(parameter.CurrentIndex)]
                                  : std::string();
    // A row never splits over two pages: it goes to the next one whole.
    if (p.CurrentY + p.TextHeight() > p.ScaleTop() + p.ScaleHeight()) {
      p.NewPage();
      Rule(p);
    }
    const double y = p.CurrentY;
    const auto cell = [&](double x, const QString& text) {
      p.CurrentX = x;
      p.CurrentY = y;
      p.Print(text);
    };
    cell(left, QStringLiteral("|"));
    cell(left + 100, QStringLiteral("  ") + QString::fromStdString(parameter.Name).trimmed());
    cell(width / 1.5, QStringLiteral("|"));
    cell(width / 1.5 + 100, QStringLiteral("  ") + QString::fromStdString(forms::DisplayText(value)));
    cell(width - 100, QStringLiteral("|"));
    Rule(p);
  }
}

}  // namespace

void PrintPanelCard() {
  PrintDocument([](print::PrinterSurface& p) {
    core::SharedState& s = core::Shared();
    const std::int32_t code = s.CurrentSelection(model::sel::Code, model::cls::Panel);
    const std::int32_t type = s.CurrentSelection(model::sel::Type, model::cls::Panel);
    db::Recordset panel = s.LocalBase.OpenRecordset(
        "SELECT ПРИБОР.*, ТИП_ПРИБОРА.НАИМЕНОВАНИЕ as Тип FROM ПРИБОР LEFT JOIN ТИП_ПРИБОРА ON "
        "ПРИБОР.КОД_ТП=ТИП_ПРИБОРА.КОД_ТП  WHERE КОД_ПРИБОРА=?",
        {db::Value(code)});
    TitleBlock(p, QStringLiteral("Карточка прибора"));
    LabelledLine(
        p, QStringLiteral("Прибор:"),
        QStringLiteral("№ ") + Text(panel["НОМЕР_ПРИБОРА"]) + QStringLiteral(" ") + Text(panel["ХАРАКТЕРИСТИКА"]));
    LabelledLine(p, QStringLiteral("Тип:"), Text(panel["Тип"]));
    LabelledLine(p, QStringLiteral("Дата отчета:"), Now());
    BlankLine(p);
    Rule(p);
    p.CurrentX = p.ScaleLeft();
    BlankLine(p);

    p.SetFontBold(true);
    p.SetFontSize(12);
    BlankLine(p);
    CentredLine(p, QStringLiteral("- Настройки прибора -"));
    BlankLine(p);
    p.SetFontBold(false);
    p.SetFontSize(9);
    p.CurrentX = p.ScaleLeft();
    Rule(p);

    // The settings as stored; whatever parameter list was loaded before
    // (an open card's, with its edits) is given back afterwards.
    forms::ParameterSet kept = forms::LoadedParameters();
    try {
      forms::LoadClassParametrs(model::cls::Panel, 0);
      SettingsRows(p);
    } catch (...) {
      forms::LoadedParameters() = std::move(kept);
      throw;
    }
    forms::LoadedParameters() = std::move(kept);

    PrintCardSection(section::PanelZones);
    PrintCardSection(section::PanelKeys);
    PrintCardSection(section::PanelOutputs);
    if (type != 17) PrintCardSection(section::PanelPartitions);
  });
}

void PrintObjectCard() {
  PrintDocument([](print::PrinterSurface& p) {
    core::SharedState& s = core::Shared();
    const std::int32_t code = s.CurrentSelection(model::sel::Code, model::cls::Site);
    db::Recordset site = s.LocalBase.OpenRecordset(
        "SELECT ОБЪЕКТ.*, ТИП_ОБЪЕКТА.НАИМЕНОВАНИЕ as Тип FROM ОБЪЕКТ LEFT JOIN ТИП_ОБЪЕКТА ON "
        "ОБЪЕКТ.КОД_ТИПА_ОБЪЕКТА=ТИП_ОБЪЕКТА.КОД_ТИПА_ОБЪЕКТА WHERE КОД_ОБЪЕКТА=?",
        {db::Value(code)});
    TitleBlock(p, QStringLiteral("Карточка объекта"));
    LabelledLine(p, QStringLiteral("Объект:"),
                 QStringLiteral("№ ") + Text(site["НОМЕР_ОБЪЕКТА"]) + QStringLiteral(" ") + Text(site["НАИМЕНОВАНИЕ"]));
    LabelledLine(p, QStringLiteral("Тип:"), Text(site["Тип"]));
    LabelledLine(p, QStringLiteral("Дата отчета:"), Now());
    BlankLine(p);
    Rule(p);
    p.CurrentX = p.ScaleLeft();
    BlankLine(p);
    p.SetFontBold(false);
    p.SetFontSize(9);
    p.CurrentX = p.ScaleLeft();
    Rule(p);
    PrintCardSection(section::SiteEquipment);
    PrintCardSection(section::SiteKeys);
    PrintCardSection(section::SitePersonnel);
  });
}

void PrintSelectedCard() {
  core::SharedState& s = core::Shared();
  s.CurrentCommand = model::cmd::Print;
  if (s.CurrentClassId == model::cls::Site)
    PrintObjectCard();
  else if (s.CurrentClassId == model::cls::Panel)
    PrintPanelCard();
}

void RegisterPrintCommands(core::CommandRegistry& commands) {
  RegisterListPrinters();
  commands.Register(model::command::Context(model::cmd::Print), &PrintSelectedCard);
}

}  // namespace vx::reports
