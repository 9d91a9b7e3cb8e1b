#include "fwupdate/merkanupd.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include "fwupdate/file_choice.h"
#include "fwupdate/loader_command.h"
#include "fwupdate/loader_console.h"
#include "fwupdate/program_files.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/twips.h"
#include "platform/ui/user_input.h"

namespace vx::fwupdate {

namespace {

QFont WindowFont(bool bold) {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPointSizeF(8.25);
  font.setBold(bold);
  return font;
}

QPixmap DrawIcon(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  const double u = size / 16.0;
  // A chip with its pins, and an arrow writing into it.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(Qt::darkGray));
  for (int i = 0; i < 4; ++i) {
    p.drawRect(QRectF(u * (4 + 2.5 * i), u * 6, u * 1.2, u * 10));
  }
  p.setBrush(QColor(Qt::black));
  p.drawRect(QRectF(u * 2, u * 8, u * 12, u * 6));
  p.setBrush(QColor(Qt::red));
  const QPointF arrow[] = {{u * 8, u * 7.5}, {u * 4, u * 3.5},   {u * 6.5, u * 3.5}, {u * 6.5, u * 0},
                           {u * 9.5, u * 0}, {u * 9.5, u * 3.5}, {u * 12, u * 3.5}};
  p.drawPolygon(arrow, 7);
  return pixmap;
}

}  // namespace

QIcon MerkanUpdIcon() {
  QIcon icon;
  icon.addPixmap(DrawIcon(32));
  icon.addPixmap(DrawIcon(16));
  return icon;
}

MerkanUpd::MerkanUpd(const QString& programFolder, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      programFolder_(programFolder) {
  setObjectName(QString::fromLatin1(kFormName));
  setWindowTitle(QStringLiteral("Обновление прошивки ЦБ МЕРКАН"));
  // Boxes shown without a title of their own carry the window's.
  ui::SetApplicationTitle(windowTitle());
  setWindowIcon(MerkanUpdIcon());
  setFixedSize(ui::TwipsToSize(11160, 9600));
  setFont(WindowFont(false));

  Text1 = new QLineEdit(this);
  Text1->setObjectName(QStringLiteral("Text1"));
  Text1->setReadOnly(true);
  Text1->setGeometry(ui::TwipsToRect(120, 90, 9465, 315));

  Command1 = new QPushButton(QStringLiteral("Обзор"), this);
  Command1->setObjectName(QStringLiteral("Command1"));
  Command1->setFont(WindowFont(true));
  Command1->setGeometry(ui::TwipsToRect(9660, 90, 1425, 315));
  connect(Command1, &QPushButton::clicked, this, &MerkanUpd::Command1_Click);

  Text2 = new QPlainTextEdit(this);
  Text2->setObjectName(QStringLiteral("Text2"));
  Text2->setReadOnly(true);
  Text2->setTabChangesFocus(true);
  Text2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Text2->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Text2->setGeometry(ui::TwipsToRect(2940, 480, 8145, 8685));

  Picture1 = new QLabel(this);
  Picture1->setObjectName(QStringLiteral("Picture1"));
  Picture1->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  // The picture at its own size from the top-left corner, clipped.
  Picture1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Picture1->setScaledContents(false);
  Picture1->setFocusPolicy(Qt::StrongFocus);
  Picture1->setGeometry(ui::TwipsToRect(120, 960, 2805, 8205));

  Command2 = new QPushButton(QStringLiteral("Прошить"), this);
  Command2->setObjectName(QStringLiteral("Command2"));
  Command2->setFont(WindowFont(true));
  Command2->setGeometry(ui::TwipsToRect(9660, 9240, 1425, 315));
  connect(Command2, &QPushButton::clicked, this, &MerkanUpd::Command2_Click);

  Combo1 = new QComboBox(this);
  Combo1->setObjectName(QStringLiteral("Combo1"));
  Combo1->setEditable(true);
  Combo1->setInsertPolicy(QComboBox::NoInsert);
  for (int port = kFirstPort; port <= kLastPort; ++port) Combo1->addItem(PortText(port), port);
  Combo1->setGeometry(ui::TwipsToRect(120, 480, 2775, 315));

  setTabOrder(Text1, Command1);
  setTabOrder(Command1, Text2);
  setTabOrder(Text2, Picture1);
  setTabOrder(Picture1, Command2);
  setTabOrder(Command2, Combo1);

  poll_ = new QTimer(this);
  poll_->setInterval(kLoaderPollMs);
  connect(poll_, &QTimer::timeout, this, &MerkanUpd::CheckLoader);

  FormLoad();
}

MerkanUpd::~MerkanUpd() {
  qApp->removeEventFilter(this);
  // Cutting a firmware write off could leave the device without firmware:
  // the program ends only after its loader.
  if (loader_) loader_->waitForFinished(-1);
}

void MerkanUpd::FormLoad() {
  Text1->clear();
  Text2->clear();
  // The scheme and the notes are optional: what cannot be read stays empty.
  const QPixmap scheme = LoadSchemePicture(programFolder_);
  if (!scheme.isNull()) Picture1->setPixmap(scheme);
  const QString notes = ReadNotes(programFolder_);
  Combo1->setCurrentIndex(0);
  Text2->setPlainText(notes);
  Command2->setEnabled(false);
}

void MerkanUpd::Command1_Click() {
  // Every choice starts in the program folder with no name.
  ui::FileDialog dialog(this);
  dialog.SetDialogTitle(QStringLiteral("Открыть файл"));
  dialog.SetFilter(QStringLiteral("Файл пользовательской прошивки|*.qfw"));
  dialog.SetInitDir(programFolder_);
  QStringList names;
  if (!ChooseFiles(dialog, &names)) return;
  if (names.size() > 1) {
    Text1->clear();
    Command2->setEnabled(false);
    ui::MsgBox(QStringLiteral("Выберите не более одного файла."), ui::vbOKOnly);
    return;
  }
  Text1->setText(names.first());
  Command2->setEnabled(true);
}

void MerkanUpd::Command2_Click() {
  Command2->setEnabled(false);
  // A port typed into the list's field counts when it names an entry; any
  // other text starts nothing, and the user is told why.
  const std::optional<int> port = PortFromText(Combo1->currentText());
  if (!port) {
    const QString typed = Combo1->currentText().trimmed();
    ui::MsgBox((typed.isEmpty() ? QStringLiteral("Порт не выбран.")
                                : QStringLiteral("Порта «") + typed + QStringLiteral("» нет в списке.")) +
                   QStringLiteral(" Выберите порт от Com1 до Com16."),
               ui::vbExclamation);
    Command2->setEnabled(true);
    emit LoaderEnded();
    return;
  }
  std::optional<LoaderCommand> command = BuildLoaderCommand(LoaderProgram(programFolder_), Text1->text(), *port);
  if (command) {
    auto loader = std::make_unique<QProcess>();
    loader->setProcessChannelMode(QProcess::MergedChannels);
    // Nobody types into the loader: one that asks for input reads the end
    // of it and goes on, instead of waiting for ever.
    loader->setStandardInputFile(QProcess::nullDevice());
    loader->setProgram(command->program);
    loader->setArguments(command->arguments);
    loader->start(QIODevice::ReadOnly);
    if (loader->waitForStarted()) {
      loader_ = std::move(loader);
      if (!console_) console_ = new LoaderConsole(this);
      console_->Begin(LoaderCommandLine(*command));
      console_->show();
      connect(loader_.get(), &QProcess::readyReadStandardOutput, this, &MerkanUpd::ShowLoaderOutput);
      qApp->installEventFilter(this);
      poll_->start();
      return;
    }
  }
  // Not started: nothing is shown, and the button comes back at once.
  Command2->setEnabled(true);
  emit LoaderEnded();
}

LoaderConsole* MerkanUpd::Console() const { return console_.data(); }

void MerkanUpd::SetPollInterval(int ms) { poll_->setInterval(ms); }

void MerkanUpd::CheckLoader() {
  if (loader_ && loader_->state() == QProcess::NotRunning) FinishLoader();
}

void MerkanUpd::FinishLoader() {
  poll_->stop();
  ShowLoaderOutput();
  // The loader's console belongs to the loader and closes with it.
  if (console_) console_->close();
  qApp->removeEventFilter(this);
  loader_.reset();
  Command2->setEnabled(true);
  emit LoaderEnded();
  if (closeRequested_) close();
}

void MerkanUpd::ShowLoaderOutput() {
  if (loader_ && console_) console_->Append(loader_->readAllStandardOutput());
}

void MerkanUpd::closeEvent(QCloseEvent* event) {
  if (loader_) {
    // Carried out once the loader has ended.
    closeRequested_ = true;
    event->ignore();
    return;
  }
  if (console_) console_->close();
  event->accept();
}

bool MerkanUpd::eventFilter(QObject* watched, QEvent* event) {
  if (loader_ && ui::IsUserInput(event->type())) {
    if (auto* widget = qobject_cast<QWidget*>(watched); widget && (widget == this || isAncestorOf(widget))) return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace vx::fwupdate
