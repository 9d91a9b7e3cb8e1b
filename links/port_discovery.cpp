// Finding the port of a panel: a probe on each COM port in turn, judged by
// the length of the answer alone (and, for a type-11 panel when asked, the
// firmware version it reports), then the port found opened for the
// exchange.
#include "core/settings.h"
#include "core/shared_state.h"
#include "links/panel_link.h"
#include "platform/db/recordset.h"
#include "platform/serial/serial_error.h"
#include "platform/ui/message_box.h"

namespace vx::links {

namespace {
constexpr int kOlminProbeReply = 38;
constexpr int kPeltanProbeReply = 25;
constexpr int kVersionByte = 32;
constexpr int kLastSilentPort = 15;
constexpr int kTypeMismatch = 13;
}  // namespace

bool PanelLink::OpenPanelPort(int panelType, bool versionCheck) {
  core::PortSettings& ports = core::Ports();
  try {
    if (panelType == 11 || panelType == 17) {
      int found = 0;
      if (panelType == 11) {
        BuildPanelFrame(olmin::kProbe, false, true, kOlminFamily);
        found = ScanPanelPorts(kOlminProbeReply, versionCheck);
      } else {
        BuildPanelFrame(peltan::kProbe, false, true, kPeltanFamily);
        found = ScanPanelPorts(kPeltanProbeReply, false);
      }
      ports.PanelPort = static_cast<std::uint8_t>(found);
      if (found == 0) {
        CloseBar();
        ui::MsgBox(QStringLiteral("Устройство не обнаружено!"), ui::vbCritical);
        return false;
      }
    }
    if (port_->IsOpen()) port_->Close();
    port_->SetPortMap(core::ComPorts());
    port_->SetPortNumber(ports.PanelPort);
    port_->SetSettings("9600,n,8,1");
    port_->SetDTREnable(true);
    port_->SetRTSEnable(false);
    port_->Open();
    return true;
  } catch (const serial::SerialError& e) {
    CloseBar();
    const QString title = QStringLiteral("Ошибка связи");
    if (e.Number() == serial::err::InvalidPortNumber)
      ui::MsgBox(QStringLiteral("Неверно указан порт!"), ui::vbCritical, title);
    else if (e.Number() == serial::err::PortInUse)
      ui::MsgBox(QStringLiteral("Порт занят! Закройте все программы, использующие СОМ-порт №") +
                     QString::number(ports.PanelPort) + QStringLiteral(" и повторите попытку!"),
                 ui::vbCritical, title);
    else if (e.Number() == kTypeMismatch)
      ui::MsgBox(QStringLiteral("Ошибка подключения через СОМ-порт!"), ui::vbCritical, title);
    // Any other failure of the port ends the command without a message.
  } catch (const std::exception&) {
    // A probe that could not be built ends the command without a message.
    CloseBar();
  }
  return false;
}

int PanelLink::ScanPanelPorts(int replyLength, bool versionCheck) {
  if (port_->IsOpen()) port_->Close();
  port_->SetPortMap(core::ComPorts());
  int number = 1;
  for (;;) {
    try {
      port_->SetPortNumber(number);
      port_->Open();
    } catch (const std::exception&) {
      try {
        if (port_->IsOpen()) port_->Close();
      } catch (const std::exception&) {
        // best effort: the scan goes on with the next number
      }
      if (++number > kLastScanPort) return 0;
      continue;
    }
    try {
      port_->Output(SendBuffer);
      // The answer is counted when the wait is over; it ends early only
      // once more bytes have come than the panel sends (they can only grow).
      port_->WaitForInput(replyLength + 1, waits_.probe);
      const int count = port_->InBufferCount();
      if (count == replyLength) {
        port_->SetInputLen(replyLength);
        ReceiveBuffer = port_->Input();
        if (versionCheck && replyLength == kOlminProbeReply) {
          db::Recordset rs = core::Shared().LocalBase.OpenRecordset("Select * from ПРИБОР where КОД_ПРИБОРА=?",
                                                                    {db::Value(exchange_.panel)});
          if (!rs.Eof()) {
            const char c = static_cast<char>(ReceiveBuffer[kVersionByte]);
            const int reported = c >= '0' && c <= '9' ? c - '0' : 0;
            const int stored = rs["ВЕРСИЯ"].IsNull() ? 0 : rs["ВЕРСИЯ"].ToLong();
            if (reported != stored) {
              port_->Close();
              ui::MsgBox(QStringLiteral("Несоответствие версии прибора! К СОМ-порту №") + QString::number(number) +
                             QStringLiteral(" подключен прибор версии ") + QString::number(reported) +
                             QStringLiteral(", тогда как в настройках указано, что это прибор версии ") +
                             QString::number(stored) +
                             QStringLiteral(". Укажите в настройках прибора правильную версию и повторите попытку."),
                         ui::vbCritical, QStringLiteral("Программирование прибора Ольмин-100"));
              return 0;
            }
          }
        }
        port_->Close();
        return number;
      }
      port_->Close();
    } catch (const std::exception&) {
      try {
        if (port_->IsOpen()) port_->Close();
      } catch (const std::exception&) {
        // best effort: the scan is over; the next one closes a port still open before it opens one
      }
      return 0;
    }
    if (number >= kLastSilentPort) return 0;
    ++number;
  }
}

}  // namespace vx::links
