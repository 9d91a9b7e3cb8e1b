#include "library/key_input.h"

namespace vx::library {

namespace {
KeyInputOpener& Opener() {
  static KeyInputOpener opener;
  return opener;
}
KeySearchHandler& Search() {
  static KeySearchHandler handler;
  return handler;
}
}  // namespace

std::string& KeyIdentifier() {
  static std::string identifier;
  return identifier;
}

int& ExportSize() {
  static int size = 0;
  return size;
}

void SetKeyInputOpener(KeyInputOpener opener) { Opener() = std::move(opener); }

bool OpenKeyInput(int regime) {
  if (!Opener()) return false;
  Opener()(regime);
  return true;
}

void SetKeySearchHandler(KeySearchHandler handler) { Search() = std::move(handler); }

bool OpenKeySearch(const std::string& identifier) {
  if (!Search()) return false;
  Search()(identifier);
  return true;
}

}  // namespace vx::library
