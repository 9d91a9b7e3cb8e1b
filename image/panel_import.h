#pragma once
// The import of a panel image read back through the USB programmer: the
// image in library::ExportBuffer() (signature at bytes 0 and 1) becomes a
// new panel of a site, with its blocks, outputs, partitions, zones, keys
// and the keys' partition links (import_records.h decodes it).
//
// The new panel is numbered one above the highest НОМЕР_ПРИБОРА of all
// sites, described "Импортирован из USB-программатора", marked changed and
// not written (ЗАПИСЬ 1, ВРЕМЯ_ИЗМЕНЕНИЯ now, ВРЕМЯ_ВЫГРУЗКИ Null), with an
// empty schedule (1152 zero bytes). Every record's ДАННЫЕ is the image of a
// new record of its class and type with the decoded parameters written in.
// No journal row is written.
//
// Rows are written in this order, each referring only to rows before it:
// ПРИБОР, БЛОК, ВЫХОД, РАЗДЕЛ, ЗОНА, then each КЛЮЧИ row followed by its
// [Р-К] row. All of them are one transaction on LocalBase: a failure leaves
// no row of the panel.
#include <cstdint>

#include "image/import_records.h"

namespace vx::image {

inline constexpr char kImportFailedText[] =
    "Невозможно выполнить импорт! Конфигурационные данные прибора некорректны или поврежден файл!";
inline constexpr char kImportedPanelText[] = "Импортирован из USB-программатора";
inline constexpr char kReadBackDumpFile[] = "arrRead.bin";

// The program's entry (the programmer's importer). Writes ExportBuffer()
// whole to "arrRead.bin" (library::WriteImageDump), decodes it, writes the
// panel into site `siteCode`, inserts its node into tree 1 under the site
// and selects it (when the tree shows the site), and leaves the new panel's
// code and type in CurrentSelection (class 2). Any failure (the dump cannot
// be written, the image is not importable, a database error) shows
// kImportFailedText (critical icon, OK, the program's title) and writes
// nothing; returns false then. A site that does not exist is such a
// failure.
bool ImportPanelImage(std::int32_t siteCode);

// Writes a decoded panel into site `siteCode` in one transaction on
// LocalBase (settling its zones first) and fills in the codes of its
// records. The selection is as it was when it returns. db::DbError (or
// ImportRefused for a site that does not exist, or parameter metadata the
// images need but LocalBase lacks) reaches the caller with nothing written.
// Returns the panel's code.
std::int32_t InsertImportedPanel(ImportedPanel& panel, std::int32_t siteCode);

}  // namespace vx::image
