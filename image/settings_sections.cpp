// The content of the settings file: the sections of one panel, built from
// the configuration in LocalBase, framed and put one after the other in the
// order the display unit's version asks for (see settings_file.h).
//
// Every record starts zero-filled and is filled field by field through
// Record, which refuses a value that does not fit its field instead of
// cutting it: a wrong number in the display unit is worse than no file.
//
// The records that other records name (executive devices, partitions,
// functions, situations, reactions) are named by an identifier of the
// panel's file (Identifiers): the record's key while every key of its kind
// fits the kind's field, else a number of the file's own, so that a data
// file whose counters have run past a byte or two never gets a file with
// cut or clashing names.
#include <QString>
#include <algorithm>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/shared_state.h"
#include "image/panel_image.h"
#include "image/settings_file.h"
#include "library/conversions.h"
#include "library/panel_image.h"
#include "platform/db/ole_date.h"
#include "platform/db/recordset.h"
#include "platform/text/cp1251.h"

namespace vx::image {

using vx::db::Recordset;
using vx::db::Value;

namespace {

// Run adds this id once, after every other section, as a record of a single zero byte.
constexpr std::uint16_t kEndSection = 255;
// The device slots of a notification-zone record (section 7).
constexpr int kNotificationSlots = 18;

// A sentence put after a colon: from a small letter.
std::string LowerFirst(const std::string& text) {
  // The text goes through QString so the first character is lowered as a whole character and not
  // as one byte of its UTF-8 form; "Нет данных" becomes "нет данных".
  QString t = QString::fromStdString(text);
  // An empty text comes back empty.
  if (!t.isEmpty()) t[0] = t[0].toLower();
  return t.toStdString();
}

// Only the space character is trimmed; tabs and line breaks stay.
std::string TrimSpaces(const std::string& s) {
  const std::size_t first = s.find_first_not_of(' ');
  // An empty text, or one made only of spaces, gives an empty string.
  if (first == std::string::npos) return {};
  // With "  ab ", first is 2 and the last non-space is at 3, so substr(2, 2) gives "ab".
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The trimmed text of a value in CP1251 (one byte per character).
std::string Cp1251Text(const Value& v) { return text::Utf8ToCp1251(TrimSpaces(v.ToText())); }

// The kinds of record that other records name.
enum class Named { Device, Partition, Function, Situation, Reaction };

// The identifiers a file gives the records of each kind. While every key of
// a kind named in the file lies in 1 .. the kind's limit, a record's
// identifier is its key (a file of such a panel is what it always was).
// Otherwise the keys named are numbered 1, 2, … in key order, the same
// number wherever the key is named. Executive devices are limited to a byte,
// the narrowest field that names one (a line's device); the others to the
// 16 bits of their fields.
class Identifiers {
 public:
  // emplace leaves an existing entry as it is, so a key named by many records is one entry; the 0
  // beside it is only a placeholder until Assign.
  void Note(Named kind, std::int64_t key) { keys_[Index(kind)].emplace(key, 0); }

  // Decides each kind's identifiers; refuses a panel that names more
  // records of a kind than its fields can tell apart.
  void Assign() {
    // Each kind is decided on its own, so one kind outgrowing its limit renumbers only that kind.
    for (Named kind : {Named::Device, Named::Partition, Named::Function, Named::Situation, Named::Reaction}) {
      std::map<std::int64_t, std::int64_t>& keys = keys_[Index(kind)];
      const std::int64_t limit = Limit(kind);
      // An empty kind counts as fitting (all_of over nothing is true).
      const bool fit =
          std::all_of(keys.begin(), keys.end(), [&](const auto& k) { return k.first >= 1 && k.first <= limit; });
      // A refusal needs both conditions: 300 devices keyed 1..300 do not fit and 300 > 255, so
      // they are refused; 200 devices keyed 250..449 do not fit either but are renumbered 1..200.
      if (!fit && static_cast<std::int64_t>(keys.size()) > limit)
        throw SettingsRefusal("Файл настроек: прибор называет " + std::to_string(keys.size()) + " " + Plural(kind) +
                              ", а поле, которым файл их различает, вмещает не больше " + std::to_string(limit) + ".");
      std::int64_t next = 0;
      // std::map walks keys in ascending order, so the numbering follows key order; device keys
      // {7, 300, 1000} become 1, 2, 3 because 300 lies past 255.
      for (auto& [key, id] : keys) id = fit ? key : ++next;
    }
  }

  // at() throws std::out_of_range for a key never noted; Resolve asks only for keys that Ref
  // noted.
  std::int64_t Of(Named kind, std::int64_t key) const { return keys_[Index(kind)].at(key); }

 private:
  // The enumerators' order indexes keys_, so there must be one slot per enumerator (five).
  static std::size_t Index(Named kind) { return static_cast<std::size_t>(kind); }
  static std::int64_t Limit(Named kind) { return kind == Named::Device ? 255 : 65535; }
  // The kind's name as it follows the count in the refusal message.
  static const char* Plural(Named kind) {
    switch (kind) {
      case Named::Device: return "исполнительных устройств";
      case Named::Partition: return "разделов";
      case Named::Function: return "функций устройств";
      case Named::Situation: return "сценариев";
      case Named::Reaction: return "реакций";
    }
    // Reached only by a value outside the enumerators.
    return "";
  }

  // Per kind: key → identifier.
  std::map<std::int64_t, std::int64_t> keys_[5];
};

// One record of a section: its id and its data bytes.
class Record {
 public:
  // Every byte starts at 0, so a field that is never written is written as zero; size 0 suits a
  // record built wholly by Trailing.
  Record(std::uint16_t id, std::size_t size) : id_(id), bytes_(size, 0) {}

  std::uint16_t id() const { return id_; }
  const SettingsBytes& bytes() const { return bytes_; }

  // at() throws std::out_of_range for an offset past the record's current size instead of writing
  // beyond it.
  void Raw(std::size_t at, std::uint8_t value) { bytes_.at(at) = value; }
  // An unsigned byte, 0..255.
  void Byte(std::size_t at, const Value& v, const char* field) {
    // A Null reads as 0; 256 or -1 raises SettingsRefusal naming the section id and the field.
    Raw(at, static_cast<std::uint8_t>(Fit(Number(v, field), 0, 255, field, "байт")));
  }
  void I16(std::size_t at, const Value& v, const char* field) {
    // Negative values go through uint64 so their two's-complement low bytes are written: -1 gives
    // FF FF, 300 gives 2C 01.
    PutLe(at, static_cast<std::uint64_t>(Fit(Number(v, field), -32768, 32767, field, "два байта")), 2);
  }
  void I32(std::size_t at, const Value& v, const char* field) {
    // The same as I16 over four bytes, for the full signed 32-bit range.
    PutLe(at, static_cast<std::uint64_t>(Fit(Number(v, field), INT32_MIN, INT32_MAX, field, "четыре байта")), 4);
  }
  void U16(std::size_t at, const Value& v, const char* field) {
    // Unsigned two bytes: 40000 (0x9C40) gives 40 9C.
    PutLe(at, static_cast<std::uint64_t>(Fit(Number(v, field), 0, 65535, field, "два байта")), 2);
  }
  // The identifier of the record with key `v` of `kind`, written once the
  // file's identifiers are assigned (Resolve). A Null or 0 key names none:
  // 0.
  void Ref(std::size_t at, std::size_t width, Named kind, const Value& v, Identifiers& ids) {
    // The key itself is not range-checked here; Assign decides whether it fits the kind.
    const std::int64_t key = Number(v, nullptr);
    // A key of 0 is neither noted nor stored, so it does not count towards the kind's identifiers
    // and the field keeps its zero bytes.
    if (key == 0) return;
    // The bytes are written only later, in Resolve, so the bounds are checked when the field is
    // declared.
    if (at + width > bytes_.size()) throw std::out_of_range("ссылка выходит за пределы записи файла настроек");
    // Noting here makes every key named anywhere count, including keys named only by another
    // kind's record, such as a line naming a device.
    ids.Note(kind, key);
    // The field stays zero until Resolve writes the identifier.
    refs_.push_back({at, width, kind, key});
  }
  void Resolve(const Identifiers& ids) {
    // This must follow ids.Assign(). Assign keeps each identifier within its kind's limit, so a
    // device in a one-byte field and the others in two-byte fields are written without losing
    // bits.
    for (const Reference& r : refs_)
      PutLe(r.at, static_cast<std::uint64_t>(ids.Of(r.kind, r.key)), static_cast<int>(r.width));
  }
  // An OLE Automation date: the double's 8 bytes, little-endian.
  void Date(std::size_t at, double ole) {
    // The double's bits are copied into an integer and then written by shifts, so the file gets
    // them low byte first, whatever the memory order.
    std::uint64_t bits = 0;
    static_assert(sizeof bits == sizeof ole);
    std::memcpy(&bits, &ole, sizeof bits);
    PutLe(at, bits, 8);
  }
  void Date(std::size_t at, const Value& v) {
    if (!v.IsNull()) Date(at, v.ToDouble());  // Null: 0.0, eight zero bytes
  }
  // A text of exactly `width` bytes: trimmed, cut, padded with spaces. A
  // Null gives zero bytes when `nullAsZero`, spaces otherwise.
  void FixedText(std::size_t at, std::size_t width, const Value& v, bool nullAsZero = false) {
    // With nullAsZero a Null leaves the zero-filled bytes from the constructor.
    if (nullAsZero && v.IsNull()) return;
    std::string text = Cp1251Text(v);
    // resize both cuts and pads. A 30-byte name in a 25-byte field keeps its first 25 bytes; "Зона
    // 1" (6 bytes in CP1251) gets 19 spaces.
    text.resize(width, ' ');
    if (at + width > bytes_.size()) throw std::out_of_range("текстовое поле выходит за пределы записи файла настроек");
    std::memcpy(bytes_.data() + at, text.data(), width);
  }
  // A byte appended to the record.
  void AppendByte(const Value& v, const char* field) {
    // The slot is added first so that Byte's index check passes. Section 4 uses this for its
    // variable list of partition numbers.
    bytes_.push_back(0);
    Byte(bytes_.size() - 1, v, field);
  }
  // A text running to the end of the record.
  void Trailing(const std::string& cp1251) { bytes_.insert(bytes_.end(), cp1251.begin(), cp1251.end()); }

 private:
  // A Null reads as 0, so an empty field passes any range that includes 0.
  static std::int64_t Number(const Value& v, const char*) { return v.IsNull() ? 0 : v.ToInt64(); }

  std::int64_t Fit(std::int64_t n, std::int64_t low, std::int64_t high, const char* field, const char* width) const {
    // A value outside the range is refused with SettingsRefusal rather than narrowed.
    if (n < low || n > high)
      throw SettingsRefusal("Раздел " + std::to_string(id_) + " файла настроек: значение " + std::to_string(n) +
                            " поля " + field + " не помещается в " + width + " (допустимо от " + std::to_string(low) +
                            " до " + std::to_string(high) + ").");
    return n;
  }

  // Writes `width` bytes, low first; bits above width×8 are dropped, so every caller range-checks
  // or relies on Assign first.
  void PutLe(std::size_t at, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i)
      bytes_.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(value >> (8 * i));
  }

  // A field waiting for its identifier: offset, width in bytes, and the kind and key it names.
  struct Reference {
    std::size_t at, width;
    Named kind;
    std::int64_t key;
  };

  std::uint16_t id_;
  SettingsBytes bytes_;
  // Filled by Ref and consumed by Resolve.
  std::vector<Reference> refs_;
};

// Each section method appends Records to records_ and notes named keys in ids_. Run then assigns
// the identifiers, resolves every record and frames them in order. Run never clears records_, so
// one builder serves one Run.
class ContentBuilder {
 public:
  ContentBuilder(std::int32_t panelCode, SettingsClock now) : panelCode_(panelCode), now_(std::move(now)) {
    // An empty clock falls back to the workstation's OLE Automation clock.
    if (!now_) now_ = &db::OleNow;
  }

