// Qt's own texts in Russian: the standard buttons of Qt's dialogs and the
// file dialog's labels, once the programs' translation is installed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTranslator>

#include "platform/app/translation.h"

namespace vx::app {
namespace {

TEST(QtTranslation, StandardButtonsSpeakRussian) {
  // The returned translator is null when the Russian catalogue is not found; otherwise the caller
  // owns it and must remove and delete it, as the end of this test does.
  QTranslator* translator = InstallQtTranslation(*QCoreApplication::instance());
  ASSERT_NE(translator, nullptr) << "qtbase_ru.qm not found (package qt6-translations-l10n)";
  QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes | QDialogButtonBox::No |
                       QDialogButtonBox::Open | QDialogButtonBox::Save);
  const std::pair<QDialogButtonBox::StandardButton, const char*> table[] = {
      {QDialogButtonBox::Cancel, "Отмена"}, {QDialogButtonBox::Yes, "Да"},         {QDialogButtonBox::No, "Нет"},
      {QDialogButtonBox::Open, "Открыть"},  {QDialogButtonBox::Save, "Сохранить"},
  };
  // Ampersands marking keyboard shortcuts are stripped before the comparison. Ok is in the box but
  // its text is not checked.
  for (const auto& [button, text] : table)
    EXPECT_EQ(box.button(button)->text().remove(QLatin1Char('&')), QString::fromUtf8(text)) << text;
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:").remove(QLatin1Char('&')),
            QStringLiteral("Имя файла:"));
  // Removing the translator before deleting it leaves the application no dangling translator for
  // later tests in the same process.
  QCoreApplication::removeTranslator(translator);
  delete translator;
}

}  // namespace
}  // namespace vx::app
