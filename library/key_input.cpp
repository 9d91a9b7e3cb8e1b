#include "library/key_input.h"

#include <QString>

#include "library/exchange_claim.h"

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
  // The window talks to the readers (and may search the ports for the USB
  // reader): an exchange of its own, but for the key written by the export
  // driver, whose claim it runs under.
  ExchangeClaim claim;
  if (regime != 2) {
    claim = ClaimExchange(QStringLiteral("чтение ключа"));
    if (!claim) {
      KeyIdentifier().clear();
      return true;
    }
  }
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
