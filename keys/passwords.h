#pragma once
// Numeric passwords and the identifier checks of the key window, against
// the keys table КЛЮЧИ. Identifiers go to the database as bound values.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/database.h"

namespace vx::keys {

// The smallest typed password; generated ones lie in
// [kGeneratedPasswordLow, kGeneratedPasswordLow + kGeneratedPasswordSpan].
inline constexpr std::int32_t kMinTypedPassword = 1000;
inline constexpr std::int32_t kGeneratedPasswordLow = 127;
inline constexpr std::int32_t kGeneratedPasswordSpan = 9999882;

// Cleans a typed text: drops "+", "-", ",", "." and the blanks at both
// ends, cuts to 7 characters, and while it is not a number takes out its
// first character that is not a digit and starts again. Empty when no digit
// is left.
std::string CleanPasswordText(const std::string& text);
// The value of a typed password (0 when it is not one or below 1000).
std::int32_t TypedPasswordValue(const std::string& text);

// The key number of the panel's key whose identifier is exactly `value`.
std::optional<std::int32_t> PanelPasswordNumber(db::Database& db, std::int32_t panel, std::int32_t value);

// Whether the panel has a key whose identifier ends in the same 14
// characters.
bool PanelHasKey(db::Database& db, std::int32_t panel, const std::string& identifier);
// Whether some key of any panel ends in the same 14 characters.
bool KeyRegistered(db::Database& db, const std::string& identifier);
// For a key read during password entry: nothing when a key of any panel has
// exactly this identifier, else the number it gets (256, or one more than
// the panel's highest above 255).
std::optional<std::int32_t> VirtualKeyNumber(db::Database& db, std::int32_t panel, const std::string& identifier);

// A generated password no panel has. `random` gives fractions in [0, 1).
std::int32_t GeneratePassword(db::Database& db, const std::function<float()>& random);

struct PasswordEntry {
  std::string text;  // "<" identifier ">" - surname and initials
  std::int32_t keyCode = 0;
};
// The panel's passwords (identifiers shorter than 14 characters).
std::vector<PasswordEntry> PanelPasswords(db::Database& db, std::int32_t panel);

struct PasswordKey {
  std::int32_t keyCode = 0;
  std::int32_t keyType = 0;
  std::int32_t number = 0;
  std::string identifier;
};
std::optional<PasswordKey> ReadPasswordKey(db::Database& db, std::int32_t keyCode, std::int32_t panel);

// Writes `identifier` into every key whose identifier ends in the same 14
// characters; returns how many.
int BindKeyIdentifier(db::Database& db, const std::string& identifier);

}  // namespace vx::keys
