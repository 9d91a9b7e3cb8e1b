#include "links/flog.h"

#include <QMdiArea>
#include <QPushButton>

#include "core/command_registry.h"
#include "core/shared_state.h"
#include "library/list_print.h"
#include "links/panel_link.h"
#include "platform/ui/fixed_frame.h"
#include "platform/ui/list_view.h"
#include "platform/ui/twips.h"
#include "platform/ui/window_fit.h"

namespace vx::links {

namespace {
const QString kListTitle = QStringLiteral("ЖУРНАЛ СОБЫТИЙ ПРИБОРА");
// The buttons under the list, in twips: their size and the left edges.
constexpr double kButtonWidth = 1500, kButtonHeight = 420;
constexpr double kRefreshLeft = 0, kPrintLeft = 1485, kExportLeft = 2970, kCloseLeft = 6000;
}  // namespace

FLog::FLog() {
  setObjectName(QString::fromUtf8(kFormName));
  setWindowTitle(QStringLiteral("Журнал событий"));
  resize(ui::TwipsToSize(13500, 6000));
  LV = new ui::ListView(this);
  LV->setObjectName(QStringLiteral("LV"));
  const char* headers[] = {"№ п/п", "Дата   Время", "Событие", "Раздел", "Зона", "Ключ"};
  const double widths[] = {7, 22, 17, 17, 17, 17};
  for (int i = 0; i < 6; ++i) LV->AddColumn(QString::fromUtf8(headers[i]), widths[i]);
  LV->SetHideSelection(false);
  auto button = [this](const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    b->setObjectName(QString::fromUtf8(name));
    b->resize(ui::TwipsToSize(kButtonWidth, kButtonHeight));
    return b;
  };
  bRefresh = button("bRefresh", "Обновить");
  bPrint = button("bPrint", "Печать");
  bExport = button("bExport", "Сохранить");
  bClose = button("bClose", "Закрыть");
  ui::SetCancelButton(this, bClose);
  // Laid beside the tree window, never narrower than its buttons reach: the
  // main window's area scrolls over the rest.
  setMinimumWidth(ui::TwipsToPixels(kCloseLeft + kButtonWidth));
  connect(bRefresh, &QPushButton::clicked, this, &FLog::bRefresh_Click);
  connect(bPrint, &QPushButton::clicked, this, &FLog::bPrint_Click);
  connect(bExport, &QPushButton::clicked, this, &FLog::bExport_Click);
  connect(bClose, &QPushButton::clicked, this, &FLog::bClose_Click);
  PlaceControls();
}

void FLog::FormLoad() {
  core::SharedState& s = core::Shared();
  ui::MakeMdiChild(this, Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  ui::MakeFixedFrame(this);
  // Beside the tree window, over the rest of the main window's client area.
  if (QMdiArea* area = ui::MdiArea()) {
    QRect tree;
    if (QWidget* t = ui::FindForm(s.TreeForm.isEmpty() ? QStringLiteral("FTree") : s.TreeForm))
      tree = ui::WindowGeometry(t);
    const QSize client = area->viewport()->size();
    ui::MoveWindow(
        this, QRect(tree.width(), tree.top() < 0 ? 0 : tree.top(), client.width() - tree.width(), client.height()));
  }
  SetColumns(s.CurrentSelection(model::sel::Type, model::cls::Panel));
  PlaceControls();
  SetCommandButton();
}

void FLog::FormUnload() {
  const core::SharedState& s = core::Shared();
  if (QWidget* tree = ui::FindForm(s.TreeForm.isEmpty() ? QStringLiteral("FTree") : s.TreeForm))
    ui::SetWindowEnabled(tree, true);
  // The reading it shows goes no further.
  if (link_) link_->LogWindowClosed();
}

void FLog::SetColumns(int panelType) {
  LV->SetColumnWidthPercent(0, 7);
  LV->SetColumnWidthPercent(1, 22);
  if (panelType == 11) {
    const char* headers[] = {"Событие", "Раздел", "Зона", "Ключ"};
    for (int i = 0; i < 4; ++i) {
      LV->SetColumnText(2 + i, QString::fromUtf8(headers[i]));
      LV->SetColumnWidthPercent(2 + i, 17);
    }
  } else if (panelType == 17) {
    LV->SetColumnText(2, QStringLiteral("Событие"));
    LV->SetColumnWidthPercent(2, 36);
    LV->SetColumnText(3, QStringLiteral("Зона"));
    LV->SetColumnWidthPercent(3, 30);
    for (int c : {4, 5}) {
      LV->SetColumnText(c, QString());
      LV->SetColumnWidthPercent(c, 0);
    }
  }
}

void FLog::PlaceControls() {
  const double w = ui::PixelsToTwips(width()), h = ui::PixelsToTwips(height());
  const double top = h - kButtonHeight - 100;
  bRefresh->move(ui::TwipsToPoint(kRefreshLeft, top));
  bPrint->move(ui::TwipsToPoint(kPrintLeft, top));
  bExport->move(ui::TwipsToPoint(kExportLeft, top));
  bClose->move(ui::TwipsToPoint(kCloseLeft, top));
  LV->setGeometry(ui::TwipsToRect(0, 0, w, h - kButtonHeight - 300));
}

void FLog::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceControls();
}

void FLog::SetCommandButton() {
  const bool rows = LV->Count() > 0;
  bPrint->setEnabled(rows);
  bExport->setEnabled(rows);
}

void FLog::AddRow(const LogRow& row) {
  ui::ListItem* item = LV->AddItem(row.number);
  item->SetSubItem(1, row.date);
  item->SetSubItem(2, row.event);
  item->SetSubItem(3, row.partition);
  item->SetSubItem(4, row.zone);
  item->SetSubItem(5, row.key);
}

void FLog::bRefresh_Click() {
  // The main window's read command, never on top of an exchange under way:
  // a reading under way ends first, any other exchange refuses the read and
  // the rows shown stay. The list is emptied only for a read that is taken.
  PanelLink& link = link_ ? *link_ : Link();
  link.ReadLogAgain([] { core::RunCommand(model::command::Context(model::cmd::ReadLog)); },
                    [this] {
                      LV->ClearItems();
                      SetCommandButton();
                    });
}

void FLog::bPrint_Click() {
  // As any list of the program: the readiness check, the list, the end of
  // the document.
  if (LV->Count() > 0) library::PrintListDocument(*LV, kListTitle);
}

void FLog::bExport_Click() {
  // As the journal saves its list, without conditions.
  if (LV->Count() > 0) library::SaveListDocument(*LV, kListTitle, LV->window());
}

void FLog::bClose_Click() { ui::UnloadForm(this); }

FLog* LogWindow() { return ui::LoadForm<FLog>(); }

}  // namespace vx::links
