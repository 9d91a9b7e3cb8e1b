#include "platform/ui/rich_text_view.h"
#include "support/print_qstring.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

// Readable QStrings in failure messages.

namespace vx::ui {
namespace {

QString Hex(const QColor& c) { return c.name().mid(1); }

// The document as compact markup: each formatted run as <attributes>text</>,
// paragraphs separated by "¶".
QString Markup(const RtfDocument& doc) {
  QStringList paragraphs;
  for (const RtfParagraph& p : doc.paragraphs) {
    QString s;
    if (p.alignment != Qt::AlignLeft) s += QStringLiteral("[align %1]").arg(int(p.alignment));
    for (const RtfRun& r : p.runs) {
      QStringList attrs;
      if (r.bold) attrs << "b";
      if (r.italic) attrs << "i";
      if (r.underline) attrs << "u";
      if (r.color.isValid()) attrs << "c=" + Hex(r.color);
      if (r.background.isValid()) attrs << "bg=" + Hex(r.background);
      if (!r.font.isEmpty()) attrs << "f=" + r.font;
      if (r.pointSize > 0) attrs << "s=" + QString::number(r.pointSize);
      s += attrs.isEmpty() ? r.text : "<" + attrs.join(',') + ">" + r.text + "</>";
    }
    paragraphs << s;
  }
  return paragraphs.join(QStringLiteral("¶"));
}

// The head and tail the cards wrap their help texts in.
const QString kHead = R"({\rtf1 {\colortbl;\red200\green50\blue50;}\cf0 )";
const QString kTail = R"( \cf0.})";

TEST(RtfReaderTest, TextsTheProgramBuilds) {
  struct Case {
    const char* name;
    QString rtf;
    QString markup;
  };
  const Case cases[] = {
      {"card help: bold head, colour table, tail",
       kHead + R"({\b Список шлейфов сигнализации}, на события по которым)" + kTail,
       "<b>Список шлейфов сигнализации</>, на события по которым ."},
      {"coloured name inside a bold group",
       kHead + R"({\b Сценарий реакции на команду оператора \cf1 'тревога'.} \cf0 Для изменения)" + kTail,
       "<b>Сценарий реакции на команду оператора </><b,c=c83232>'тревога'.</> Для изменения ."},
      {"a second paragraph in colour", kHead + R"(Текст. \par \cf1 Для данной версии БИУ (v1.1))" + kTail,
       "Текст. ¶<c=c83232>Для данной версии БИУ (v1.1) </>."},
      {"device functions: colour table of four, numbered states",
       R"({\rtf1 {\colortbl;\red150\green50\blue50;\red50\green150\blue50;\red50\green50\blue150;\red100\green100\blue100;}\cf0 )"
       R"(Функция \cf3охрана\cf0  является индикатором. Для функции определены \cf3 2 \cf0 возможных состояния:)"
       R"(\par 1.  {\cf4 Выключено} (по умолчанию). Переход\par 2.  {\cf2 Включено}. Переход {\cf3 реле №3 включено}. \cf0.})",
       "Функция <c=323296>охрана</> является индикатором. Для функции определены <c=323296>2 </>возможных состояния:"
       "¶1.  <c=646464>Выключено</> (по умолчанию). Переход"
       "¶2.  <c=329632>Включено</>. Переход <c=323296>реле №3 включено</>. ."},
      {"event description with tabs",
       R"({\rtf1 {\colortbl;\red200\green50\blue50;}{\b Событие:}\tab 01.02.2024 10:00 - Тревога \par)"
       R"({\b Блок:}\tab\tab 1 \par{\b Объект:}\tab Склад \cf0 .})",
       "<b>Событие:</>\t01.02.2024 10:00 - Тревога ¶<b>Блок:</>\t\t1 ¶<b>Объект:</>\tСклад ."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Markup(ParseRtf(c.rtf)), c.markup);
  }
}

TEST(RtfReaderTest, CharactersEscapesAndDestinations) {
  struct Case {
    const char* name;
    QString rtf;
    QString markup;
  };
  const Case cases[] = {
      {"code page 1251 escapes", R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8\'e2\'e5\'f2, \'b8\'a8})", "Привет, ёЁ"},
      {"unicode with one stand-in", R"({\rtf1 \u1055?\u1088?\u1080?})", "При"},
      {"unicode with \\uc2 and escaped stand-ins", R"({\rtf1\uc2 \u1046\'3f\'3fа})", "Жа"},
      {"unicode without stand-in", R"({\rtf1\uc0 \u1046\u1046})", "ЖЖ"},
      {"negative unicode", R"({\rtf1 \u-3913?})", QString(QChar(0xF0B7))},
      {"escaped characters", R"({\rtf1 a\{b\}c\\d\~e\-f})", QString("a{b}c\\d") + QChar(0xA0) + "ef"},
      {"line ends in the source are no text", "{\\rtf1 раз\r\nдва\nтри}", "раздватри"},
      {"\\line breaks inside the paragraph", R"({\rtf1 раз\line два})",
       QString("раз") + QChar(QChar::LineSeparator) + "два"},
      {"ignorable and skipped groups",
       R"({\rtf1{\*\generator Riched20 10.0;}{\info{\title Заголовок}}{\stylesheet{\s0 Normal;}}Текст})", "Текст"},
      {"unknown words change nothing", R"({\rtf1\ansi\deff0\deflang1049\viewkind4\uc1\pard Текст\par})", "Текст¶"},
      {"bold, italic, underline and their ends", R"({\rtf1 \b ж\b0 н\i к\i0\ul п\ulnone о\ul1 п\ul0 })",
       "<b>ж</>н<i>к</><u>п</>о<u>п</>"},
      {"\\plain ends every character format", R"({\rtf1{\colortbl;\red1\green2\blue3;}\b\cf1 a\plain b})",
       "<b,c=010203>a</>b"},
      {"fonts and sizes",
       R"({\rtf1\ansi\deff0{\fonttbl{\f0\fnil\fcharset204 Arial;}{\f1\fswiss\fcharset0 Tahoma;}}\f1\fs20 Т\f0\fs24 А})",
       "<f=Tahoma,s=10>Т</><f=Arial,s=12>А</>"},
      {"background colour", R"({\rtf1{\colortbl;\red255\green255\blue0;}\highlight1 ж\highlight0 н})",
       "<bg=ffff00>ж</>н"},
      {"colour index past the table is the default colour", R"({\rtf1{\colortbl;\red1\green2\blue3;}\cf7 a})", "a"},
      {"alignment", R"({\rtf1\qc центр\par\pard слева\par\qr справа})",
       QStringLiteral("[align %1]центр¶слева¶[align %2]справа").arg(int(Qt::AlignHCenter)).arg(int(Qt::AlignRight))},
      {"unbalanced braces", R"({\rtf1 a}} b{)", "a b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Markup(ParseRtf(c.rtf)), c.markup);
  }
}

TEST(RtfReaderTest, TextThatIsNoRtfIsPlainText) {
  const RtfDocument doc = ParseRtf("Просто текст {\\b не жирный}\r\nвторая строка");
  EXPECT_EQ(doc.PlainText(), "Просто текст {\\b не жирный}\nвторая строка");
  EXPECT_EQ(Markup(doc), "Просто текст {\\b не жирный}¶вторая строка");
  EXPECT_EQ(ParseRtf("").paragraphs.size(), 1u);
}

TEST(RtfReaderTest, DefaultTabComesFromTheText) {
  EXPECT_EQ(ParseRtf(R"({\rtf1 a})").tabTwips, 720);
  EXPECT_EQ(ParseRtf(R"({\rtf1\deftab360 a})").tabTwips, 360);
}

TEST(RichTextViewTest, ShowsTheFormattedTextReadOnly) {
  RichTextView view;
  const QString rtf = kHead + R"({\b Жирно} и \cf1 красно\par вторая)" + kTail;
  view.SetTextRTF(rtf);
  EXPECT_TRUE(view.isReadOnly());
  EXPECT_EQ(view.TextRTF(), rtf);
  EXPECT_EQ(view.Text(), "Жирно и красно\nвторая .");

  const QTextBlock first = view.document()->firstBlock();
  std::vector<std::tuple<QString, bool, QColor>> fragments;
  for (auto it = first.begin(); !it.atEnd(); ++it) {
    const QTextFragment f = it.fragment();
    const QTextCharFormat fmt = f.charFormat();
    fragments.emplace_back(f.text(), fmt.fontWeight() == QFont::Bold,
                           fmt.hasProperty(QTextFormat::ForegroundBrush) ? fmt.foreground().color() : QColor());
  }
  const std::vector<std::tuple<QString, bool, QColor>> expected{
      {"Жирно", true, QColor()}, {" и ", false, QColor()}, {"красно", false, QColor(200, 50, 50)}};
  EXPECT_EQ(fragments, expected);
  EXPECT_EQ(view.document()->blockCount(), 2);
  EXPECT_EQ(view.document()->defaultTextOption().tabStopDistance(), 48) << "720 twips";

  // Emptied and set again, as the cards do: nothing of the old text stays.
  view.SetTextRTF("");
  EXPECT_EQ(view.Text(), "");
  view.SetTextRTF(kHead + "новый" + kTail);
  EXPECT_EQ(view.Text(), "новый .");
  view.SetText("{\\rtf1 как есть}");
  EXPECT_EQ(view.Text(), "{\\rtf1 как есть}");
  EXPECT_EQ(view.TextRTF(), "");
}

}  // namespace
}  // namespace vx::ui
