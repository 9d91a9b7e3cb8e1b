#pragma once
// Panel images as the rest of the program asks for them.
//
// A panel image is the byte array a panel takes as its configuration, or
// the body of one request to a panel over its COM port. image/ builds it
// (by the ExportCommand/ExportPart/ExportByte/ExportBit rules of LocalBase,
// or for command 4 of panel types 10 and 22 by the fixed layout) and
// installs its builder here at start; the key writer, the USB programmer,
// the COM exchange and the settings export call the functions below and
// never reach into image/.
//
// Two ways in:
//   - BuildPanelImageBytes / BuildCommandBody: a pure build for a given
//     panel (and key), giving the bytes or an error text that names the rule
//     row that failed. No window, no file, no shared buffer is touched.
//   - BuildPanelImage: the program's entry for the selected panel. It shows
//     a failure to the user, lets the user retry a bounded number of times,
//     and on success leaves the image in ExportBuffer() and writes it to
//     "arrProg.bin" in the program folder. On failure ExportBuffer() is
//     emptied and the dump file is left as it was: nothing stale is
//     delivered as the new image.
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "library/panel_marks.h"

namespace vx::library {

using ImageBytes = std::vector<std::uint8_t>;

// The shared image buffer: the image the last build (or a read from the
// USB programmer) left, which the transfer windows and the COM frame
// builder read. Index 0 is the image's first byte.
ImageBytes& ExportBuffer();
// The stamp of the panel whose image BuildPanelImage left in ExportBuffer(),
// read before the build (a transfer that delivered the image marks the
// panel written with it, MarkPanelWritten); no panel when the buffer holds
// no image built for one.
PanelChangeStamp& ExportBufferStamp();

// What to build the image for: the panel's record code (КОД_ПРИБОРА) and,
// for the single-key record (command 46), the key's record code
// (КОД_КЛЮЧА; 0 when there is no key).
struct PanelImageRequest {
  std::int32_t panelCode = 0;
  std::int32_t keyCode = 0;
};

struct PanelImageResult {
  ImageBytes bytes;   // the image; empty on failure
  std::string error;  // empty on success; names the rule row or step that failed
  // The line the program's message box shows under the error:
  // "Error put data!" for a value that could not be put into the image,
  // "Error exportdata create!" for any other failure of the build.
  std::string context;
  bool ok() const { return error.empty(); }
};

using PanelImageBuilder = std::function<PanelImageResult(std::int32_t commandId, const PanelImageRequest&)>;

// Installs the builder (image/ does, at start); an empty function removes it.
void SetPanelImageBuilder(PanelImageBuilder builder);

// The image of ExportCommand `commandId` for the request. Without an
// installed builder the result is an error.
PanelImageResult BuildPanelImageBytes(std::int32_t commandId, const PanelImageRequest& request);

// The body of the request numbered `commandNum` of panel family `arrayId`
// (ТИП_ПРИБОРА.ArrayID; 5 for type 11, 7 for type 17): the image of the
// ExportCommand row with that ArrayID and CommandNum. A missing row is an
// error.
PanelImageResult BuildCommandBody(std::int32_t arrayId, std::int32_t commandNum, const PanelImageRequest& request);

// How many times BuildPanelImage tries a build that keeps failing before it
// gives up (the user confirms each failure's message first).
inline constexpr int kImageBuildAttempts = 3;

// The program's build of command `commandId` for the selected panel
// (CurrentSelection code of class 2) and key (code of class 7), under the
// hourglass pointer. True when the image is in ExportBuffer() and in the dump
// file. A failure is shown as its error, a line break and its context line
// (OK only, the program's title); after the user confirms, the build is
// tried again, up to kImageBuildAttempts times in all; then it gives up with
// False and an empty ExportBuffer().
bool BuildPanelImage(std::int32_t commandId);

// Writes `bytes` whole to `fileName` in the program folder, replacing the
// file (an older, longer file leaves no tail). The file appears complete or
// not at all (app::SaveWholeFile). False, with the reason in `why` when
// given, when it cannot be written.
bool WriteImageDump(const std::string& fileName, const ImageBytes& bytes, QString* why = nullptr);

// The folder WriteImageDump writes to: the program folder unless a test set
// another (an empty text restores the program folder).
void SetImageDumpFolder(const std::string& folder);
std::string ImageDumpFolder();

}  // namespace vx::library
