#pragma once
// FReference: the reference books of posts (CurrentReference 5) and of site
// types (7). The list shows the entries by name; "Добавить" and
// "Редактировать" ask for a name (an empty answer changes nothing),
// "Удалить" deletes at once unless a record still uses the entry, which is
// refused with the book's message. Every change is written at once; typed
// names are bound, never pasted into SQL.
#include <QString>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>

#include "core/command_registry.h"
#include "library/window_lock.h"
#include "platform/ui/window_registry.h"

class QGroupBox;
class QPushButton;

namespace vx::ui {
class ListView;
}

namespace vx::shell {

// One book: its caption, table, key, the table that uses it and the refusal.
struct ReferenceBook {
  int id;
  const char* caption;
  const char* table;
  const char* key;
  const char* user;  // the table whose rows use an entry
  const char* refusalHead;
  const char* refusalTail;
};
// The book of CurrentReference 5 or 7; nullptr for any other.
const ReferenceBook* FindReferenceBook(int id);

// The refusal of a delete: nullopt when no record uses the entry.
std::optional<QString> ReferenceDeleteRefusal(const ReferenceBook& book, std::int32_t code);

class FReference : public QWidget, public ui::FormEvents {
  Q_OBJECT
 public:
  static constexpr char kFormName[] = "FReference";

  FReference();

  // Set by the opener before the load; 0 again when the window unloads.
  static inline std::uint8_t CurrentReference = 0;

  QGroupBox* FrameList;
  ui::ListView* LVItem;
  QPushButton* bAdd;
  QPushButton* bEdit;
  QPushButton* bCut;
  QPushButton* bCancel;

  void FormLoad() override;
  void FormUnload() override;
  // Carries out the pending edit (1 add, 2 rename, 3 delete) with `name` on
  // the entry SelectedCode, then reloads the list. A refusal or a failing
  // statement is said and leaves the list as it was.
  void EditReference(const QString& name);
  void LoadReferenceList();
  void RestoreReferenceSelection();
  void LVItem_Click();
  void bAdd_Click();
  void bEdit_Click();
  void bCut_Click();
  void bCancel_Click();

  std::uint8_t PendingAction = 0;
  std::int32_t SelectedCode = 0;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool listLoading_ = false;
  library::MainWindowHold lock_;  // while the window is loaded
};

// Registers "Справочник должностей" (MPost) and "Справочник типов объектов"
// (MObjectType).
void RegisterReferenceCommands(core::CommandRegistry& commands);
void OpenReferenceBook(int id);

}  // namespace vx::shell