  SettingsBytes Run() {
    // The executive devices whose block is gone, of every panel.
    core::Shared().LocalBase.Execute("Delete * from УСТРОЙСТВО where КОД_БЛОКА not in(Select КОД_БЛОКА from БЛОК)");
    // The panel row supplies the header; every other query uses panelCode_ as a parameter.
    Recordset panel = Open("SELECT * FROM ПРИБОР WHERE КОД_ПРИБОРА=?", {panelCode_});
    // The refusal comes before any section is built, but after the device deletion has already
    // run.
    if (panel.Eof()) throw SettingsRefusal("Прибор (код " + std::to_string(panelCode_) + ") не найден в базе данных.");
    // The version is read from the row the recordset starts at. No type-9 block, or a Null ВЕРСИЯ,
    // gives 0, which means sections 1 to 4 only.
    Recordset unit = Open("SELECT * FROM БЛОК WHERE КОД_ТБ=9 AND КОД_ПРИБОРА=?", {panelCode_});
    const std::int64_t biu = unit.Eof() || unit["ВЕРСИЯ"].IsNull() ? 0 : unit["ВЕРСИЯ"].ToInt64();

    // The order of these calls is the order of the sections in the file.
    Header(panel, biu);
    PanelImage();
    Names();
    HighKeys();
    // Any other version (0, -1, 1, …) gets only sections 1 to 4 and the end section.
    if (biu == 2) {
      FireZones();
      NotificationDevices();
      NotificationZones();
    } else if (biu == 3) {
      // Identifiers are resolved only after every section is built, so a record may name one built
      // later: lines name devices, and situations name partitions and are themselves named by
      // reactions.
      References();
      Blocks();
      Partitions();
      Lines();
      Devices();
      ZoneLinks();
      Functions();
      Events();
      Situations();
      Reactions();
    }
    // The end section's single data byte stays 0.
    Record end(kEndSection, 1);
    Add(end);
    // Assign runs after every record is built, so every key named anywhere counts. A refusal here
    // leaves content unbuilt.
    ids_.Assign();
    SettingsBytes content;
    for (Record& r : records_) {
      // Framing can still refuse a record: one with no data, or one whose section would pass 32767
      // bytes, such as a large panel image.
      r.Resolve(ids_);
      SettingsBytes section;
      FrameSettingsSection(section, r.bytes(), r.id());
      content.insert(content.end(), section.begin(), section.end());
    }
    return content;
  }

