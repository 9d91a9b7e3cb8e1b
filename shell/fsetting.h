#pragma once
// FSetting ("Настройки"): the serial ports of the workstation's key readers
// (Touch Memory and proximity, COM-1 to COM-16 or none), the universal USB
// reader option, and the installation's map of COM numbers to device files.
// A choice in a port list takes effect in the running program at once
// (core::Ports()); "Применить" and "ОК" store the ports in the first row of
// НАСТРОЙКИ and the map in PortMap; "Отменa" closes without storing.
#include <QString>
#include <QWidget>
#include <cstdint>

#include "core/command_registry.h"
#include "core/settings.h"
#include "library/window_lock.h"
#include "platform/ui/window_registry.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace vx::ui {
class ListView;
}

namespace vx::shell {

// The reader settings as stored: a missing row or a Null gives 0 / False.
struct ReaderSettings {
  std::int16_t touchMemoryPort = 0;
  std::uint8_t proximityPort = 0;
  bool useSelvin = false;
};
ReaderSettings ReadReaderSettings(db::Database& localBase);
// Writes the three columns into the first row of НАСТРОЙКИ (made when the
// table has none), values bound. Throws db::DbError.
void WriteReaderSettings(db::Database& localBase, const ReaderSettings& settings);

class FSetting : public QWidget, public ui::FormEvents {
  Q_OBJECT
 public:
  static constexpr char kFormName[] = "FSetting";

  FSetting();

  QGroupBox* FramePort;
  QCheckBox* UseSelvin;
  QLabel* Label1;
  QComboBox* Combo1;
  QLabel* Label7;
  QComboBox* Combo3;
  // The COM-to-device map: its entries, and a COM number with the device
  // file to give it (an empty file takes the entry out: the port goes back
  // to its default device).
  QGroupBox* FrameMap;
  ui::ListView* LVPorts;
  QSpinBox* MapPort;
  QLineEdit* MapDevice;
  QPushButton* bSetDevice;
  QPushButton* bOK;
  QPushButton* bApply;
  QPushButton* bCancel;

  void FormLoad() override;
  void FormUnload() override;
  void UseSelvin_Click();
  void Combo1_Click();
  void Combo3_Click();
  void LVPorts_ItemClick();
  void bSetDevice_Click();
  // Stores the ports, the option and the map; false (said) when it fails.
  bool bApply_Click();
  void bOK_Click();
  void bCancel_Click();

  // The map as edited (stored by Apply and OK).
  const core::ComPortMap& EditedMap() const { return map_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void FillPortList(QComboBox* list, int port);
  void Validate();
  void FillMapList();
  core::ComPortMap map_;
  library::MainWindowHold lock_;  // while the window is loaded
};

// Registers the Сервис command "Настройки" (MServiceSetting).
void RegisterSettingCommands(core::CommandRegistry& commands);

}  // namespace vx::shell
