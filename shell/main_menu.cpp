#include "shell/main_menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "platform/ui/window_registry.h"

namespace vx::shell {

const std::vector<MenuEntry>& MainMenuTable() {
  static const std::vector<MenuEntry> table = {
      {0, "MFile", -1, "Файл     ", true},
      {1, "MConvert", -1, "Импорт данных", true},
      {1, "MReadFile", -1, "Файл журнала событий прибора", true},
      {1, "MFileExit", -1, "Выход", true},
      {0, "MService", -1, "Сервис    ", true},
      {1, "MServiceSetting", -1, "Настройки    ", true},
      {1, "M", -1, "-", true},
      {1, "MServiceDB", -1, "База  данных     ", true},
      {2, "MServiceDBCopy", -1, "Резервное копирование", true},
      {2, "MServiceDBPress", -1, "Сжать базу", true},
      {2, "MServiceDBRestore", -1, "Откат изменений", true},
      {1, "MReference", -1, "Справочники", true},
      {2, "MPost", -1, "Справочник должностей", true},
      {2, "MObjectType", -1, "Справочник типов объектов", true},
      {2, "MApplianceType", -1, "Справочник устройств", true},
      {1, "M1", -1, "-", true},
      {1, "MCom", -1, "COM-порт", true},
      {2, "MSearchDevice", -1, "Идентифицировать прибор", true},
      {2, "MReadLog", -1, "Считать журнал событий", true},
      {0, "MJournalGroup", -1, "Журналы    ", true},
      {1, "MJAdmin", -1, "Журнал администратора", true},
      {0, "MFindComponent", -1, "Поиск    ", true},
      {1, "MFind", 1, "объект", true},
      {1, "MFind", 2, "прибор", true},
      {1, "MFind", 3, "раздел", true},
      {1, "MFind", 7, "ключ", true},
      {1, "MFind", 9, "сотрудника", true},
      {1, "MFind", 18, "подразделение", true},
      {1, "MFind", 24, "устройство", true},
      {0, "MHelp", -1, "Помощь", true},
      {1, "MHelpHelp", -1, "Справка", true},
      {1, "MHelpAbout", -1, "О программе", true},
      // The context menu of the tree; the tree sets each item's caption,
      // visibility and state before it pops the menu up.
      {0, "MEdit", -1, "Редактирование", false},
      {1, "MContext", 1, "Добавить", false},
      {1, "MContext", 2, "Добавить сотрудника", false},
      {1, "MContext", 3, "Редактировать", false},
      {1, "MContext", 5, "Копировать", false},
      {1, "MContext", 8, "Блокировать", false},
      {1, "MContext", 9, "Разблокировать", false},
      {1, "MContext", 10, "Экспорт", false},
      {2, "MExportKey", -1, "в ключ", true},
      {2, "MExportUSB", -1, "в программатор", true},
      {2, "MexportPort", -1, "через СОМ-порт", true},
      {2, "MExportFL", -1, "в файл", true},
      {1, "MContext", 14, "Удалить", false},
      {1, "MContext", 15, "Печать", false},
      {1, "MContext", 16, "Журнал администратора", false},
      {1, "MContext", 21, "Расписание доступа", false},
      {2, "MSheduleDate", -1, "на дату", true},
      {2, "MSheduleHolyday", -1, "праздничное", true},
      {2, "MSheduleWeek", -1, "недельное", true},
      {1, "MContext", 23, "Журнал событий", false},
      {1, "MContext", 24, "Очистить журнал событий", false},
      {1, "MContext", 25, "", false},
      {1, "MContext", 26, "", false},
      {1, "MContext", 27, "", false},
      {1, "MContext", 28, "", false},
      {1, "MContext", 29, "", false},
      {1, "MContext", 30, "", true},
      // The programming menus the panel card pops up.
      {0, "MExportOlmin", -1, "Программировать", false},
      {1, "MExportOlminCom", -1, "через СОМ-порт", true},
      {0, "MExportMerkan", -1, "Программировать", false},
      {1, "MExportMerkanTm", -1, "в ключ", true},
      {1, "MExportMerkanUsb", -1, "в программатор", true},
      {1, "MExportF", -1, "в файл", true},
      {0, "MExportPeltan", -1, "Программировать", false},
      {1, "MExportPeltanCom", -1, "через СОМ-порт", true},
      {1, "MExportPeltanUsb", -1, "в программатор", true},
  };
  return table;
}

namespace {

void Name(QObject* o, const MenuEntry& e) {
  o->setObjectName(QString::fromUtf8(e.name));
  if (e.index >= 0) ui::SetControlIndex(o, e.index);
}

}  // namespace

void BuildMainMenu(QMenuBar* bar) {
  const auto& table = MainMenuTable();
  QMenu* menus[2] = {nullptr, nullptr};  // the open menu of levels 0 and 1
  for (size_t i = 0; i < table.size(); ++i) {
    const MenuEntry& e = table[i];
    const QString caption = QString::fromUtf8(e.caption);
    const bool hasItems = i + 1 < table.size() && table[i + 1].level == e.level + 1;
    if (e.level == 0) {
      QMenu* menu = bar->addMenu(caption);
      Name(menu, e);
      Name(menu->menuAction(), e);
      menu->menuAction()->setVisible(e.visible);
      menus[0] = menu;
      menus[1] = nullptr;
      continue;
    }
    QMenu* parent = menus[e.level - 1];
    if (!parent) continue;
    if (hasItems) {
      QMenu* sub = parent->addMenu(caption);
      Name(sub, e);
      Name(sub->menuAction(), e);
      sub->menuAction()->setVisible(e.visible);
      if (e.level == 1) menus[1] = sub;
      continue;
    }
    // A caption "-" makes the item a separator (drawn as a line, no text).
    const bool separator = caption == QLatin1String("-");
    QAction* item = parent->addAction(separator ? QString() : caption);
    Name(item, e);
    item->setSeparator(separator);
    item->setVisible(e.visible);
    item->setEnabled(false);
  }
}

}  // namespace vx::shell
