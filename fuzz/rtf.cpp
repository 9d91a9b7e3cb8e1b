// The RTF reader of the rich-text view, and the rendering of what it read
// into a text document. The first input byte picks how the rest becomes a
// text: as UTF-8, or byte for byte (every code unit up to 0xFF).
#include <QApplication>
#include <QByteArray>
#include <QString>
#include <QTextDocument>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/ui/rich_text_view.h"

namespace {
QApplication* g_app = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  g_app = new QApplication(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const char* rest = reinterpret_cast<const char*>(data + 1);
  const int length = static_cast<int>(size - 1);
  const QString text = (data[0] & 1) ? QString::fromLatin1(rest, length) : QString::fromUtf8(rest, length);
  const vx::ui::RtfDocument document = vx::ui::ParseRtf(text);
  if (document.paragraphs.empty()) {
    std::fprintf(stderr, "rtf: a document without a paragraph\n");
    std::abort();
  }
  (void)document.PlainText();
  QTextDocument target;
  vx::ui::RenderRtf(document, &target);
  return 0;
}
