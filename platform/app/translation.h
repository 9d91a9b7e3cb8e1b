#pragma once
// Qt's own texts (standard buttons, file and folder dialogs, context menus
// of text boxes) in Russian, as the rest of every window speaks: the Qt
// translation "qtbase_ru" from Qt's translations folder (Debian package
// qt6-translations-l10n), or from "translations" in the program folder.
class QCoreApplication;
class QTranslator;

namespace vx::app {

// Installs the translation into the application, which owns it, and makes
// Russian the default locale of Qt's formatting; nullptr when no
// translation is found (Qt's texts then stay English).
QTranslator* InstallQtTranslation(QCoreApplication& app);

}  // namespace vx::app
