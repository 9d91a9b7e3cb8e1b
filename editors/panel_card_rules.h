#pragma once
// The panel card's rules that need no window: the programming status of a
// panel, the programming menu its type pops up and which of its items may
// be used, the help page of its type and the list queries of its tabs.
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

namespace vx::editors {

// What the card says about a panel's programming. A panel never written,
// changed after its last write, or marked changed (ЗАПИСЬ not 0) needs
// programming; only a panel written, unmarked and not changed since is
// programmed.
struct ProgrammingStatus {
  std::int32_t panelType = 0;
  QString changedText;  // ВРЕМЯ_ИЗМЕНЕНИЯ as text; "" when Null
  QString writtenText;  // ВРЕМЯ_ВЫГРУЗКИ as text; "" when Null
  bool needsProgramming = true;
};
// Nothing when the panel row is missing.
std::optional<ProgrammingStatus> PanelProgrammingStatus(std::int32_t panel);

inline const QString kNotWrittenText = QStringLiteral("Не было выгрузки параметров!");
inline const QString kProgrammedText = QStringLiteral("Прибор запрограммирован");
// "Время программирования прибора" for type 11, else the export's caption.
QString ProgrammingTimeCaption(std::int32_t panelType);

// The programming pop-up of a panel type and the state of its items.
struct ExportMenuState {
  QString menu;                 // "MExportMerkan", "MExportOlmin", "MExportPeltan"; "" none
  bool deliveryEnabled = true;  // "в ключ" and "в программатор" of MExportMerkan
  bool fileVisible = false;     // "в файл" of MExportMerkan
};
// Types 10 and 22 show "в файл" for type 22 or a ВЕРСИЯ of 3 and more, and
// disable the two delivery items when the panel has a key numbered above
// 255 or an executive device; types 8, 9 and 13 to 16 keep both and hide
// "в файл".
ExportMenuState ExportMenuFor(std::int32_t panel, std::int32_t panelType);

// The help page of the "Правила программирования прибора" link ("" the
// file's default page).
QString PanelHelpPage(std::int32_t panelType);

// The list query of tab 1 (zones), 2 (keys) or 3 (outputs) for a panel;
// nothing for tab 3 of a type-11 panel in mode 5, and for any other tab.
std::optional<std::string> TabListQuery(int tab, std::int32_t panel, std::int32_t panelType, std::int32_t mode);

// The partition numbers of a key in ascending order, ", " between them.
QString KeyPartitionsText(std::int32_t key);

}  // namespace vx::editors
