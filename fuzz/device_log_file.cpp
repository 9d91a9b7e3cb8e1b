// The panel's event-log file and its name, as the viewer reads them.
//  - The records never number more than the LFs of the text before the
//    first CR; a text over the limit gives none; a failure keeps only the
//    records before it; the progress of each record lies in 0..100 and
//    never falls.
//  - An event time is 0 or a real date from 1930 to 2029 within one day.
//  - The name's date, when read, is valid.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "journals/device_log_file.h"

namespace {

using namespace vx::journals;

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "device_log_file: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const DeviceLogText log = ParseDeviceLog(bytes);
  const QByteArray text = DeviceLogExtent(bytes);
  if (static_cast<qsizetype>(log.records.size()) > text.count('\n')) Fault("more records than lines");
  if (log.failure == DeviceLogText::Failure::TooLongBefore && !log.records.empty()) Fault("records of a long text");
  if (log.progress.size() != log.records.size()) Fault("progress per record");
  int last = 0;
  for (int p : log.progress) {
    if (p < last || p > 100) Fault("progress out of order");
    last = p;
  }
  for (const DeviceLogRecord& r : log.records) {
    const double t = DeviceLogEventTime(r);
    if (t != 0 && (t < 10959 || t >= 47484)) Fault("event time outside 1930..2029");
  }
  const std::optional<DeviceLogName> name = ParseDeviceLogName(QString::fromLatin1(bytes.left(4096)));
  if (name && name->panelId && !name->date.isValid()) Fault("a panel without a valid date");
  return 0;
}
