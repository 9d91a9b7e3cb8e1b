/*
 * Judges whether a display unit of a given version may stay on its panel, and shows the refusal on
 * the card. JudgeBiuVersion branches first on the panel's version and then on the unit's version.
 * Only version 4 panels run queries: each rule counts rows of the panel's configuration in
 * LocalBase through Count, and the first nonzero count becomes a refusal that quotes that count.
 * CheckBiuVersion turns a refusal into a message box. Nothing is kept between calls, so every call
 * reads the base afresh.
 */
#include "editors/biu_version.h"

#include <QString>
#include <vector>

#include "core/shared_state.h"
#include "platform/db/recordset.h"
#include "platform/ui/message_box.h"

namespace vx::editors {

namespace {

// Runs one counting query against the shared LocalBase and returns its single value. Every rule
// below treats a nonzero result as a reason to refuse.
std::int32_t Count(const std::string& sql, const std::vector<vx::db::Value>& params) {
  return core::Shared().LocalBase.FirstLong(sql, params);
}

// A default-constructed BiuVerdict ({}) is the acceptance, because accepted defaults to true and
// message to empty; Refuse builds the only other shape.
BiuVerdict Refuse(std::string text) { return {false, std::move(text)}; }

}  // namespace

BiuVerdict JudgeBiuVersion(std::int32_t panelVersion, std::int32_t biuVersion, std::int32_t panel) {
  // The range Tft10..Tft12Devices covers 1, 2 and 3, so only -1 and 0 pass. For example,
  // biuVersion 2 on a version 2 panel is refused without a query.
  if (panelVersion == 2) {
    if (biuVersion >= biu::Tft10 && biuVersion <= biu::Tft12Devices)
      return Refuse("Приборы Меркан версии 2.4 могут работать только с БИУ версий LCD 1.0, LCD 3.0 и выше!");
    return {};
  }
  // Version 3 refuses only 2 and 3; -1, 0 and 1 pass.
  if (panelVersion == 3) {
    if (biuVersion == biu::Tft11Sounders || biuVersion == biu::Tft12Devices)
      return Refuse(
          "Приборы Меркан версий 2.4 и 3.1 не поддерживают функциональность, заложенную в данной версии БИУ!");
    return {};
  }
  // Panels of any version other than 2, 3 and 4 are accepted without a query.
  if (panelVersion != 4) return {};
  // LcdKeyPasswords..Tft10 is -1, 0 and 1. Devices, scenarios and virtual keys are checked in that
  // order. For example, a panel whose blocks hold 3 devices gets the first refusal, with "3 шт."
  // in its text.
  if (biuVersion >= biu::LcdKeyPasswords && biuVersion <= biu::Tft10) {
    if (const std::int32_t n =
            Count("Select Count(*) from УСТРОЙСТВО where КОД_БЛОКА in(Select КОД_БЛОКА from БЛОК where КОД_ПРИБОРА=?)",
                  {panel}))
      return Refuse(
          "БИУ данной версии не поддерживает управление устройствами! Укажите соответствующую версию БИУ "
          "(v1.1 и выше) либо удалите имеющиеся устройства (" +
          std::to_string(n) + " шт.) из конфигурации прибора и повторите попытку.");
    if (const std::int32_t n = Count("Select Count(*) from РАЗДЕЛ where КОД_ТИПА_РАЗДЕЛА>2 and КОД_ПРИБОРА=?", {panel}))
      return Refuse(
          "БИУ данной версии не поддерживает выполнение сценариев! Укажите соответствующую версию БИУ "
          "(v1.1 и выше) либо удалите все сценарии (" +
          std::to_string(n) + " шт.) из конфигурации прибора и повторите попытку.");
    if (const std::int32_t n = Count("Select Count(*) from КЛЮЧИ where НОМЕР_КЛЮЧА>250 and КОД_ПРИБОРА=?", {panel}))
      return Refuse(
          "БИУ данной версии не поддерживает виртуальные ключи! Укажите соответствующую версию БИУ "
          "(v1.1 и выше) либо удалите все виртуальные ключи (" +
          std::to_string(n) + " шт., с номером > 250) из конфигурации прибора и повторите попытку.");
    return {};
  }
  // For a version 4 panel, every unit version outside -1..2 (Tft12Devices included) is accepted
  // here with no query.
  if (biuVersion != biu::Tft11Sounders) return {};
  // Only device type 1 is allowed, so any device of a higher type in any block of the panel
  // refuses.
  if (const std::int32_t n = Count(
          "Select Count(*) from УСТРОЙСТВО where КОД_ТИПА_УСТРОЙСТВА>1 and КОД_БЛОКА in(Select КОД_БЛОКА from БЛОК "
          "where КОД_ПРИБОРА=?)",
          {panel}))
    return Refuse(
        "БИУ данной версии не поддерживает управление другими устройствами, кроме устройств оповещения "
        "Дентар! Укажите соответствующую версию БИУ (v1.2 и выше) либо удалите неподдерживаемые этой "
        "версией БИУ устройства (" +
        std::to_string(n) + " шт.) из конфигурации прибора и повторите попытку.");
  // Partition types up to 3 pass this rule; any type above 3 refuses.
  if (const std::int32_t n = Count("Select Count(*) from РАЗДЕЛ where КОД_ТИПА_РАЗДЕЛА>3 and  КОД_ПРИБОРА=?", {panel}))
    return Refuse(
        "БИУ данной версии не поддерживает выполнение других типов сценариев, кроме сценариев оповещения! "
        "Укажите соответствующую версию БИУ (v1.2 и выше) либо удалите неподдерживаемые этой версией БИУ "
        "сценарии (" +
        std::to_string(n) + " шт.) из конфигурации прибора и повторите попытку.");
  // Two counts make the pairing hold both ways: a sounder with no notification scenario of its
  // number, or a notification scenario with no sounder of its number. For example, sounders 1 and
  // 2 with scenarios 1 and 3 make the first count 1 (sounder 2), so the unit is refused.
  if (Count("Select Count(*) from УСТРОЙСТВО where КОД_ТИПА_УСТРОЙСТВА=1 and УСТРОЙСТВО.КОД_ПРИБОРА=? and "
            "НОМЕР_УСТРОЙСТВА Not In(Select НОМЕР_РАЗДЕЛА from РАЗДЕЛ where РАЗДЕЛ.КОД_ТИПА_РАЗДЕЛА=3 and "
            "РАЗДЕЛ.КОД_ПРИБОРА=? )",
            {panel, panel}) > 0 ||
      Count("SELECT Count(*) FROM РАЗДЕЛ WHERE КОД_ТИПА_РАЗДЕЛА=3 and РАЗДЕЛ.КОД_ПРИБОРА=? and НОМЕР_РАЗДЕЛА Not "
            "In(Select НОМЕР_УСТРОЙСТВА from УСТРОЙСТВО where  УСТРОЙСТВО.КОД_ТИПА_УСТРОЙСТВА=1 and "
            "УСТРОЙСТВО.КОД_ПРИБОРА=? )",
            {panel, panel}) > 0)
    return Refuse(
        "БИУ данной версии поддерживает управление устройствами оповещения Дентар, но при условии, что "
        "каждому устройству соответствует сценарий оповещения с таким же номером! Укажите соответствующую "
        "версию БИУ (v1.2 и выше) либо измените конфигурацию прибора и повторите попытку.");
  // Event reactions sit in a partition of the panel; operator commands
  // (event 0) have no partition and are counted by their panel.
  if (Count("SELECT Count(*) FROM СИТУАЦИЯ WHERE КОД_СОБЫТИЯ<>33 and (КОД_РАЗДЕЛА In(Select КОД_РАЗДЕЛА from РАЗДЕЛ "
            "where КОД_ПРИБОРА=? ) or (Nz(КОД_РАЗДЕЛА,0)=0 and КОД_ПРИБОРА=?))",
            {panel, panel}) > 0)
    return Refuse(
        "БИУ данной версии не поддерживает сценарии реакции на события и команды оператора, кроме события "
        "<Пожар>! Укажите соответствующую версию БИУ (v1.2 и выше) либо измените конфигурацию прибора и "
        "повторите попытку.");
  // Every rule for unit version 2 on a version 4 panel has passed.
  return {};
}

// An accepted verdict shows nothing; only a refusal reaches the user, as a box with its message.
bool CheckBiuVersion(std::int32_t panelVersion, std::int32_t biuVersion, std::int32_t panel) {
  const BiuVerdict v = JudgeBiuVersion(panelVersion, biuVersion, panel);
  if (v.accepted) return true;
  ui::MsgBox(QString::fromStdString(v.message), ui::vbCritical | ui::vbOKOnly, QString::fromUtf8(kBiuCheckTitle));
  return false;
}

}  // namespace vx::editors
