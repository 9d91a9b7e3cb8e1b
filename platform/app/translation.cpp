#include "platform/app/translation.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace vx::app {

QTranslator* InstallQtTranslation(QCoreApplication& app) {
  const QLocale russian(QLocale::Russian, QLocale::Russia);
  // Qt's own formatting (file types, dates and sizes in the file dialog)
  // follows the program's language, not the machine's.
  QLocale::setDefault(russian);
  const QStringList folders = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                               QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"))};
  for (const QString& folder : folders) {
    auto* translator = new QTranslator(&app);
    if (translator->load(russian, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
      QCoreApplication::installTranslator(translator);
      return translator;
    }
    delete translator;
  }
  return nullptr;
}

}  // namespace vx::app
