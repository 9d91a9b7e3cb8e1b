#pragma once
// The context-menu commands of the key, employee and access-point cards:
// a new key read through the key-input window (command 1 on a key), the
// key copy (5 on a key), a new employee under a division (2 on a division).
#include <cstdint>
#include <functional>
#include <string>

namespace vx::editors {

// What the key-input window gives back.
struct KeyReading {
  std::string identifier;        // "" when nothing was read or the user gave up
  int presetNumber = 0;          // a number the window chose (a virtual key), 0 none
  std::int32_t existingKey = 0;  // the panel already has this key and the user chose to open it
};
// Reads the identifier of a new key for the current panel (the key-input
// window installs itself at start-up). Without a reader the add command is
// not available.
using KeyReader = std::function<KeyReading()>;
void SetKeyReader(KeyReader reader);
bool HasKeyReader();
// The program's reader: the key-input window in its new-key regime
// (library::OpenKeyInput(0)); nothing read when no window is installed.
KeyReading ReadKeyThroughKeyWindow();

// Command 1 on a key: reads the identifier and opens CFKey on a new key
// (or on the existing key the reader names). False when no reader is
// installed.
bool AddKeyCommand();
// Command 2 on a division: CFPersonal on a new employee of that division.
void AddEmployeeCommand();

// Makes CFKey, CFPersonal, CFGangway and FCopyKey loadable.
void RegisterKeyCards();

}  // namespace vx::editors
