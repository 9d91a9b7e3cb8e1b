#pragma once
// The table sections of the panel card and the site card. Each section owns
// its query, its title and its column widths; the table itself is the
// recordset table printer's.
//
//   1 "Зоны прибора"          3 "Ключи прибора"        4 "Выходы прибора"
//   5 "Разделы прибора"       7 "Оборудование объекта"
//   8 "Ключи объекта"         9 "Персонал объекта"
//
// Sections 1 to 5 are of the selected panel (CurrentSelection(0, 2)),
// 7 to 9 of the selected site (CurrentSelection(0, 1)).
#include <QString>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vx::reports {

namespace section {
inline constexpr int PanelZones = 1;
inline constexpr int PanelKeys = 3;
inline constexpr int PanelOutputs = 4;
inline constexpr int PanelPartitions = 5;
inline constexpr int SiteEquipment = 7;
inline constexpr int SiteKeys = 8;
inline constexpr int SitePersonnel = 9;
}  // namespace section

// The widths of the next table's columns, in per cent of the printable
// width; every section sets all nine.
using ColumnWidthArray = std::array<std::uint8_t, 9>;
ColumnWidthArray& ColumnWidths();

// A section's title and its column widths; std::invalid_argument for an id
// that is not a section.
QString SectionTitle(int id);
std::vector<std::uint8_t> SectionWidths(int id);
// The query of a section; its one parameter is the record's code (a
// panel's or a site's). Section 3 gives its key query; the printed table
// comes from TmpR.
std::string SectionQuery(int id);
// The partitions of one key (its code the parameter), in number order
// (section 3 lists their numbers).
std::string KeyPartitionsQuery();

// Prints one section on the printer surface. Section 3 fills TmpR, reads
// it out and empties it again in one transaction, committed before the
// table is drawn. A failure of its queries or of TmpR is passed to the card
// (the transaction rolled back, TmpR as it was); a failure while the table
// is drawn is the table printer's own.
void PrintCardSection(int id);

}  // namespace vx::reports
