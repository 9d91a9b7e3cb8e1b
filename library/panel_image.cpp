/*
 * Connects callers to the installed image builder and keeps the shared image buffer.
 * BuildPanelImageBytes and BuildCommandBody are plain builds that return bytes or an error.
 * BuildPanelImage builds for the current selection and shows each failure before retrying. On
 * success it stores the bytes in ExportBuffer, with the panel's change stamp read just before the
 * build, and writes them to the dump file. The builder, buffer, stamp and dump folder are
 * function-local statics shared across calls.
 */
#include "library/panel_image.h"

#include <QFile>
#include <QString>
#include <exception>
#include <string>

#include "core/shared_state.h"
#include "model/codes.h"
#include "platform/app/installation.h"
#include "platform/app/save_file.h"
#include "platform/db/recordset.h"
#include "platform/ui/cursor.h"
#include "platform/ui/message_box.h"

namespace vx::library {

namespace {

PanelImageBuilder& Builder() {
  static PanelImageBuilder builder;
  return builder;
}

std::string& DumpFolder() {
  static std::string folder;
  return folder;
}

// An error result with no bytes and the generic build-failure context line.
PanelImageResult Failure(std::string error) {
  PanelImageResult r;
  r.error = std::move(error);
  r.context = "Error exportdata create!";
  return r;
}

}  // namespace

ImageBytes& ExportBuffer() {
  static ImageBytes buffer;
  return buffer;
}

PanelChangeStamp& ExportBufferStamp() {
  static PanelChangeStamp stamp;
  return stamp;
}

void SetPanelImageBuilder(PanelImageBuilder builder) { Builder() = std::move(builder); }

PanelImageResult BuildPanelImageBytes(std::int32_t commandId, const PanelImageRequest& request) {
  if (!Builder()) return Failure("Образ прибора не построен: построитель образов не подключён к программе");
  return Builder()(commandId, request);
}

PanelImageResult BuildCommandBody(std::int32_t arrayId, std::int32_t commandNum, const PanelImageRequest& request) {
  std::int32_t commandId = 0;
  try {
    vx::db::Recordset rs =
        core::Shared().LocalBase.OpenRecordset("SELECT CommandID FROM ExportCommand WHERE ArrayID=? AND CommandNum=?",
                                               {vx::db::Value(arrayId), vx::db::Value(commandNum)});
    // A missing or null CommandID is an error, rather than a build of command 0.
    if (rs.Eof() || rs[0].IsNull())
      return Failure("Среди правил образов (ExportCommand) нет запроса " + std::to_string(commandNum) +
                     " для семейства приборов " + std::to_string(arrayId));
    commandId = rs[0].ToLong();
  } catch (const std::exception& e) {
    return Failure(std::string("Не удалось прочитать правила образов (ExportCommand): ") + e.what());
  }
  return BuildPanelImageBytes(commandId, request);
}

bool BuildPanelImage(std::int32_t commandId) {
  core::SharedState& s = core::Shared();
  PanelImageRequest request;
  request.panelCode = s.CurrentSelection(model::sel::Code, model::cls::Panel);
  request.keyCode = s.CurrentSelection(model::sel::Code, model::cls::Key);
  // Each attempt reads the stamp and builds again from scratch, so edits made while a failure
  // message was open are picked up.
  for (int attempt = 1; attempt <= kImageBuildAttempts; ++attempt) {
    PanelImageResult r;
    PanelChangeStamp stamp;
    {
      // The hourglass scope ends before the message box, so the pointer is normal while the user
      // reads the failure.
      ui::HourglassCursor hourglass;
      // The panel as it is before anything of it is read for the image.
      try {
        // The stamp is read before the build, so any later change to the panel makes
        // MarkPanelWritten's comparison fail and the panel stays marked as changed.
        stamp = ReadPanelChangeStamp(request.panelCode);
        r = BuildPanelImageBytes(commandId, request);
      } catch (const std::exception& e) {
        r = Failure(std::string("Не удалось прочитать отметки прибора: ") + e.what());
      }
      QString why;
      // A build whose dump file cannot be written counts as failed: the buffer is filled only when
      // the file was written too.
      if (r.ok() && !WriteImageDump("arrProg.bin", r.bytes, &why)) {
        r.error = "Не удалось записать файл arrProg.bin в папку " + ImageDumpFolder() + ". " + why.toStdString();
        r.context = "Error exportdata create!";
      }
    }
    if (r.ok()) {
      ExportBuffer() = std::move(r.bytes);
      ExportBufferStamp() = stamp;
      return true;
    }
    // Each failure empties both the buffer and the stamp, so a transfer cannot deliver, or mark
    // written, an older image.
    ExportBuffer().clear();
    ExportBufferStamp() = {};
    ui::MsgBox(QString::fromStdString(r.error + "\n" + r.context), ui::vbOKOnly);
  }
  return false;
}

void SetImageDumpFolder(const std::string& folder) { DumpFolder() = folder; }

std::string ImageDumpFolder() { return DumpFolder().empty() ? app::ProgramFolder() : DumpFolder(); }

bool WriteImageDump(const std::string& fileName, const ImageBytes& bytes, QString* why) {
  return app::SaveWholeFile(ImageDumpFolder() + "/" + fileName,
                            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), why);
}

}  // namespace vx::library
