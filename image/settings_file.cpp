// The "в файл" command: the settings file of the selected panel, written on
// the main window's common dialog, then the panel marked written.
#include "image/settings_file.h"

#include <QFileInfo>
#include <QWidget>
#include <exception>

#include "core/shared_state.h"
#include "library/exchange_claim.h"
#include "library/panel_marks.h"
#include "library/panel_status.h"
#include "model/codes.h"
#include "model/commands.h"
#include "model/selection_array.h"
#include "platform/app/save_file.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"

namespace vx::image {

namespace {

constexpr int kMaxNameLength = 25;
const QString kCrLf = QStringLiteral("\r\n");
const QString kExportTitle = QStringLiteral("Экспорт параметров прибора");

SettingsClock& Clock() {
  static SettingsClock clock;
  return clock;
}

// A bare name may hold Latin letters, digits and points only.
bool NameCharactersAllowed(const QString& name) {
  for (const QChar c : name) {
    const char16_t u = c.unicode();
    const bool ok = (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'.';
    if (!ok) return false;
  }
  return true;
}

enum class NameCheck { Cancelled, Refused, Accepted };

// Steps of the name: shows the dialog and judges the bare name (the part of
// FileName after its last "/").
NameCheck AskName(ui::FileDialog& dialog) {
  if (!dialog.ShowSave()) return NameCheck::Cancelled;
  const QString fileName = dialog.FileName();
  const QString bare = fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
  const QString trimmed = bare.trimmed();
  if (trimmed.isEmpty()) return NameCheck::Cancelled;
  QString refusal;
  if (trimmed.size() > kMaxNameLength)
    refusal = QStringLiteral("Длина имени файла не должна превышать 25 символов!");
  else if (!NameCharactersAllowed(bare))
    refusal = QStringLiteral("Имя файла может содержать только цифры либо символы латинницы!");
  if (refusal.isEmpty()) return NameCheck::Accepted;
  ui::MsgBox(refusal, ui::vbOKOnly + ui::vbCritical, QString());
  dialog.SetFileName(QString());
  return NameCheck::Refused;
}

QString SuccessText(std::int32_t panelCode) {
  QString text = QStringLiteral("Данные успешно выгружены в файл!") + kCrLf +
                 QStringLiteral(
                     "Для загрузки данных из файла в прибор, разместите файл в корневом каталоге "
                     "USB-накопителя. Затем подключите USB-носитель к БИУ прибора и инициируйте "
                     "операцию импорта настроек из файла.");
  db::Recordset devices = core::Shared().LocalBase.OpenRecordset("Select Count(*) from УСТРОЙСТВО where КОД_ПРИБОРА=?",
                                                                 {db::Value(panelCode)});
  if (!devices.Eof() && devices[0].ToLong() > 0)
    text += kCrLf + kCrLf +
            QStringLiteral(
                "Убедитесь, что Вы используете последнюю версию прошивки для БИУ (1.2.1)! Предыдущие "
                "версии БИУ могут некорректно отображать информацию по устройствам.");
  return text;
}

void ShowFailure(const QString& text) { ui::MsgBox(text, ui::vbOKOnly + ui::vbCritical, kExportTitle); }

QString BuildFailureText(const std::exception& e) {
  return QStringLiteral("Не удалось подготовить данные для выгрузки в файл.") + kCrLf + QString::fromUtf8(e.what()) +
         kCrLf + QStringLiteral("Файл не записан.");
}

}  // namespace

void SetSettingsClock(SettingsClock clock) { Clock() = std::move(clock); }

bool WriteSettingsFile(const QString& path, const SettingsBytes& bytes, QString* error) {
  // A temporary file beside the target, checked on the disk and renamed over
  // it once complete: the target is the new content whole or stays as it was.
  return app::SaveWholeFile(path.toStdString(),
                            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

void ExportSettingsFile(ui::FileDialog& dialog, std::int32_t panelCode) {
  // Delivering the panel's settings marks it written, as a transfer to the
  // panel does: none starts while an exchange with a device runs.
  const library::ExchangeClaim claim =
      library::ClaimExchange(QStringLiteral("экспорт конфигурационных данных прибора в файл"));
  if (!claim) return;
  dialog.SetDialogTitle(QStringLiteral("Укажите файл для экспорта конфигурационных данных"));
  dialog.SetFilter(QStringLiteral("Файлы настроек приборов (*.qcf)|*.qcf"));
  QString path;
  for (;;) {
    const NameCheck check = AskName(dialog);
    if (check == NameCheck::Cancelled) return;
    if (check == NameCheck::Refused) continue;
    path = dialog.FileName();
    if (!QFileInfo::exists(path)) break;
    const int answer =
        ui::MsgBox(QStringLiteral("Файл '") + path + QStringLiteral("' уже существует. Заменить его?"),
                   ui::vbYesNoCancel + ui::vbQuestion, QStringLiteral("Экспорт конфигурационных данных"));
    if (answer == ui::vbYes) break;
    if (answer != ui::vbNo) return;
  }

  SettingsBytes content;
  library::PanelChangeStamp built;
  try {
    built = library::ReadPanelChangeStamp(panelCode);
    content = BuildSettingsContent(panelCode, Clock());
  } catch (const std::exception& e) {
    ShowFailure(BuildFailureText(e));
    return;
  }
  QString reason;
  if (!WriteSettingsFile(path, content, &reason)) {
    ShowFailure(QStringLiteral("Не удалось записать файл '") + path + QStringLiteral("'.") + kCrLf +
                QStringLiteral("Проверьте, что папка доступна для записи и на диске достаточно места.") + kCrLf +
                QStringLiteral("Причина: ") + reason + kCrLf + QStringLiteral("Прибор не отмечен как записанный."));
    return;
  }
  QString text;
  try {
    const bool marked = library::MarkPanelWritten(built);
    text = SuccessText(panelCode);
    if (!marked) text += kCrLf + kCrLf + QString::fromUtf8(library::kChangedSinceBuiltText);
  } catch (const std::exception& e) {
    ShowFailure(QStringLiteral("Файл '") + path +
                QStringLiteral("' записан, но отметить прибор как записанный не удалось.") + kCrLf +
                QString::fromUtf8(e.what()));
    return;
  }
  // An open panel card shows the panel as written now.
  try {
    library::RefreshPanelStatus();
  } catch (const std::exception&) {
    // The file and the mark are written; the card shows them when it is opened again.
  }
  ui::MsgBox(text, ui::vbOKOnly + ui::vbExclamation, kExportTitle);
}

void ExportSettingsFile() {
  QWidget* main = ui::FindForm(QStringLiteral("FMain"));
  ui::FileDialog* dialog = main ? main->findChild<ui::FileDialog*>(QStringLiteral("CDialog")) : nullptr;
  ui::FileDialog own(main);
  const std::int32_t panel = core::Shared().CurrentSelection(model::sel::Code, model::cls::Panel);
  ExportSettingsFile(dialog ? *dialog : own, panel);
}

void RegisterSettingsFileCommands(core::CommandRegistry& commands) {
  commands.Register(model::command::ExportToFile, [] { ExportSettingsFile(); });
  commands.Register(model::command::ProgramMerkanToFile, [] { ExportSettingsFile(); });
}

}  // namespace vx::image