 private:
  // Opens the query on LocalBase, with `?` placeholders bound to params in order.
  Recordset Open(const std::string& sql, const std::vector<Value>& params = {}) {
    return core::Shared().LocalBase.OpenRecordset(sql, params);
  }

  // Records are framed once the file's identifiers are known (Run).
  void Add(const Record& r) { records_.push_back(r); }

  // The module id of a block: 0 main block, 1 display unit, number + 5 for
  // the blocks above (the central block of panel type 22 included).
  static std::int64_t ModuleId(const Value& type, const Value& number) {
    // A Null type counts as 0. Type 10 with block number 3 gives 8; types below 8 give 0.
    const std::int64_t t = type.IsNull() ? 0 : type.ToInt64();
    if (t == 8) return 0;
    if (t == 9) return 1;
    if (t > 9) return (number.IsNull() ? 0 : number.ToInt64()) + 5;
    return 0;
  }

  // ---------------------------------------------------------------- 1 to 4

  void Header(const Recordset& panel, std::int64_t biu) {
    // Eleven fixed bytes followed by the description. Bytes 2 to 4 are never written and stay 0.
    Record r(1, 11);
    // The version is a signed byte to the display unit (-1: LCD v3.0).
    if (biu < -128 || biu > 255)
      throw SettingsRefusal("Раздел 1 файла настроек: версия БИУ " + std::to_string(biu) + " не помещается в байт.");
    // Any value from -128 to 255 is accepted: -1 is written as 0xFF and 200 as 0xC8.
    r.Raw(0, static_cast<std::uint8_t>(biu));
    r.Byte(1, panel["КОД_ТП"], "КОД_ТП");
    r.I16(5, panel["НОМЕР_ПРИБОРА"], "НОМЕР_ПРИБОРА");
    r.I32(7, panel["КОД_ПРИБОРА"], "КОД_ПРИБОРА");
    // The description runs to the end of the record; an empty one leaves the record at 11 bytes.
    r.Trailing(Cp1251Text(panel["ХАРАКТЕРИСТИКА"]));
    Add(r);
  }

  void PanelImage() {
    library::PanelImageResult image = BuildFixedPanelImage(panelCode_);
    // A panel image that cannot be built stops the whole file.
    if (!image.ok()) throw SettingsRefusal("Раздел 2 файла настроек: " + LowerFirst(image.error));
    // The dump is never read back; a dump that cannot be written does not
    // stop the export.
    library::WriteImageDump("arrProg.bin", image.bytes);
    // A zero-size record is filled wholly with the image; an empty image would be refused by
    // framing as having no data.
    Record r(2, 0);
    r.Trailing(std::string(image.bytes.begin(), image.bytes.end()));
    Add(r);
  }

  // Data: kind byte, i16 number, then the name to the end of the record.
  void Name(std::uint8_t kind, std::int64_t number, const Value& name) {
    const std::string text = Cp1251Text(name);
    // A name that trims to nothing gets no record at all.
    if (text.empty()) return;
    Record r(3, 3);
    r.Raw(0, kind);
    // A number outside -32768..32767 is refused.
    r.I16(1, Value(static_cast<long long>(number)), "номер");
    r.Trailing(text);
    Add(r);
  }

  void Names() {
    for (Recordset b = Open("SELECT * FROM БЛОК WHERE КОД_ПРИБОРА=?", {panelCode_}); !b.Eof(); b.MoveNext()) {
      // A Null type counts as 0. Any type other than 8, 22 or 9, even one below 8, is named like a
      // block above the display unit: block number 2 gives module 7.
      const std::int64_t type = b["КОД_ТБ"].IsNull() ? 0 : b["КОД_ТБ"].ToInt64();
      // Named under module 0 also when it is the central block of type 22.
      const std::int64_t module = type == 8 || type == 22 ? 0 : type == 9 ? 1 : ModuleId(Value(10), b["НОМЕР_БЛОКА"]);
      Name(0, module, b["ХАРАКТЕРИСТИКА"]);
    }
    // Only partitions of type 1 are named, under kind 1.
    for (Recordset p = Open("SELECT * FROM РАЗДЕЛ WHERE КОД_ТИПА_РАЗДЕЛА=1 and КОД_ПРИБОРА=?", {panelCode_}); !p.Eof();
         p.MoveNext())
      Name(1, Long(p["НОМЕР_РАЗДЕЛА"]), p["НАИМЕНОВАНИЕ"]);
    // Zones and the type-9 outputs after them share kind 2 and its number space.
    for (Recordset z = Open("SELECT * FROM ЗОНА WHERE КОД_ПРИБОРА=?", {panelCode_}); !z.Eof(); z.MoveNext())
      Name(2, Long(z["НОМЕР_ЗОНЫ"]), z["ХАРАКТЕРИСТИКА"]);
    for (Recordset o = Open("SELECT * FROM ВЫХОД WHERE КОД_ТИПА_ВЫХОДА=9 AND КОД_ПРИБОРА=?", {panelCode_}); !o.Eof();
         o.MoveNext())
      Name(2, Long(o["НОМЕР_ВЫХОДА"]), o["ХАРАКТЕРИСТИКА"]);
    // Access SQL building the key owner's name: ФАМИЛИЯ "аБВ", ИМЯ "где", ОТЧЕСТВО "жзи" give "Абв
    // Г. Ж".
    static const char kOwner[] =
        "Ucase(left(ФАМИЛИЯ,1)) & LCase(Mid(ФАМИЛИЯ,2)) & ' ' & Ucase(left(ИМЯ,1)) & '. ' & Ucase(left(ОТЧЕСТВО,1)) "
        "as Сотрудник FROM КЛЮЧИ LEFT JOIN ПЕРСОНАЛ ON КЛЮЧИ.КОД_ПЕРСОНАЛА=ПЕРСОНАЛ.КОД_ПЕРСОНАЛА WHERE ";
    // Keys below 255, in the order the query returns them.
    for (Recordset k =
             Open(std::string("SELECT НОМЕР_КЛЮЧА, ") + kOwner + "КЛЮЧИ.НОМЕР_КЛЮЧА<255 AND КЛЮЧИ.КОД_ПРИБОРА=?",
                  {panelCode_});
         !k.Eof(); k.MoveNext())
      Name(3, Long(k["НОМЕР_КЛЮЧА"]), k["Сотрудник"]);
    // Keys above 255, by ascending number; their names carry the full key number, so a number past
    // 32767 is refused by Name.
    for (Recordset k = Open(std::string("SELECT Distinct НОМЕР_КЛЮЧА, ") + kOwner +
                                "КЛЮЧИ.НОМЕР_КЛЮЧА>255 AND КЛЮЧИ.КОД_ПРИБОРА=? ORDER BY НОМЕР_КЛЮЧА ",
                            {panelCode_});
         !k.Eof(); k.MoveNext())
      Name(3, Long(k["НОМЕР_КЛЮЧА"]), k["Сотрудник"]);
  }

