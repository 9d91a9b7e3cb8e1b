#include "shell/exit_check.h"

#include "platform/db/recordset.h"

namespace vx::shell {

std::vector<PanelAwaitingProgramming> ReadPanelsAwaitingProgramming(vx::db::Database& db) {
  std::vector<PanelAwaitingProgramming> out;
  vx::db::Recordset rs = db.OpenRecordset(
      " SELECT Format(НОМЕР_ПРИБОРА,'0000'), ТИП_ПРИБОРА.НАИМЕНОВАНИЕ "
      " FROM ТИП_ПРИБОРА RIGHT JOIN ПРИБОР ON ТИП_ПРИБОРА.КОД_ТП = ПРИБОР.КОД_ТП "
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
  text += QStringLiteral("Вы действительно хотите выйти из программы, отложив экспорт обновленных параметров приборов?");
  return text;
}

}  // namespace vx::shell
