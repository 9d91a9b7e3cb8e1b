/*
 * Implements the message box. MsgBox either takes its answer from a live MessageBoxScript,
 * recording the box, or runs a MessageDialog modally over OwnerWindow(). The style word is split
 * by MsgBoxButtons, MsgBoxIcon and MsgBoxDefault into buttons, icon and default answer. Both the
 * scripted and the shown paths use these, so they describe the same box. Titles fall back to the
 * stored application title through BoxTitle, which the input box also uses.
 */
#include "platform/ui/message_box.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpacerItem>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

#include "platform/ui/title_room.h"
#include "platform/ui/window_fit.h"

namespace vx::ui {

namespace {

// A function-local static: it exists on first use, and SetApplicationTitle changes it for every
// later box.
QString& TitleStore() {
  static QString title = QStringLiteral("АРМ Администратора");
  return title;
}

// The box itself: icon and text (scrolling when it would not fit the
// screen), the buttons centred under them.
class MessageDialog : public QDialog {
 public:
  MessageDialog(const QString& prompt, int style, const QString& title, QWidget* parent)
      : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                            Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("MsgBox"));
    setWindowTitle(title);
    const int buttons = MsgBoxButtons(style);
    const std::vector<int> answers = MsgBoxAnswers(buttons);
    // Escape and the close button answer Cancel when the box has it, or OK for a lone OK button.
    // Otherwise the close button is removed and reject() does nothing.
    escapeAnswer_ = 0;
    for (int a : answers)
      if (a == vbCancel) escapeAnswer_ = vbCancel;
    if (buttons == vbOKOnly) escapeAnswer_ = vbOK;
    if (!escapeAnswer_) setWindowFlag(Qt::WindowCloseButtonHint, false);

    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    // A style with no known icon bits gets no icon column.
    if (QStyle::StandardPixmap sp; IconPixmap(MsgBoxIcon(style), &sp)) {
      auto* icon = new QLabel;
      icon->setObjectName(QStringLiteral("Icon"));
      const int size = style_()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
      icon->setPixmap(style_()->standardIcon(sp, nullptr, this).pixmap(size, size));
      icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
      top->addWidget(icon, 0, Qt::AlignTop);
    }