  // The seven identifier bytes of a key above 255: the hex pairs at
  // characters 15, 13 … 3 of a ROM code, or a PIN's value as i32.
  static void KeyIdentifier(Record& r, const std::string& identifier, std::int64_t number) {
    // A text longer than seven characters is a ROM code. For "0123456789ABCDEF", j = 0 reads "EF"
    // into byte 2, j = 1 reads "CD" into byte 3, and so on to "23" in byte 8.
    if (identifier.size() > 7) {
      for (int j = 0; j < 7; ++j) {
        const std::size_t from = static_cast<std::size_t>(14 - 2 * j);
        // A pair that starts past the end gives 0: with a ten-character code, j = 0 to 2 start at
        // 14, 12 and 10, so bytes 2 to 4 are 0.
        r.Raw(static_cast<std::size_t>(2 + j),
              from < identifier.size() ? library::ParseHexByte(identifier.substr(from, 2)) : std::uint8_t{0});
      }
      return;
    }
    // A PIN has at most seven characters, so after trimming it holds at most seven digits:
    // std::stoll cannot overflow and I32 accepts the value. Bytes 6 to 8 stay 0.
    const std::string pin = TrimSpaces(identifier);
    // An empty PIN, or one with a sign, space or letter between digits, is refused.
    if (pin.empty() || pin.find_first_not_of("0123456789") != std::string::npos)
      throw SettingsRefusal("Раздел 4 файла настроек: идентификатор ключа " + std::to_string(number) + " («" +
                            identifier + "») не является ни кодом ключа, ни числовым паролем.");
    r.I32(2, Value(static_cast<long long>(std::stoll(pin))), "ИДЕНТИФИКАТОР");
  }

  void HighKeys() {
    for (Recordset k = Open("SELECT НОМЕР_КЛЮЧА,КОД_КЛЮЧА, КЛЮЧИ.ИДЕНТИФИКАТОР FROM КЛЮЧИ WHERE КЛЮЧИ.НОМЕР_КЛЮЧА>255 "
                            "AND КЛЮЧИ.КОД_ПРИБОРА=? ORDER BY НОМЕР_КЛЮЧА ",
                            {panelCode_});
         !k.Eof(); k.MoveNext()) {
      // The key's partitions, by ascending number, through the key–partition links.
      Recordset p = Open(
          " SELECT Distinct НОМЕР_РАЗДЕЛА FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА IN( SELECT КОД_РАЗДЕЛА FROM "
          "[Р-К] WHERE КОД_КЛЮЧА =?) ORDER BY НОМЕР_РАЗДЕЛА ",
          {Long(k["КОД_КЛЮЧА"])});
      // A key above 255 with no partition gets no section 4 record.
      if (p.Eof()) continue;
      const std::int64_t number = Long(k["НОМЕР_КЛЮЧА"]);
      // The nine bytes are the i16 number and seven identifier bytes; the partition bytes follow.
      Record r(4, 9);
      // The key is written relative to 255: key 300 gives 45.
      r.I16(0, Value(static_cast<long long>(number - 255)), "НОМЕР_КЛЮЧА");
      KeyIdentifier(r, k["ИДЕНТИФИКАТОР"].ToText(), number);
      // One byte per partition; a partition number above 255 is refused.
      for (; !p.Eof(); p.MoveNext()) r.AppendByte(p["НОМЕР_РАЗДЕЛА"], "НОМЕР_РАЗДЕЛА");
      Add(r);
    }
  }

  // --------------------------------------------------- 5 to 7 (version 2)

  void FireZones() {
    // Only zones of type 2 (КОД_ТЗ=2).
    for (Recordset z = Open("SELECT НОМЕР_ЗОНЫ,КОД_ЗОНЫ FROM ЗОНА WHERE КОД_ТЗ=2 AND КОД_ПРИБОРА=?", {panelCode_});
         !z.Eof(); z.MoveNext()) {
      Record r(5, 3);
      r.Byte(0, z["НОМЕР_ЗОНЫ"], "НОМЕР_ЗОНЫ");
      Recordset p = Open(
          " SELECT НОМЕР_РАЗДЕЛА FROM РАЗДЕЛ WHERE КОД_ТИПА_РАЗДЕЛА=3 AND КОД_РАЗДЕЛА IN( SELECT "
          "КОД_РАЗДЕЛА FROM [Р-З] WHERE КОД_ЗОНЫ=?)",
          {Long(z["КОД_ЗОНЫ"])});
      // The zone's partition of type 3, taken from the first row; without one, byte 1 stays 0.
      if (!p.Eof()) r.Byte(1, p["НОМЕР_РАЗДЕЛА"], "НОМЕР_РАЗДЕЛА");
      Add(r);
    }
    // Closes the list: first byte 255, the other bytes zero.
    Record end(5, 3);
    end.Raw(0, 255);
    Add(end);
  }

  void NotificationDevices() {
    for (Recordset d = Open(
             " SELECT УСТРОЙСТВО.КОД_УСТРОЙСТВА, НОМЕР_УСТРОЙСТВА, НОМЕР_БЛОКА, ЗАДЕРЖКА_ОПОВЕЩЕНИЯ FROM (УСТРОЙСТВО "
             "LEFT JOIN БЛОК ON УСТРОЙСТВО.КОД_БЛОКА=БЛОК.КОД_БЛОКА) LEFT JOIN ПРИБОР ON "
             "УСТРОЙСТВО.КОД_ПРИБОРА=ПРИБОР.КОД_ПРИБОРА  WHERE КОД_ТИПА_УСТРОЙСТВА=1 AND УСТРОЙСТВО.КОД_ПРИБОРА=? "
             "ORDER BY НОМЕР_УСТРОЙСТВА",
             {panelCode_});
         !d.Eof(); d.MoveNext()) {
      Value delay = d["ЗАДЕРЖКА_ОПОВЕЩЕНИЯ"];
      // A zero or Null delay of the device's own falls back to a reaction's delay. The reaction
      // must be of state type 3, belong to a type-1 function of this device, and lie in a
      // situation of a type-3 partition of this panel whose number equals the device's number.
      if (Long(delay) == 0) {
        Recordset reaction = Open(
            "SELECT ЗАДЕРЖКА FROM РЕАКЦИЯ WHERE КОД_ТИПА_СОСТОЯНИЯ in(3) and КОД_ФУНКЦИИ In(Select КОД_ФУНКЦИИ from "
            "ФУНКЦИЯ where КОД_ТИПА_ФУНКЦИИ=1 and КОД_УСТРОЙСТВА=?) and КОД_СИТУАЦИИ in(Select КОД_СИТУАЦИИ from "
            "СИТУАЦИЯ where КОД_РАЗДЕЛА in(Select КОД_РАЗДЕЛА from РАЗДЕЛ where КОД_ТИПА_РАЗДЕЛА=3 and КОД_ПРИБОРА=? "
            "and НОМЕР_РАЗДЕЛА=?))",
            {Long(d["КОД_УСТРОЙСТВА"]), panelCode_, Long(d["НОМЕР_УСТРОЙСТВА"])});
        // No such reaction gives 0; with several, the first row's delay is used.
        delay = reaction.Eof() ? Value(0) : reaction["ЗАДЕРЖКА"];
      }
      Record r(6, 7);
      r.Byte(0, d["НОМЕР_УСТРОЙСТВА"], "НОМЕР_УСТРОЙСТВА");
      r.Byte(1, d["НОМЕР_БЛОКА"], "НОМЕР_БЛОКА");
      // A constant written into every device record.
      r.Raw(2, 7);
      // The delay takes bytes 3 and 4; bytes 5 and 6 stay 0.
      r.I16(3, delay, "ЗАДЕРЖКА");
      Add(r);
    }
    // A panel row that is not found gives delay 0.
    Recordset panel = Open("SELECT ЗАДЕРЖКА_ОПОВЕЩЕНИЯ FROM ПРИБОР WHERE КОД_ПРИБОРА=?", {panelCode_});
    const Value delay = panel.Eof() ? Value(0) : panel["ЗАДЕРЖКА_ОПОВЕЩЕНИЯ"];
    Record summary(6, 7);
    // Marked by 254 in its first byte, where device records carry the device number.
    summary.Raw(0, 254);
    // Byte 3 is 1 exactly when the panel's delay is zero or Null.
    summary.Raw(3, Long(delay) == 0 ? 1 : 0);
    // Unlike a device's i16 delay, the panel's delay must fit one byte here.
    summary.Byte(4, delay, "ЗАДЕРЖКА_ОПОВЕЩЕНИЯ");
    Add(summary);
    Record end(6, 7);
    end.Raw(0, 255);
    Add(end);
  }

