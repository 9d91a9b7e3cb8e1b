/*
 * Builds the tree's context menu from metadata. BuildContextMenu first leaves only the empty item
 * visible. Then, for each ClassesMenu row matching the current tree, class and node kind, it sets
 * that item's caption, enabled state and visibility from the row's rules, and for a panel node
 * SetExportItems adjusts the export submenu by panel type. A counter of the items that count
 * decides whether the menu is shown. PopUpContextMenu runs the build and pops MEdit's menu up, and
 * WireContextMenu installs the fallbacks and the hook that calls it.
 */
#include "tree/context_menu.h"

#include <QAction>
#include <QMenu>
#include <string>

#include "core/shared_state.h"
#include "forms/card_registry.h"
#include "library/panel_marks.h"
#include "library/selection_context.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/ui/message_box.h"
#include "tree/ftree.h"
#include "tree/tree_engine.h"

namespace vx::tree {
namespace {

// Throws a database ItemNotFound error, so a missing item or row ends BuildContextMenu through its
// catch like any other metadata failure.
[[noreturn]] void Fail(const std::string& what) { throw vx::db::DbError(vx::db::err::ItemNotFound, what); }

// Looks the item up by the command's name and array index through the caller's function; the
// result may be null, and callers that can live without the item test it.
QAction* Item(const MenuItemFn& menuItem, model::CommandId id) {
  return menuItem(QString::fromUtf8(id.name.data(), static_cast<qsizetype>(id.name.size())), id.index);
}

// Like Item, but a missing item is a failure that aborts the build instead of being skipped.
QAction* Need(const MenuItemFn& menuItem, model::CommandId id) {
  QAction* item = Item(menuItem, id);
  if (!item) Fail("No menu item " + std::string(id.name));
  return item;
}

// The port item's design caption, "СОМ" in Cyrillic letters.
constexpr char kPortCaption[] = "через СОМ-порт";

// MContext(30): the empty item that stands in when no other is shown.
constexpr model::CommandId kEmptyItem = model::command::Context(30);

// A rule that is "1…" or Null holds always.
bool Always(const vx::db::Value& rule) {
  // Null or text starting with '1' means no query is run: "1" and "10" hold, while "" and "0" do
  // not and are run by OpenRule as query text.
  if (rule.IsNull()) return true;
  const std::string text = rule.ToText();
  return !text.empty() && text[0] == '1';
}

// Opens a rule's query after expanding its placeholders.
vx::db::Recordset OpenRule(const vx::db::Value& rule) {
  // An expansion that yields empty text throws rather than opening a query with nothing in it.
  const std::string text = ExpandContextPlaceholders(rule.ToText());
  if (text.empty()) Fail("Empty rule");
  return core::Shared().LocalBase.OpenRecordset(text);
}

// A field counts as true only when it is not Null and its number is not zero.
bool NonZero(const vx::db::Value& v) { return !v.IsNull() && v.ToDouble() != 0; }

std::int64_t Count(const std::string& sql, const vx::db::Value& panel) {
  vx::db::Recordset rs = core::Shared().LocalBase.OpenRecordset(sql, {panel});
  // No row and a Null count both read as 0.
  return rs.Eof() || rs[0].IsNull() ? 0 : rs[0].ToInt64();
}

// The export submenu of a panel by its type.
void SetExportItems(const MenuItemFn& menuItem) {
  const core::SharedState& s = core::Shared();
  // The type of the selected panel picks which of the four export items show, and its code feeds
  // the queries below.
  const int type = s.CurrentSelection(model::sel::Type, model::cls::Panel);
  const vx::db::Value panel(s.CurrentSelection(model::sel::Code, model::cls::Panel));
  QAction* key = Need(menuItem, model::command::ExportToKey);
  QAction* usb = Need(menuItem, model::command::ExportToProgrammer);
  QAction* port = Need(menuItem, model::command::ExportThroughPort);
  QAction* file = Need(menuItem, model::command::ExportToFile);
  switch (type) {
    case 8:
    case 9:
    case 10:
    case 13:
    case 14:
    case 15:
    case 16:
    // These types offer key and programmer export and hide port and file. Types 10 and 22 may then
    // show the file item and may have key and programmer disabled below.
    case 22: {
      key->setVisible(true);
      key->setEnabled(true);
      usb->setVisible(true);
      usb->setEnabled(true);
      port->setVisible(false);
      file->setVisible(false);
      if (type == 10) {
        // For type 10 the file item shows only when the panel row's settings-file condition is
        // true; a missing panel row aborts the build.
        vx::db::Recordset v = core::Shared().LocalBase.OpenRecordset(
            std::string("SELECT IIF(") + library::kTakesSettingsFile + ",True,False) FROM ПРИБОР WHERE КОД_ПРИБОРА=?",
            {panel});
        if (v.Eof()) Fail("No panel row");
        file->setVisible(NonZero(v[0]));
      } else if (type == 22) {
        file->setVisible(true);
      }
      if (type == 10 || type == 22) {
        // Any key numbered above 255 on the panel, or for type 10 any device row, disables key and
        // programmer export but leaves both visible.
        bool blocked = Count("SELECT Count(*) FROM КЛЮЧИ WHERE НОМЕР_КЛЮЧА>255 AND КОД_ПРИБОРА=?", panel) > 0;
        if (type == 10) blocked = blocked || Count("SELECT Count(*) FROM УСТРОЙСТВО WHERE КОД_ПРИБОРА=?", panel) > 0;
        if (blocked) {
          key->setEnabled(false);
          usb->setEnabled(false);
        }
      }
      break;
    }
    case 11:
      // The caption was set by the rows' step (version 3 on: "через USB").
      port->setVisible(true);
      port->setEnabled(true);
      key->setVisible(false);
      usb->setVisible(false);
      file->setVisible(false);
      break;
    case 17:
      // The design caption, whatever a type-11 panel's menu left on it.
      port->setText(QString::fromUtf8(kPortCaption));
      port->setVisible(true);
      port->setEnabled(true);
      usb->setVisible(true);
      key->setVisible(false);
      usb->setEnabled(true);
      file->setVisible(false);
      break;
    // Other types leave all four items as the rows' step left them.
    default: break;
  }
}

}  // namespace

bool BuildContextMenu(const MenuItemFn& menuItem) {
  try {
    core::SharedState& s = core::Shared();
    // The empty item is shown first and hidden only when the menu is to be shown, so an empty
    // build leaves it as the only visible context item.
    Need(menuItem, kEmptyItem)->setVisible(true);
    for (int index : kContextIndices)
      if (QAction* item = Item(menuItem, model::command::Context(static_cast<model::CommandCode>(index))))
        item->setVisible(index == 30);

    // Counts items that got a caption and were shown by their enabling rule, less those a
    // visibility query hid; the menu is shown only if it ends above 0.
    int counter = 0;
    vx::db::Recordset rows = s.LocalBase.OpenRecordset(
        "SELECT * FROM ClassesMenu WHERE ClassesMenu.TreeID=? AND ClassesMenu.ClassID=? AND ClassesMenu.NodeType=?",
        {vx::db::Value(s.CurrentTreeIndex), vx::db::Value(s.CurrentClassId), vx::db::Value(State().CurrentNodeKind)});
    for (; !rows.Eof(); rows.MoveNext()) {
      // Index names the MContext item the row configures; an index with no such item aborts the
      // build.
      const int index = rows["Index"].ToLong();
      QAction* item = Need(menuItem, model::command::Context(static_cast<model::CommandCode>(index)));
      const vx::db::Value& caption = rows["Caption"];
      auto setCaption = [&] {
        // A Null caption raises a database error, which ends the whole build through the catch.
        if (caption.IsNull()) vx::db::Raise(vx::db::err::InvalidUseOfNull);
        item->setText(QString::fromStdString(caption.ToText()));
      };
      // Enabling rule.
      const vx::db::Value& value = rows["Value"];
      // An always-true rule shows and enables the item. Otherwise the rule's query decides: no row
      // leaves the item hidden and uncounted, and a row shows it and enables it by its first
      // field.
      if (Always(value)) {
        item->setVisible(true);
        setCaption();
        ++counter;
        item->setEnabled(true);
      } else {
        vx::db::Recordset rule = OpenRule(value);
        if (!rule.Eof()) {
          setCaption();
          item->setVisible(true);
          ++counter;
          item->setEnabled(NonZero(rule[0]));
        }
      }
      // Visibility rule.
      const vx::db::Value& visible = rows["Visible"];
      // Runs after the enabling rule and can hide the item again. For example, an enabling query
      // row brings counter to 1 and a visibility query returning 0 brings it back to 0. A
      // visibility query with no row changes nothing.
      if (Always(visible)) {
        item->setVisible(true);
      } else {
        vx::db::Recordset rule = OpenRule(visible);
        if (!rule.Eof()) {
          if (NonZero(rule[0])) {
            item->setVisible(true);
          } else {
            item->setVisible(false);
            --counter;
          }
        }
      }
      // The COM item of a type-11 panel: "через USB" from version 3.
      if (index == 10 && s.CurrentSelection(model::sel::Type, model::cls::Panel) == 11) {
        const std::int32_t version =
            library::QueryLongValue("Select ВЕРСИЯ from ПРИБОР where КОД_ПРИБОРА=?",
                                    {vx::db::Value(s.CurrentSelection(model::sel::Code, model::cls::Panel))});
        const QString text = version >= 3 ? QStringLiteral("через USB") : QStringLiteral("через COM-порт");
        Need(menuItem, model::command::ExportThroughPort)->setText(text);
        if (QAction* olmin = Item(menuItem, model::command::ProgramOlminThroughPort)) olmin->setText(text);
      }
    }
    // Runs after all rows so the panel-type rules have the last word; a type-17 panel, for
    // instance, puts back the design caption of the port item.
    if (s.CurrentClassId == model::cls::Panel) SetExportItems(menuItem);
    // With nothing counted the empty item stays visible and no menu is shown.
    if (counter <= 0) return false;
    Need(menuItem, kEmptyItem)->setVisible(false);
    return true;
  } catch (const std::exception&) {
    return false;  // a menu whose metadata fails is not shown; the tree stays as it was
  }
}

bool PopUpContextMenu(const MenuItemFn& menuItem, const QPoint& globalPos) {
  // A failed or empty build pops nothing up.
  if (!BuildContextMenu(menuItem)) return false;
  // -1 because MEdit is not an element of a control array; a missing MEdit or a MEdit without a
  // submenu also returns false.
  QAction* edit = menuItem(QString::fromUtf8(model::menu::Edit), -1);
  if (!edit || !edit->menu()) return false;
  edit->menu()->popup(globalPos);
  return true;
}

QString CommandNotAvailableText(const QString& caption) {
  return QStringLiteral("Команда \"") + caption + QStringLiteral("\" пока недоступна в этой версии программы.");
}

void WireContextMenu(const MenuItemFn& menuItem, core::CommandRegistry& commands) {
  namespace command = model::command;
  // Each fallback looks its item up when it runs, so the message carries the item's caption at
  // that moment, or an empty caption if the item is gone.
  auto notAvailable = [menuItem](model::CommandId id) {
    return [menuItem, id] {
      QAction* item = Item(menuItem, id);
      ui::MsgBox(CommandNotAvailableText(item ? item->text() : QString()), ui::vbInformation);
    };
  };
  for (int index : kContextIndices) {
    // 10 and 21 open submenus; 30 is empty.
    if (index == model::cmd::Export || index == model::cmd::Schedule || index == 30) continue;
    const model::CommandId id = command::Context(static_cast<model::CommandCode>(index));
    commands.RegisterFallback(id, notAvailable(id));
  }
  // The export and schedule submenu items get the same fallback.
  for (model::CommandId id :
       {command::ExportToKey, command::ExportToProgrammer, command::ExportThroughPort, command::ExportToFile,
        command::ScheduleForDate, command::HolidaySchedule, command::WeekSchedule})
    commands.RegisterFallback(id, notAvailable(id));
  // The hook holds a copy of menuItem; whatever that function refers to, such as the main window
  // captured by the template overload, must outlive the hook.
  Hooks().ContextMenu = [menuItem](const QPoint& globalPos) { PopUpContextMenu(menuItem, globalPos); };
  Hooks().SelectCardForm = [] { return forms::SelectCardForm(); };
}

}  // namespace vx::tree
