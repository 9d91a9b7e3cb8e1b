#include "shell/exit_check.h"

#include "platform/db/recordset.h"

namespace vx::shell {

std::vector<PanelAwaitingProgramming> ReadPanelsAwaitingProgramming(vx::db::Database& db) {
  std::vector<PanelAwaitingProgramming> out;
  // Every marked panel with its type's name (empty for a type the reference
  // lacks). The panels lead the join: they are scanned once and each finds
  // its type by the type's key, where the types leading a right join would
  // walk all panels of every type before the mark is looked at.
  vx::db::Recordset rs = db.OpenRecordset(
      " SELECT Format(НОМЕР_ПРИБОРА,'0000'), ТИП_ПРИБОРА.НАИМЕНОВАНИЕ "
      " FROM ПРИБОР LEFT JOIN ТИП_ПРИБОРА ON ТИП_ПРИБОРА.КОД_ТП = ПРИБОР.КОД_ТП "
      " WHERE ЗАПИСЬ>0 ");
  for (; !rs.Eof(); rs.MoveNext()) out.push_back({rs[0].ToText(), rs[1].ToText()});
  return out;
}

QString ExitCheckText(const std::vector<PanelAwaitingProgramming>& panels) {
  if (panels.empty()) return {};
  QString text = QStringLiteral("Следующие приборы нуждаются в программировании:") + "\n\n";
  for (const auto& p : panels)
    text += QStringLiteral("    -  ") + QString::fromStdString(p.number) + QStringLiteral("  ") +
            QString::fromStdString(p.typeName) + "\n";
  text += "\n";
  text +=
      QStringLiteral("Вы действительно хотите выйти из программы, отложив экспорт обновленных параметров приборов?");
  return text;
}

}  // namespace vx::shell
