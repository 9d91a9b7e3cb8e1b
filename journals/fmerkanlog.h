#pragma once
// FMerkanLog "Журнал событий прибора": the event log of a Меркан panel read
// from its file (journals/device_log_file.h). ReadFile fills the scratch
// table TMPJK of the local database, one row per event with its place
// texts (journals/event_parameters.h); LoadLV lists the rows by time,
// LoadCB offers a filter combo per column; a click on a row describes it,
// Печать prints the list as the journal does.
#include <QWidget>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/db/value.h"
#include "platform/ui/window_registry.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace vx::ui {
class ListItem;
class ListView;
class RichTextView;
}  // namespace vx::ui

namespace vx::journals {

inline const QString kWrongFileTypeText = QStringLiteral("Неверный тип файла!");
inline const QString kFileReadFailedText = QStringLiteral("Ошибка чтения файла!");
inline const QString kNotAnEventLogText =
    QStringLiteral("Ошибка чтения! Возможно, данный файл не является журналом событий прибора.");
inline const QString kDeviceLogFilter = QStringLiteral("Файлы журнала событий (*.txt)|*.txt");
// The title of the dialog that asks for the file.
inline const QString kDeviceLogDialogTitle = QStringLiteral("Открыть файл журнала событий прибора");
// The days of the day filter, each once, in the order the query returns them.
inline constexpr char kDayListQuery[] = "SELECT DISTINCT Format(DT,'dd\\.mm\\.yyyy')  FROM TMPJK";

// The description of an event in the viewer's RTF: the texts of the ten
// list columns (time, event, block, partition, zone, key, employee, site),
// with "\", "{" and "}" escaped so that no name can break the text.
QString EventDescriptionRtf(const std::vector<QString>& cells);

class FMerkanLog : public QWidget, public ui::FormEvents {
  Q_OBJECT
 public:
  static constexpr char kFormName[] = "FMerkanLog";
  static constexpr int kFilters = 8;
  // The columns of TMPJK the filters and the list cells come from, in order.
  static const std::array<const char*, kFilters> kColumns;

  FMerkanLog();

  ui::ListView* LV;
  QGroupBox* FrFiltr;
  std::array<QComboBox*, kFilters> CBF{};
  std::array<QLabel*, kFilters> LF{};
  QGroupBox* FrEvent;
  ui::RichTextView* RTB;
  QPushButton* bPrint;
  QPushButton* bClose;

  // КОД_ПРИБОРА of the panel the file was tied to; 0 none.
  std::int32_t LogPanelId = 0;

  // Asks for the file in the main window's dialog and reads it into TMPJK.
  // True when the whole file was read.
  bool ReadFile();
  // Reads the file at `path` (what ReadFile does once a name is chosen).
  bool ReadFileAt(const QString& path);
  // Lists the rows of TMPJK under `condition` ("" or " WHERE …" with its
  // values bound), by time.
  void LoadLV(const std::string& condition, const std::vector<db::Value>& values = {});
  // Fills the filter combos; false (after its message) when the list has
  // no columns or a query fails.
  bool LoadCB();
  // The condition of the combos' choices and its values.
  std::string FilterCondition(std::vector<db::Value>& values) const;

  void CBF_Click();
  void LV_ItemClick(ui::ListItem* item);
  void bPrint_Click();
  void bClose_Click();

  void FormLoad() override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void PlaceControls();
  bool loadingCombos_ = false;
};

// MReadFile: a fresh viewer reads a file; shown when its rows and combos
// are loaded, unloaded otherwise.
void OpenDeviceLogFile();

}  // namespace vx::journals