  void NotificationZones() {
    // Partitions of type 3 that are not marked deleted, by ascending number.
    for (Recordset z = Open(" SELECT КОД_РАЗДЕЛА, НОМЕР_РАЗДЕЛА FROM РАЗДЕЛ  WHERE РАЗДЕЛ.УДАЛЕН=False AND "
                            "КОД_ТИПА_РАЗДЕЛА=3 AND РАЗДЕЛ.КОД_ПРИБОРА=? ORDER BY НОМЕР_РАЗДЕЛА",
                            {panelCode_});
         !z.Eof(); z.MoveNext()) {
      // 38 bytes: two number bytes, then an i16 delay for each of the 18 device slots.
      Record r(7, 38);
      r.Byte(0, z["НОМЕР_РАЗДЕЛА"], "НОМЕР_РАЗДЕЛА");
      // The partition number is written into byte 1 as well as byte 0.
      r.Byte(1, z["НОМЕР_РАЗДЕЛА"], "НОМЕР_РАЗДЕЛА");
      for (Recordset re = Open(
               " SELECT РЕАКЦИЯ.ЗАДЕРЖКА, УСТРОЙСТВО.НОМЕР_УСТРОЙСТВА FROM (РЕАКЦИЯ  LEFT JOIN ФУНКЦИЯ ON "
               "РЕАКЦИЯ.КОД_ФУНКЦИИ=ФУНКЦИЯ.КОД_ФУНКЦИИ)  LEFT JOIN УСТРОЙСТВО ON "
               "УСТРОЙСТВО.КОД_УСТРОЙСТВА=ФУНКЦИЯ.КОД_УСТРОЙСТВА  WHERE РЕАКЦИЯ.КОД_СИТУАЦИИ IN( SELECT КОД_СИТУАЦИИ "
               "FROM СИТУАЦИЯ WHERE КОД_РАЗДЕЛА=?) ORDER BY РЕАКЦИЯ.ЗАДЕРЖКА",
               {Long(z["КОД_РАЗДЕЛА"])});
           !re.Eof(); re.MoveNext()) {
        // A reaction of a function without a device notifies no one.
        if (re["НОМЕР_УСТРОЙСТВА"].IsNull()) continue;
        // The device number chooses the slot; anything outside 1..18 is refused rather than
        // dropped.
        const std::int64_t device = Long(re["НОМЕР_УСТРОЙСТВА"]);
        if (device < 1 || device > kNotificationSlots)
          throw SettingsRefusal("Раздел 7 файла настроек: устройство оповещения номер " + std::to_string(device) +
                                " зоны оповещения " + std::to_string(Long(z["НОМЕР_РАЗДЕЛА"])) +
                                " не помещается в запись (допустимы номера от 1 до " +
                                std::to_string(kNotificationSlots) + ").");
        const Value& delay = re["ЗАДЕРЖКА"];
        // Device 5 writes at offset 2 + 2×4 = 10. A zero or Null delay is written as 1. Reactions
        // come by ascending delay, so a device with several keeps the largest.
        r.I16(static_cast<std::size_t>(2 + 2 * (device - 1)), Long(delay) == 0 ? Value(1) : delay, "ЗАДЕРЖКА");
      }
      Add(r);
    }
    Record end(7, 38);
    end.Raw(0, 255);
    Add(end);
  }

  // ------------------------------------------------- 11 to 17 (version 3)

