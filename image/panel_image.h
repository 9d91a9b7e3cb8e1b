#pragma once
// The panel image builder: the image of one ExportCommand for one panel.
//
// A command's image is laid out by its rule rows (LocalBase):
//   ExportPart   in ascending PartID: BeginPoint, Size, and either a
//                Conversion with its source (one value for the whole part)
//                or bytes; an Iteration "table.field" repeats a part of
//                bytes once for each row of that table of the panel, the
//                slot of a row at BeginPoint + (field - 1) * Size;
//   ExportByte   in ascending ByteID: a converted byte, or a byte assembled
//                from bit fields; every byte row moves on by one byte;
//   ExportBit    in ascending BitID: a field of Size bits, from bit 0 up.
// Inside an iterated part a source query (not a number) is narrowed to the
// slot's row by " AND table.field=<value>" appended to it, so iterated
// sources end in a WHERE clause.
//
// Then, by the panel's type (ТИП_ПРИБОРА КОД_ТП), the image gets its size:
// upper index 2192 for types 8 and 9, 2528 for 10 and 22, 1168 for 13 to
// 16; other types keep the length the rules gave. Commands 3 and 6 get the
// key records (identifier bytes of key N at 144 + 16 (N - 1)) and the check
// byte at 143 over bytes 16 .. 143 + 16 M (M the highest key written);
// command 46 gets the selected key's record (access byte 1, identifier bytes
// 2..8). Command 4 of panel types 10 and 22 is the fixed image instead
// (BuildFixedPanelImage). A part numbered 528 ends the parts for a panel of
// version 1.
//
// Where the builder differs from a plain reading of the rules, for safety:
//   - a parameter item inside a source query reads the record the query
//     names, whatever record of that class is selected;
//   - a bit field's value must fit its width (True counts as 1);
//   - a slot or key record that would lie beyond a fixed-size image, a key
//     numbered below 1, and any failure end the build with an error naming
//     the rule row (or the key); no image is given then;
//   - a command that reads the panel's outputs (and the fixed image) is
//     refused while the panel has an output its image cannot take
//     (library/output_slots.h), the error naming that output.
#include <array>
#include <cstdint>
#include <string>

#include "library/panel_image.h"

namespace vx::image {

// The image of ExportCommand `commandId` for the request (its panel and
// key; panel 0: no panel record, for the requests to a panel the database
// does not know). Reads LocalBase through core::Shared(); sets the selection's codes
// of the panel (class 2, code and type) and the key (class 7) for the build
// and puts the selection back after. Writes no file and no shared buffer.
library::PanelImageResult BuildImage(std::int32_t commandId, const library::PanelImageRequest& request);

// The fixed image of a panel of type 10 or 22 (2529 bytes, "M" and "D" or
// "G" at bytes 1 and 2, line table, output modes at 516, option bits at 517,
// check byte at 527, key table from 528). A missing panel, an output the
// image cannot take, a line numbered outside 1..250, more than 250 keys, a
// missing output 1..4, a Null or a byte sum past 255 give an error and no
// image.
library::PanelImageResult BuildFixedPanelImage(std::int32_t panelCode);

// The seven identifier bytes of a key identifier: a numeric text shorter
// than 16 characters (a password) is first made its pseudo key; byte i is
// the hex pair at characters 15 - 2i and 16 - 2i (from 1); a missing pair
// or one that is not hex gives 0.
std::array<std::uint8_t, 7> IdentifierBytes(const std::string& identifier);

// Installs BuildImage as the program's panel image builder
// (library::SetPanelImageBuilder).
void InstallPanelImageBuilder();

}  // namespace vx::image
