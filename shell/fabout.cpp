#include "shell/fabout.h"

#include <QFont>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "platform/ui/fixed_frame.h"
#include "platform/ui/twips.h"
#include "platform/ui/window_fit.h"
#include "shell/program_picture.h"

namespace vx::shell {

FAbout::FAbout()
    : QWidget(ui::FindForm(QStringLiteral("FMain")),
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QString::fromUtf8(kFormName));
  setWindowTitle(QStringLiteral("О программе"));
  setFixedSize(ui::TwipsToSize(5730, 3300));

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setScaledContents(true);
  Image1->setPixmap(ProgramPicture(96));
  Image1->setGeometry(ui::TwipsToRect(240, 240, 720, 720));

  lblTitle = new QLabel(QStringLiteral("Ventrix"), this);
  lblTitle->setObjectName(QStringLiteral("lblTitle"));
  QFont title = lblTitle->font();
  title.setPointSizeF(title.pointSizeF() * 1.8);
  title.setBold(true);
  lblTitle->setFont(title);
  lblTitle->setGeometry(ui::TwipsToRect(1170, 210, 4320, 480));

  Label1 = new QLabel(QStringLiteral("Конфигуратор приборов"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(ui::TwipsToRect(1170, 720, 4320, 300));

  lblVersion = new QLabel(QStringLiteral("Версия 2.1.0"), this);
  lblVersion->setObjectName(QStringLiteral("lblVersion"));
  lblVersion->setGeometry(ui::TwipsToRect(1170, 1050, 4320, 285));

  Line1 = new QFrame(this);
  Line1->setObjectName(QStringLiteral("Line1"));
  Line1->setFrameShape(QFrame::HLine);
  Line1->setFrameShadow(QFrame::Sunken);
  Line1->setGeometry(ui::TwipsToRect(225, 1590, 5280, 30));

  lblDisclaimer =
      new QLabel(QStringLiteral("Внимание: данная программа защищена законами об авторских правах и международными "
                                "соглашениями. Незаконное воспроизведение или распространение данной программы или "
                                "любой ее части влечет гражданскую и уголовную ответственность."),
                 this);
  lblDisclaimer->setObjectName(QStringLiteral("lblDisclaimer"));
  lblDisclaimer->setWordWrap(true);
  lblDisclaimer->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QFont small = lblDisclaimer->font();
  small.setPointSizeF(small.pointSizeF() * 0.9);
  lblDisclaimer->setFont(small);
  lblDisclaimer->setGeometry(ui::TwipsToRect(255, 1770, 3870, 1365));

  cmdOK = new QPushButton(QStringLiteral("OK"), this);
  ui::SetCancelButton(this, cmdOK);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setGeometry(ui::TwipsToRect(4245, 1770, 1260, 375));
  cmdOK->setDefault(true);
  cmdOK->setAutoDefault(true);
  connect(cmdOK, &QPushButton::clicked, this, &FAbout::cmdOK_Click);
  ui::MakeFixedFrame(this);
}

void FAbout::FormLoad() { ui::CenterInClientArea(this); }

void FAbout::cmdOK_Click() { ui::UnloadForm(this); }

void FAbout::keyPressEvent(QKeyEvent* event) {
  // cmdOK is both the default and the cancel button (Escape reaches it as
  // the cancel button of the window).
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    cmdOK->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace vx::shell