  void References() {
    // These reference tables are not filtered by panel, so every version-3 file carries the whole
    // of each.
    for (Recordset t = Open("SELECT * FROM ТИП_УСТРОЙСТВА ORDER BY КОД_ТИПА_УСТРОЙСТВА"); !t.Eof(); t.MoveNext()) {
      Record r(11, 30);
      r.I16(0, t["КОД_ТИПА_УСТРОЙСТВА"], "КОД_ТИПА_УСТРОЙСТВА");
      r.FixedText(2, 25, t["НАИМЕНОВАНИЕ"]);
      r.I16(27, t["ТАЙМАУТ"], "ТАЙМАУТ");
      r.Byte(29, t["ЛИМИТ"], "ЛИМИТ");
      Add(r);
    }
    for (Recordset t = Open("SELECT * FROM ТИП_РАЗДЕЛА ORDER BY КОД_ТИПА_РАЗДЕЛА"); !t.Eof(); t.MoveNext()) {
      Record r(12, 27);
      r.I16(0, t["КОД_ТИПА_РАЗДЕЛА"], "КОД_ТИПА_РАЗДЕЛА");
      r.FixedText(2, 25, t["НАИМЕНОВАНИЕ_ПОДСИСТЕМЫ"]);
      Add(r);
    }
    for (Recordset t = Open("SELECT * FROM ТИП_ФУНКЦИИ ORDER BY КОД_ТИПА_ФУНКЦИИ"); !t.Eof(); t.MoveNext()) {
      Record r(13, 32);
      r.I16(0, t["КОД_ТИПА_УСТРОЙСТВА"], "КОД_ТИПА_УСТРОЙСТВА");
      r.I16(2, t["КОД_ТИПА_ФУНКЦИИ"], "КОД_ТИПА_ФУНКЦИИ");
      r.I16(4, t["НОРМАЛЬНОЕ_СОСТОЯНИЕ"], "НОРМАЛЬНОЕ_СОСТОЯНИЕ");
      r.FixedText(6, 25, t["НАИМЕНОВАНИЕ"]);
      r.Byte(31, t["УПРАВЛЕНИЕ"], "УПРАВЛЕНИЕ");
      Add(r);
    }
    for (Recordset t = Open("SELECT * FROM ПРИМЕНЯЕМОСТЬ ORDER BY КОД_ТИПА_УСТРОЙСТВА"); !t.Eof(); t.MoveNext()) {
      Record r(14, 4);
      r.I16(0, t["КОД_ТИПА_УСТРОЙСТВА"], "КОД_ТИПА_УСТРОЙСТВА");
      r.I16(2, t["КОД_ТИПА_РАЗДЕЛА"], "КОД_ТИПА_РАЗДЕЛА");
      Add(r);
    }
    for (Recordset t = Open("SELECT * FROM ТИП_СОСТОЯНИЯ ORDER BY КОД_ТИПА_СОСТОЯНИЯ"); !t.Eof(); t.MoveNext()) {
      Record r(15, 59);
      r.I16(0, t["КОД_ТИПА_УСТРОЙСТВА"], "КОД_ТИПА_УСТРОЙСТВА");
      r.I16(2, t["КОД_ТИПА_ФУНКЦИИ"], "КОД_ТИПА_ФУНКЦИИ");
      r.I16(4, t["КОД_ТИПА_СОСТОЯНИЯ"], "КОД_ТИПА_СОСТОЯНИЯ");
      r.Byte(6, t["ВЕРИФИКАЦИЯ"], "ВЕРИФИКАЦИЯ");
      r.FixedText(7, 25, t["НАИМЕНОВАНИЕ"]);
      r.FixedText(32, 25, t["КОМАНДА"]);
      r.Byte(57, t["СТАТУС"], "СТАТУС");
      Recordset controllable = Open(
          "SELECT IIF(Count(*)>0,1,0) FROM ТИП_ДЕЙСТВИЯ Where ТИП=4 And КОД_ТИПА_СОСТОЯНИЯ=? And КОД_ТИПА_ФУНКЦИИ "
          "in(Select КОД_ТИПА_ФУНКЦИИ from ТИП_ФУНКЦИИ where УПРАВЛЕНИЕ in(1,3))",
          {Long(t["КОД_ТИПА_СОСТОЯНИЯ"])});
      // 1 when some action of type 4 for this state type belongs to a function type with
      // УПРАВЛЕНИЕ 1 or 3, else 0.
      r.Byte(58, controllable.Eof() ? Value(0) : controllable[0], "УПРАВЛЕНИЕ");
      Add(r);
    }
    for (Recordset t = Open("SELECT * FROM ТИП_ДЕЙСТВИЯ ORDER BY КОД_ТИПА_ДЕЙСТВИЯ"); !t.Eof(); t.MoveNext()) {
      Record r(16, 16);
      r.I16(0, t["КОД_ТИПА_УСТРОЙСТВА"], "КОД_ТИПА_УСТРОЙСТВА");
      r.I16(2, t["КОД_ТИПА_ФУНКЦИИ"], "КОД_ТИПА_ФУНКЦИИ");
      r.I16(4, t["КОД_ТИПА_СОСТОЯНИЯ"], "КОД_ТИПА_СОСТОЯНИЯ");
      r.I16(6, t["КОД_ТИПА_ДЕЙСТВИЯ"], "КОД_ТИПА_ДЕЙСТВИЯ");
      r.Byte(8, t["ЛИНИЯ"], "ЛИНИЯ");
      r.Byte(9, t["ТИП"], "ТИП");
      r.Byte(10, t["СОСТОЯНИЕ"], "СОСТОЯНИЕ");
      // A Null ЗАВЕРШЕНИЕ gives 0; otherwise the boolean is converted by BoolToByte.
      r.Raw(11, t["ЗАВЕРШЕНИЕ"].IsNull() ? 0 : library::BoolToByte(t["ЗАВЕРШЕНИЕ"].ToBool()));
      r.I16(12, t["ЗАДЕРЖКА"], "ЗАДЕРЖКА");
      r.I16(14, t["ДЛИТЕЛЬНОСТЬ"], "ДЛИТЕЛЬНОСТЬ");
      Add(r);
    }
    for (Recordset t = Open("SELECT * FROM ТИП_ЗАВИСИМОСТИ ORDER BY КОД_ТИПА_ЗАВИСИМОСТИ"); !t.Eof(); t.MoveNext()) {
      Record r(17, 14);
      r.I16(0, t["КОД_ТИПА_УСТРОЙСТВА"], "КОД_ТИПА_УСТРОЙСТВА");
      r.I16(2, t["КОД_ТИПА_ФУНКЦИИ"], "КОД_ТИПА_ФУНКЦИИ");
      r.I16(4, t["КОД_ТИПА_СОСТОЯНИЯ"], "КОД_ТИПА_СОСТОЯНИЯ");
      r.I16(6, t["КОД_ТИПА_ЗАВИСИМОСТИ"], "КОД_ТИПА_ЗАВИСИМОСТИ");
      r.I16(8, t["ФУНКЦИЯ"], "ФУНКЦИЯ");
      r.I16(10, t["СОСТОЯНИЕ"], "СОСТОЯНИЕ");
      r.Byte(12, t["ТИП"], "ТИП");
      r.Byte(13, t["УСЛОВИЕ"], "УСЛОВИЕ");
      Add(r);
    }
  }

  // ------------------------------------- 21, 26, 22, 23, 24 (version 3)

  void Blocks() {
    // By block number, then by type.
    for (Recordset b = Open("SELECT * FROM БЛОК WHERE КОД_ПРИБОРА=? ORDER BY НОМЕР_БЛОКА, КОД_ТБ", {panelCode_});
         !b.Eof(); b.MoveNext()) {
      Record r(21, 29);
      // ModuleId's result is range-checked as i16, and a refusal names it КОД_ТБ.
      r.I16(0, Value(static_cast<long long>(ModuleId(b["КОД_ТБ"], b["НОМЕР_БЛОКА"]))), "КОД_ТБ");
      // A Null type counts as 0 in choosing the kind byte: 9 gives 1, 10 gives 3, 12 gives 4, and
      // any other type gives 0.
      const std::int64_t type = Long(b["КОД_ТБ"]);
      // Blocks of other types (the central block of type 22) are of kind 0,
      // the kind of the panel's main block.
      r.Raw(2, type == 9 ? 1 : type == 10 ? 3 : type == 12 ? 4 : 0);
      // Bytes 4 to 6 stay 0.
      r.Byte(3, b["НОМЕР_БЛОКА"], "НОМЕР_БЛОКА");
      // A Null description leaves bytes 7 to 28 zero instead of spaces.
      r.FixedText(7, 22, b["ХАРАКТЕРИСТИКА"], true);
      Add(r);
    }
  }

  void Partitions() {
    // By partition type, then number.
    for (Recordset p =
             Open("SELECT * FROM РАЗДЕЛ WHERE КОД_ПРИБОРА=? ORDER BY КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА", {panelCode_});
         !p.Eof(); p.MoveNext()) {
      Record r(26, 30);
      // The partition's identifier takes bytes 0 and 1, written by Resolve.
      r.Ref(0, 2, Named::Partition, p["КОД_РАЗДЕЛА"], ids_);
      r.Byte(2, p["НОМЕР_РАЗДЕЛА"], "НОМЕР_РАЗДЕЛА");
      r.I16(3, p["КОД_ТИПА_РАЗДЕЛА"], "КОД_ТИПА_РАЗДЕЛА");
      r.FixedText(5, 25, p["НАИМЕНОВАНИЕ"]);
      Add(r);
    }
  }

