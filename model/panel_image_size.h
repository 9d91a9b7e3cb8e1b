#pragma once
// How many bytes a panel's configuration image holds, by panel type: the
// one table the image builder, the key window and the programmer window
// read. Each of them fixes the length for the types it serves and leaves
// the others as they are:
//
//   panel type   bytes   builder   key window   programmer
//   1 to 7        512               yes
//   8, 9         2192     yes       yes          yes
//   10, 22       2528     yes       yes          yes
//   13 to 16     1168     yes       yes          yes
//   17             32                            yes
//   18           1168               yes
//
// The builder's buffer is one byte longer than the image (its upper index
// is the image's length); that last byte is never delivered to a key or a
// programmer file.
#include <optional>

namespace vx::model {

// Who asks for the length.
enum class ImageUse : unsigned char {
  Build,           // the image builder: the upper index of the export buffer
  KeyWrite,        // the key window: the bytes written into a key
  ProgrammerFile,  // the programmer window: the bytes of a programmer file
};

// The image length of a panel type for a use; nothing for a type whose
// length that use leaves as it was.
std::optional<int> PanelImageSize(int panelType, ImageUse use);

}  // namespace vx::model