    auto* label = new QLabel(prompt);
    label->setObjectName(QStringLiteral("Text"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // The text takes at most half the screen's width and two thirds of its
    // height; beyond that it scrolls.
    const QRect avail = AvailableGeometry(parent);
    // Example: a 1920×1040 available area allows 960 × 693 for the text; small screens still get
    // at least 300 × 150.
    const int maxTextWidth = std::max(300, avail.width() / 2);
    const int maxTextHeight = std::max(150, avail.height() * 2 / 3);
    const int natural =
        label->fontMetrics().boundingRect(QRect(0, 0, maxTextWidth, 1 << 20), Qt::TextWordWrap, prompt).width();
    const int textWidth = std::clamp(natural + 4, 120, maxTextWidth);
    label->setFixedWidth(textWidth);
    // The height is taken at the fixed width, so the label wraps as it was measured.
    const int textHeight = label->heightForWidth(textWidth);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("TextScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(label);
    scroll->setWidgetResizable(false);
    scroll->viewport()->setAutoFillBackground(false);
    label->setAutoFillBackground(false);
    // Only a scrolling text widens the area by the scroll bar's width.
    const bool scrolls = textHeight > maxTextHeight;
    const int scrollBar = scrolls ? style_()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) : 0;
    scroll->setFixedSize(textWidth + scrollBar + 2, std::min(textHeight, maxTextHeight) + 2);
    // With setWidgetResizable(false) the label keeps this size, so it can be taller than the area
    // and scroll.
    label->resize(textWidth, textHeight);
    top->addWidget(scroll, 1);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    const int def = MsgBoxDefault(style);
    for (int a : answers) {
      auto* b = new QPushButton(MsgBoxButtonText(a));
      b->setObjectName(QStringLiteral("Button%1").arg(a));
      b->setMinimumWidth(88);
      b->setAutoDefault(true);
      // The default answer's button is the default and has focus, so Enter gives that answer.
      if (a == def) {
        b->setDefault(true);
        b->setFocus();
      }
      // Each button ends exec() with its own answer code.
      connect(b, &QPushButton::clicked, this, [this, a] { done(a); });
      row->addWidget(b);
    }
    row->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The box is at least as wide as its whole title with the frame's
    // buttons beside it: a short text must not cut the title.
    layout->addSpacerItem(new QSpacerItem(TitleRoom(title), 0, QSizePolicy::Fixed, QSizePolicy::Fixed));
    layout->addLayout(top);
    layout->addSpacing(8);
    layout->addLayout(row);
  }

  int EscapeAnswer() const { return escapeAnswer_; }

 protected:
  // Escape and the close button come here; with no escape answer the box stays open.
  void reject() override {
    if (escapeAnswer_) done(escapeAnswer_);
  }

 private:
  QStyle* style_() const { return style(); }

  static bool IconPixmap(int icon, QStyle::StandardPixmap* sp) {
    switch (icon) {
      case vbCritical: *sp = QStyle::SP_MessageBoxCritical; return true;
      case vbQuestion: *sp = QStyle::SP_MessageBoxQuestion; return true;
      case vbExclamation: *sp = QStyle::SP_MessageBoxWarning; return true;
      case vbInformation: *sp = QStyle::SP_MessageBoxInformation; return true;
      default: return false;
    }
  }

  // Falls back to the primary screen, then to 1024×768 when there is no screen.
  static QRect AvailableGeometry(QWidget* parent) {
    QScreen* s = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
  }

  int escapeAnswer_ = 0;
};

}  // namespace

QString ApplicationTitle() { return TitleStore(); }

void SetApplicationTitle(const QString& title) { TitleStore() = title; }

// A title of whitespace only counts as empty.
QString BoxTitle(const QString& title) { return title.trimmed().isEmpty() ? ApplicationTitle() : title; }

int MsgBoxButtons(int style) {
  // The low three bits pick the button set; values above vbRetryCancel give OK only.
  const int b = style & 7;
  return b <= vbRetryCancel ? b : vbOKOnly;
}

int MsgBoxIcon(int style) {
  const int i = style & 0x70;
  return (i == vbCritical || i == vbQuestion || i == vbExclamation || i == vbInformation) ? i : 0;
}

std::vector<int> MsgBoxAnswers(int buttons) {
  switch (buttons) {
    case vbOKCancel: return {vbOK, vbCancel};
    case vbAbortRetryIgnore: return {vbAbort, vbRetry, vbIgnore};
    case vbYesNoCancel: return {vbYes, vbNo, vbCancel};
    case vbYesNo: return {vbYes, vbNo};
    case vbRetryCancel: return {vbRetry, vbCancel};
    default: return {vbOK};
  }
}

// Bits 0x300 choose the first, second or third button, clamped to the buttons there are. Example:
// vbDefaultButton3 with vbYesNo gives n = 2, clamped to index 1, which is vbNo.
int MsgBoxDefault(int style) {
  const std::vector<int> answers = MsgBoxAnswers(MsgBoxButtons(style));
  size_t n = 0;
  if ((style & 0x300) == vbDefaultButton2) n = 1;
  if ((style & 0x300) == vbDefaultButton3) n = 2;
  return answers[std::min(n, answers.size() - 1)];
}

QString MsgBoxButtonText(int answer) {
  switch (answer) {
    case vbOK: return QStringLiteral("ОК");
    case vbCancel: return QStringLiteral("Отмена");
    case vbAbort: return QStringLiteral("Прервать");
    case vbRetry: return QStringLiteral("Повтор");
    case vbIgnore: return QStringLiteral("Пропустить");
    case vbYes: return QStringLiteral("Да");
    case vbNo: return QStringLiteral("Нет");
    default: return {};
  }
}

void ShowSystemError(const std::exception& failure) {
  MsgBox(QString::fromUtf8(failure.what()), vbCritical, QStringLiteral("Ошибка системы"));
}

int MsgBox(const QString& prompt, int style, const QString& title) {
  const QString shownTitle = BoxTitle(title);
  // The record holds the shown title and the decoded buttons, icon and default, so tests can check
  // them without a window.
  if (MessageBoxScript* script = MessageBoxScript::Current()) {
    ShownMessage m{prompt, shownTitle, MsgBoxButtons(style), MsgBoxIcon(style), MsgBoxDefault(style), false};
    if (const int* answer = script->Next()) {
      m.answer = *answer;
      m.scripted = true;
    }
    script->Record(m);
    return m.answer;
  }
  // Nobody could answer a box on the offscreen platform (the tests', the
  // tools'): refuse instead of waiting for ever.
  if (QGuiApplication::platformName() == QLatin1String("offscreen"))
    throw std::logic_error("MsgBox shown without a MessageBoxScript on the offscreen platform: " +
                           prompt.toStdString());
  MessageDialog box(prompt, style, shownTitle, OwnerWindow());
  const int result = box.exec();
  // A result of 0 or less falls back to the escape answer, or to the default when the box has
  // none.
  return result > 0 ? result : (box.EscapeAnswer() ? box.EscapeAnswer() : MsgBoxDefault(style));
}

std::unique_ptr<QDialog> MakeMsgBoxDialog(const QString& prompt, int style, const QString& title, QWidget* parent) {
  return std::make_unique<MessageDialog>(prompt, style, BoxTitle(title), parent);
}

// The prompts of the recorded boxes, in the order they were shown.
std::vector<QString> MessageBoxScript::Texts() const {
  std::vector<QString> out;
  for (const auto& m : Shown()) out.push_back(m.text);
  return out;
}

}  // namespace vx::ui