  void Lines() {
    // Access's Switch computes the same module id as ModuleId. It yields Null when no condition
    // holds (a type below 8, or a zone or output without a block), and Byte writes that Null as 0.
    static const char kModule[] =
        " SELECT Switch(КОД_ТБ = 8, 0, КОД_ТБ = 9, 1, КОД_ТБ > 9, 5 + НОМЕР_БЛОКА) as IDModule,";
    // Zone lines name no device (IDDevice 0, so Ref notes nothing), and their line type is the
    // zone's type.
    const std::string zones = std::string(kModule) +
                              "ЗОНА.НОМЕР_ЗОНЫ as LineNumber,ЗОНА.ХАРАКТЕРИСТИКА as Caption, 0 as Status, Now as "
                              "StatusTime, 0 as IDDevice, 0 as LocalNumber, ЗОНА.КОД_ТЗ as LineType FROM ЗОНА LEFT "
                              "JOIN БЛОК ON ЗОНА.КОД_БЛОКА=БЛОК.КОД_БЛОКА WHERE ЗОНА.КОД_ПРИБОРА=? ORDER BY НОМЕР_ЗОНЫ";
    // Outputs with device code 0 are left out. The subquery yields the output's device code only
    // when that device row exists; otherwise it yields Null, which Ref treats as 0.
    const auto outputs = [&](char lineType) {
      return std::string(kModule) +
             "ВЫХОД.НОМЕР_ВЫХОДА as LineNumber,ВЫХОД.ХАРАКТЕРИСТИКА as Caption, 0 as Status, Now as StatusTime, "
             "(Select IIF(ISNULL(КОД_УСТРОЙСТВА)=true,0,КОД_УСТРОЙСТВА) from УСТРОЙСТВО where "
             "КОД_УСТРОЙСТВА=[ВЫХОД].[КОД_УСТРОЙСТВА]) as IDDevice, ВЫХОД.ЛОКАЛЬНЫЙ_НОМЕР as LocalNumber, " +
             std::string(1, lineType) +
             " as LineType FROM ВЫХОД LEFT JOIN БЛОК ON ВЫХОД.КОД_БЛОКА=БЛОК.КОД_БЛОКА WHERE ВЫХОД.КОД_ПРИБОРА=? "
             "AND ВЫХОД.КОД_УСТРОЙСТВА<>0 ORDER BY НОМЕР_ВЫХОДА";
    };
    // The index runs across all three passes. Lines are numbered zones first, then the outputs as
    // type 4, then the same outputs again as type 5, so each output gets two lines.
    std::int64_t index = 0;
    for (const std::string& sql : {zones, outputs('4'), outputs('5')}) {
      // The status time is the time the pass's query runs.
      const double time = now_();
      for (Recordset l = Open(sql, {panelCode_}); !l.Eof(); l.MoveNext()) {
        Record r(22, 41);
        // More than 32767 lines is refused.
        r.I16(0, Value(static_cast<long long>(++index)), "номер линии");
        r.Byte(2, l["IDModule"], "IDModule");
        r.Byte(3, l["LineNumber"], "LineNumber");
        r.FixedText(4, 25, l["Caption"]);
        r.Date(30, time);
        // This one-byte device field is why device identifiers are limited to 255.
        r.Ref(38, 1, Named::Device, l["IDDevice"], ids_);
        r.Byte(39, l["LocalNumber"], "LocalNumber");
        r.Byte(40, l["LineType"], "LineType");
        Add(r);
      }
    }
  }

  // The partition type of a device: that of its type's first applicability
  // row, else that of the situation of one of its reactions, else 0.
  Value DevicePartitionType(const Value& device, const Value& type) {
    // With several applicability rows, the row the recordset starts at decides.
    Recordset applicability =
        Open("Select КОД_ТИПА_РАЗДЕЛА from ПРИМЕНЯЕМОСТЬ where КОД_ТИПА_УСТРОЙСТВА=?", {Long(type)});
    if (!applicability.Eof()) return applicability[0];
    Recordset reaction = Open(
        "Select СИТУАЦИЯ.КОД_ТИПА_РАЗДЕЛА from (РЕАКЦИЯ left join СИТУАЦИЯ on "
        "СИТУАЦИЯ.КОД_СИТУАЦИИ=РЕАКЦИЯ.КОД_СИТУАЦИИ) left join ФУНКЦИЯ on РЕАКЦИЯ.КОД_ФУНКЦИИ=ФУНКЦИЯ.КОД_ФУНКЦИИ "
        "where ФУНКЦИЯ.КОД_УСТРОЙСТВА=?",
        {Long(device)});
    // No reaction gives 0; with several, the first row decides.
    return reaction.Eof() ? Value(0) : reaction[0];
  }

  void Devices() {
    for (Recordset d = Open(" SELECT * FROM УСТРОЙСТВО LEFT JOIN БЛОК ON УСТРОЙСТВО.КОД_БЛОКА=БЛОК.КОД_БЛОКА WHERE "
                            "УСТРОЙСТВО.КОД_ПРИБОРА=? ORDER BY КОД_ТИПА_УСТРОЙСТВА, НОМЕР_УСТРОЙСТВА",
                            {panelCode_});
         !d.Eof(); d.MoveNext()) {
      Record r(23, 43);
      // A device's own identifier takes two bytes, but it must still satisfy the one-byte device
      // limit, since Assign treats all device keys alike.
      r.Ref(0, 2, Named::Device, d["КОД_УСТРОЙСТВА"], ids_);
      const Value& block = d["НОМЕР_БЛОКА"];
      // The block number plus 5: block 3 gives 8, and block 251 is refused. A device whose block
      // row is missing gives Null, written as 0.
      r.Byte(2, block.IsNull() ? Value() : Value(static_cast<long long>(Long(block) + 5)), "НОМЕР_БЛОКА");
      r.Byte(3, d["НОМЕР_УСТРОЙСТВА"], "НОМЕР_УСТРОЙСТВА");
      r.I16(4, d["КОД_ТИПА_УСТРОЙСТВА"], "КОД_ТИПА_УСТРОЙСТВА");
      // The clock is read once for each device, unlike lines, which share one time per pass.
      r.Date(7, now_());
      r.FixedText(15, 25, d["НАИМЕНОВАНИЕ"]);
      // The value is unsigned: 0..65535.
      r.U16(40, DevicePartitionType(d["КОД_УСТРОЙСТВА"], d["КОД_ТИПА_УСТРОЙСТВА"]), "КОД_ТИПА_РАЗДЕЛА");
      r.Byte(42, d["Ignor"], "Ignor");
      Add(r);
    }
  }

  void ZoneLinks() {
    // Links by partition type and number; partitions of other panels are excluded by the WHERE.
    for (Recordset l =
             Open(" SELECT РАЗДЕЛ.КОД_РАЗДЕЛА,ЗОНА.НОМЕР_ЗОНЫ FROM ([Р-З] LEFT JOIN РАЗДЕЛ ON "
                  "РАЗДЕЛ.КОД_РАЗДЕЛА=[Р-З].КОД_РАЗДЕЛА) LEFT JOIN ЗОНА ON ЗОНА.КОД_ЗОНЫ=[Р-З].КОД_ЗОНЫ WHERE "
                  "РАЗДЕЛ.КОД_ПРИБОРА=? ORDER BY КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА",
                  {panelCode_});
         !l.Eof(); l.MoveNext()) {
      // A link to a zone that no longer exists has no line.
      if (l["НОМЕР_ЗОНЫ"].IsNull()) continue;
      Recordset before =
          Open("SELECT Count(*) FROM ЗОНА WHERE НОМЕР_ЗОНЫ<? and КОД_ПРИБОРА=?", {Long(l["НОМЕР_ЗОНЫ"]), panelCode_});
      Record r(24, 4);
      r.Ref(0, 2, Named::Partition, l["КОД_РАЗДЕЛА"], ids_);
      // Count(*) returns one row even when nothing matches, so before[0] is read without an Eof
      // check.
      r.I16(2, Value(static_cast<long long>(1 + Long(before[0]))), "номер линии");
      Add(r);
    }
  }

