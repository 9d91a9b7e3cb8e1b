#include "keys/passwords.h"

#include <cmath>

#include "keys/reader_frames.h"
#include "platform/db/recordset.h"

namespace vx::keys {

namespace {

bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string Step1(std::string s) {
  std::string out;
  for (char c : s)
    if (c != '+' && c != '-' && c != ',' && c != '.') out.push_back(c);
  const std::size_t b = out.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  const std::size_t e = out.find_last_not_of(' ');
  out = out.substr(b, e - b + 1);
  // Seven characters, counted as characters (a Cyrillic letter is one).
  std::size_t at = 0;
  for (int n = 0; n < 7 && at < out.size(); ++n) {
    const unsigned char c = static_cast<unsigned char>(out[at]);
    at += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  }
  return out.substr(0, std::min(at, out.size()));
}

std::int32_t Long(db::Recordset& rs, int field = 0) { return rs.Eof() || rs[field].IsNull() ? 0 : rs[field].ToLong(); }

}  // namespace

std::string CleanPasswordText(const std::string& text) {
  std::string s = text;
  for (;;) {
    s = Step1(s);
    if (AllDigits(s)) return s;
    if (s.empty()) return {};
    std::size_t at = 0;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
    const unsigned char c = static_cast<unsigned char>(s[at]);
    const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    s.erase(at, len);
  }
}

std::int32_t TypedPasswordValue(const std::string& text) {
  const std::string clean = CleanPasswordText(text);
  if (clean.empty()) return 0;
  const long long v = std::stoll(clean);  // at most 7 digits
  return v < kMinTypedPassword ? 0 : static_cast<std::int32_t>(v);
}

std::optional<std::int32_t> PanelPasswordNumber(db::Database& db, std::int32_t panel, std::int32_t value) {
  db::Recordset rs = db.OpenRecordset("SELECT НОМЕР_КЛЮЧА FROM КЛЮЧИ WHERE ИДЕНТИФИКАТОР=? and КОД_ПРИБОРА=?",
                                      {db::Value(std::to_string(value)), db::Value(panel)});
  if (rs.Eof()) return std::nullopt;
  return Long(rs);
}

bool PanelHasKey(db::Database& db, std::int32_t panel, const std::string& identifier) {
  db::Recordset rs =
      db.OpenRecordset("SELECT ИДЕНТИФИКАТОР, КОД_ПРИБОРА FROM КЛЮЧИ WHERE КОД_ПРИБОРА=? AND Right(ИДЕНТИФИКАТОР,14)=?",
                       {db::Value(panel), db::Value(KeyMatchPart(identifier))});
  return !rs.Eof();
}

bool KeyRegistered(db::Database& db, const std::string& identifier) {
  db::Recordset rs = db.OpenRecordset("SELECT КОД_КЛЮЧА, ИДЕНТИФИКАТОР FROM КЛЮЧИ WHERE Right(ИДЕНТИФИКАТОР,14)=?",
                                      {db::Value(KeyMatchPart(identifier))});
  return !rs.Eof();
}

std::optional<std::int32_t> VirtualKeyNumber(db::Database& db, std::int32_t panel, const std::string& identifier) {
  db::Recordset count = db.OpenRecordset("SELECT Count(*) FROM КЛЮЧИ WHERE ИДЕНТИФИКАТОР=?", {db::Value(identifier)});
  if (Long(count) > 0) return std::nullopt;
  db::Recordset rs = db.OpenRecordset(
      "SELECT iif(isnull(Max(НОМЕР_КЛЮЧА))=True,256,Max(НОМЕР_КЛЮЧА)+1) FROM КЛЮЧИ WHERE КОД_ПРИБОРА=? and "
      "НОМЕР_КЛЮЧА>255",
      {db::Value(panel)});
  return rs.Eof() || rs[0].IsNull() ? 256 : Long(rs);
}

std::int32_t GeneratePassword(db::Database& db, const std::function<float()>& random) {
  for (;;) {
    const float r = random();
    const auto v = static_cast<std::int32_t>(
        std::nearbyint(static_cast<double>(r) * kGeneratedPasswordSpan + kGeneratedPasswordLow));
    if (v < kGeneratedPasswordLow || v > kGeneratedPasswordLow + kGeneratedPasswordSpan) continue;
    db::Recordset rs = db.OpenRecordset("SELECT Count(*) FROM КЛЮЧИ WHERE Len(ИДЕНТИФИКАТОР)<14 AND ИДЕНТИФИКАТОР=?",
                                        {db::Value(std::to_string(v))});
    if (Long(rs) == 0) return v;
  }
}

std::vector<PasswordEntry> PanelPasswords(db::Database& db, std::int32_t panel) {
  std::vector<PasswordEntry> out;
  db::Recordset rs = db.OpenRecordset(
      " SELECT '<' & КЛЮЧИ.ИДЕНТИФИКАТОР & '>' as Пароль, КЛЮЧИ.КОД_КЛЮЧА, "
      " ПЕРСОНАЛ.ФАМИЛИЯ & ' ' & Ucase(Left(ПЕРСОНАЛ.ИМЯ,1)) & '. ' & Ucase(Left(ПЕРСОНАЛ.ОТЧЕСТВО,1)) & '.' as "
      "Сотрудник "
      " FROM КЛЮЧИ LEFT JOIN ПЕРСОНАЛ ON КЛЮЧИ.КОД_ПЕРСОНАЛА=ПЕРСОНАЛ.КОД_ПЕРСОНАЛА "
      " WHERE Len(ИДЕНТИФИКАТОР)<14 AND КОД_ПРИБОРА=?",
      {db::Value(panel)});
  for (; !rs.Eof(); rs.MoveNext()) {
    PasswordEntry e;
    e.text =
        (rs[0].IsNull() ? std::string() : rs[0].ToText()) + " - " + (rs[2].IsNull() ? std::string() : rs[2].ToText());
    e.keyCode = Long(rs, 1);
    out.push_back(std::move(e));
  }
  return out;
}

std::optional<PasswordKey> ReadPasswordKey(db::Database& db, std::int32_t keyCode, std::int32_t panel) {
  db::Recordset rs = db.OpenRecordset(
      " SELECT ПЕРСОНАЛ.КОД_ПЕРСОНАЛА, КЛЮЧИ.ИДЕНТИФИКАТОР, КЛЮЧИ.НОМЕР_КЛЮЧА, КЛЮЧИ.КОД_КЛЮЧА, КЛЮЧИ.КОД_ТИПА_КЛЮЧА "
      " FROM КЛЮЧИ LEFT JOIN ПЕРСОНАЛ ON КЛЮЧИ.КОД_ПЕРСОНАЛА=ПЕРСОНАЛ.КОД_ПЕРСОНАЛА "
      " WHERE КОД_КЛЮЧА=? and КОД_ПРИБОРА=?",
      {db::Value(keyCode), db::Value(panel)});
  if (rs.Eof()) return std::nullopt;
  PasswordKey k;
  k.identifier = rs[1].IsNull() ? std::string() : rs[1].ToText();
  k.number = Long(rs, 2);
  k.keyCode = Long(rs, 3);
  k.keyType = Long(rs, 4);
  return k;
}

int BindKeyIdentifier(db::Database& db, const std::string& identifier) {
  db.Execute("UPDATE КЛЮЧИ SET ИДЕНТИФИКАТОР=? WHERE Right(ИДЕНТИФИКАТОР,14)=?",
             {db::Value(identifier), db::Value(KeyMatchPart(identifier))});
  return static_cast<int>(db.RecordsAffected());
}

}  // namespace vx::keys
