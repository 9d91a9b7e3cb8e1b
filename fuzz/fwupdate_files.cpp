// What the firmware update window reads from outside: the CP1251 notes file
// (lines ending at CR, CR LF or LF) and the port names of its list. The
// notes text is one "\n"-ended line per line of the file.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fwupdate/loader_command.h"
#include "fwupdate/program_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
  const QString notes = vx::fwupdate::NotesText(bytes);
  if (!notes.isEmpty() && !notes.endsWith('\n')) {
    std::fprintf(stderr, "fwupdate: notes not ended by a line end\n");
    std::abort();
  }
  if (notes.contains('\r')) {
    std::fprintf(stderr, "fwupdate: a CR left in the notes\n");
    std::abort();
  }
  if (const auto port = vx::fwupdate::PortFromText(QString::fromUtf8(bytes))) {
    if (*port < 1 || *port > 16 || vx::fwupdate::PortFromText(vx::fwupdate::PortText(*port)) != port) {
      std::fprintf(stderr, "fwupdate: a port read outside 1-16 or not read back\n");
      std::abort();
    }
  }
  return 0;
}