  // ------------------------------------------- 25, 29, 28, 27 (version 3)

  void Functions() {
    // Functions of the panel's devices, grouped by device.
    for (Recordset f = Open(" SELECT * FROM ФУНКЦИЯ WHERE КОД_УСТРОЙСТВА in(Select КОД_УСТРОЙСТВА from УСТРОЙСТВО "
                            "where КОД_ПРИБОРА=?) ORDER BY КОД_УСТРОЙСТВА",
                            {panelCode_});
         !f.Eof(); f.MoveNext()) {
      Record r(25, 16);
      r.Ref(0, 2, Named::Function, f["КОД_ФУНКЦИИ"], ids_);
      // Noting the same device key again keeps one entry, so the function's device field and the
      // device's own record get the same identifier.
      r.Ref(2, 2, Named::Device, f["КОД_УСТРОЙСТВА"], ids_);
      r.I16(4, f["КОД_ТИПА_ФУНКЦИИ"], "КОД_ТИПА_ФУНКЦИИ");
      r.I16(6, f["КОД_ТИПА_СОСТОЯНИЯ"], "КОД_ТИПА_СОСТОЯНИЯ");
      // A Null state time gives eight zero bytes.
      r.Date(8, f["ВРЕМЯ_СОСТОЯНИЯ"]);
      Add(r);
    }
  }

  void Events() {
    // System events are not filtered by panel; only those with a positive МЕРКАН are written.
    for (Recordset e = Open(" SELECT * FROM СОБЫТИЯ_СИСТЕМЫ WHERE IsNull(МЕРКАН)=false and МЕРКАН>0 ORDER BY "
                            "КОД_СОБЫТИЯ");
         !e.Eof(); e.MoveNext()) {
      Record r(29, 26);
      r.Byte(0, e["МЕРКАН"], "МЕРКАН");
      r.FixedText(1, 25, e["НАИМЕНОВАНИЕ"]);
      Add(r);
    }
  }

  void Situations() {
    // МЕРКАН comes from the situation's system event through the join.
    for (Recordset s = Open(" SELECT СИТУАЦИЯ.*, СОБЫТИЯ_СИСТЕМЫ.МЕРКАН FROM СИТУАЦИЯ LEFT JOIN СОБЫТИЯ_СИСТЕМЫ ON "
                            "СИТУАЦИЯ.КОД_СОБЫТИЯ=СОБЫТИЯ_СИСТЕМЫ.КОД_СОБЫТИЯ WHERE КОД_ПРИБОРА=? "
                            "ORDER BY НОМЕР_СИТУАЦИИ",
                            {panelCode_});
         !s.Eof(); s.MoveNext()) {
      Record r(28, 35);
      r.Ref(0, 2, Named::Partition, s["КОД_РАЗДЕЛА"], ids_);
      // A situation without an event has a Null МЕРКАН, written as 0.
      r.Byte(2, s["МЕРКАН"], "МЕРКАН");
      // The situation's own identifier takes bytes 3 and 4; reactions name it by the same
      // identifier.
      r.Ref(3, 2, Named::Situation, s["КОД_СИТУАЦИИ"], ids_);
      r.FixedText(5, 25, s["НАИМЕНОВАНИЕ"]);
      r.I16(30, s["КОД_ТИПА_РАЗДЕЛА"], "КОД_ТИПА_РАЗДЕЛА");
      r.I16(32, s["НОМЕР_СИТУАЦИИ"], "НОМЕР_СИТУАЦИИ");
      r.Byte(34, s["УПРАВЛЕНИЕ"], "УПРАВЛЕНИЕ");
      Add(r);
    }
  }

  void Reactions() {
    // Reactions of this panel's situations, by ascending key.
    for (Recordset re = Open(" SELECT * FROM РЕАКЦИЯ WHERE КОД_СИТУАЦИИ in(Select КОД_СИТУАЦИИ from СИТУАЦИЯ where "
                             "КОД_ПРИБОРА=?) ORDER BY КОД_РЕАКЦИИ",
                             {panelCode_});
         !re.Eof(); re.MoveNext()) {
      Record r(27, 10);
      r.Ref(0, 2, Named::Reaction, re["КОД_РЕАКЦИИ"], ids_);
      r.Ref(2, 2, Named::Situation, re["КОД_СИТУАЦИИ"], ids_);
      // A reaction with a Null or 0 function leaves bytes 4 and 5 zero.
      r.Ref(4, 2, Named::Function, re["КОД_ФУНКЦИИ"], ids_);
      r.I16(6, re["КОД_ТИПА_СОСТОЯНИЯ"], "КОД_ТИПА_СОСТОЯНИЯ");
      r.I16(8, re["ЗАДЕРЖКА"], "ЗАДЕРЖКА");
      Add(r);
    }
  }

  // A Null reads as 0; there is no range check, so callers pass the value on to Record's checked
  // fields or to query parameters.
  static std::int64_t Long(const Value& v) { return v.IsNull() ? 0 : v.ToInt64(); }

  std::int32_t panelCode_;
  SettingsClock now_;
  // Kept in file order; each record is framed only after Assign.
  std::vector<Record> records_;
  // Shared by every Ref of the build and decided once in Run.
  Identifiers ids_;
};

}  // namespace

// For an 11-byte header carrying a 5-byte description, data is 16 bytes and n is 24.
std::uint16_t FrameSettingsSection(SettingsBytes& out, const SettingsBytes& data, std::uint16_t id) {
  const std::size_t n = data.size() + 8;
  // An empty data block is refused because every section carries at least one byte; the 32767 cap
  // keeps n within a signed 16-bit length.
  if (data.empty() || n > 32767)
    throw SettingsRefusal("Раздел " + std::to_string(id) + " файла настроек: " +
                          (data.empty() ? std::string("нет данных.")
                                        : "длина " + std::to_string(n) + " байт больше допустимой (32767)."));
  out.assign(n, 0);
  // Length and id are written low byte first.
  out[0] = static_cast<std::uint8_t>(n);
  out[1] = static_cast<std::uint8_t>(n >> 8);
  out[2] = static_cast<std::uint8_t>(id);
  out[3] = static_cast<std::uint8_t>(id >> 8);
  std::copy(data.begin(), data.end(), out.begin() + 4);
  std::uint32_t sum = 0;
  // The sum covers length, id and data, every byte before the sum. For the end section (id 255,
  // data {0}), n is 9, and 9 + 0 + 255 + 0 + 0 = 264 is written as 08 01 00 00.
  for (std::size_t i = 0; i + 4 < n; ++i) sum += out[i];
  for (int i = 0; i < 4; ++i) out[n - 4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(sum >> (8 * i));
  // n is at most 32767 here, so the narrowing keeps it whole.
  return static_cast<std::uint16_t>(n);
}

SettingsBytes BuildSettingsContent(std::int32_t panelCode, const SettingsClock& now) {
  // A new builder for each call, so no records or identifiers carry over between builds.
  return ContentBuilder(panelCode, now).Run();
}

}  // namespace vx::image
