#pragma once
// The settings-file tests' database (the shipped front end and data file
// of ImageDbTest) with helpers for what the settings file carries beyond
// the fixed image: blocks, named partitions of any type, employees, zone
// links, executive devices with their functions, situations and
// reactions. And the expected file written record by record: Rec builds a
// record field by field, Section frames it (written here from the layout,
// not with the program's framing). FileReading reads a file back by its
// layout, each identifier replaced by the record it names.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "image/image_fixture.h"
#include "image/settings_file.h"
#include "platform/text/cp1251.h"

namespace vx::image::testing {

using Bytes = std::vector<std::uint8_t>;

// A record, field by field, little-endian; texts in CP1251.
struct Rec {
  Bytes b;
  Rec& U8(int v) {
    b.push_back(static_cast<std::uint8_t>(v));
    return *this;
  }
  Rec& I16(int v) { return U8(v & 0xFF).U8((v >> 8) & 0xFF); }
  Rec& I32(std::int64_t v) { return I16(static_cast<int>(v & 0xFFFF)).I16(static_cast<int>((v >> 16) & 0xFFFF)); }
  Rec& Zeros(int n) {
    b.insert(b.end(), static_cast<std::size_t>(n), 0);
    return *this;
  }
  // A text field of `width` bytes padded with spaces (the text fits).
  Rec& Text(const std::string& utf8, std::size_t width) {
    std::string t = text::Utf8ToCp1251(utf8);
    EXPECT_LE(t.size(), width) << utf8;
    t.resize(width, ' ');
    b.insert(b.end(), t.begin(), t.end());
    return *this;
  }
  Rec& Text25(const std::string& utf8) { return Text(utf8, 25); }
  // A text to the end of the record.
  Rec& Tail(const std::string& utf8) { return Text(utf8, text::Utf8ToCp1251(utf8).size()); }
  Rec& Date(double ole) {
    std::uint64_t bits;
    std::memcpy(&bits, &ole, 8);
    for (int i = 0; i < 8; ++i) U8(static_cast<int>((bits >> (8 * i)) & 0xFF));
    return *this;
  }
  Rec& Raw(const Bytes& bytes) {
    b.insert(b.end(), bytes.begin(), bytes.end());
    return *this;
  }
};

// One section: u16 length (data + 8), u16 id, the data, u32 byte sum.
struct Section {
  int id;
  Bytes data;
};

inline Bytes Framed(const Section& s) {
  const std::size_t n = s.data.size() + 8;
  Bytes out;
  out.reserve(n);
  out.push_back(static_cast<std::uint8_t>(n & 0xFF));
  out.push_back(static_cast<std::uint8_t>(n >> 8));
  out.push_back(static_cast<std::uint8_t>(s.id & 0xFF));
  out.push_back(static_cast<std::uint8_t>(s.id >> 8));
  out.insert(out.end(), s.data.begin(), s.data.end());
  std::uint32_t sum = 0;
  for (std::uint8_t x : out) sum += x;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(sum >> (8 * i)));
  return out;
}

// The file's sections as written, read back by their lengths; a length
// that runs past the end or a wrong sum fails the test.
inline std::vector<Section> SplitSections(const Bytes& file) {
  std::vector<Section> sections;
  std::size_t at = 0;
  while (at < file.size()) {
    if (file.size() - at < 9) {
      ADD_FAILURE() << "a section cut short at " << at;
      break;
    }
    const std::size_t n = file[at] | (file[at + 1] << 8);
    if (n < 9 || at + n > file.size()) {
      ADD_FAILURE() << "section at " << at << " has length " << n;
      break;
    }
    Section s{file[at + 2] | (file[at + 3] << 8),
              Bytes(file.begin() + static_cast<long>(at + 4), file.begin() + static_cast<long>(at + n - 4))};
    EXPECT_EQ(Framed(s), Bytes(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + n)))
        << "the sum of the section at " << at << " (id " << s.id << ")";
    sections.push_back(std::move(s));
    at += n;
  }
  return sections;
}

inline Bytes FileOf(const std::vector<Section>& sections) {
  Bytes out;
  for (const Section& s : sections) {
    const Bytes f = Framed(s);
    out.insert(out.end(), f.begin(), f.end());
  }
  return out;
}

// The bytes of a record from `from` up to (not including) `to`, in decimal.
inline std::string BytesOf(const Bytes& data, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < std::min(to, data.size()); ++i)
    out += (out.empty() ? "" : " ") + std::to_string(data[i]);
  return out;
}

inline std::uint32_t U16At(const Bytes& data, std::size_t at) { return data.at(at) | (data.at(at + 1) << 8); }

// A settings file read by its layout with every identifier replaced by what
// the record it names holds: what the display unit learns from it, whatever
// numbers tie the records together. Fails the test when an identifier names
// no record of the file or two records of a kind share one. Left out: the
// header's panel number and code, the fixed image (section 2, whose bytes
// are compared where a test wants them) and a function's state time (a
// copy's is the time of the copy). Sorted: a copy writes some lists in an
// order of its own.
class FileReading {
 public:
  FileReading(const FileReading&) = delete;
  FileReading& operator=(const FileReading&) = delete;
  explicit FileReading(const Bytes& file) : sections_(SplitSections(file)) {
    for (const Section& s : sections_) {
      const std::size_t at = s.id == 28 ? 3 : 0;
      if (s.id == 23 || s.id == 25 || s.id == 26 || s.id == 27 || s.id == 28) {
        const std::uint32_t id = U16At(s.data, at);
        EXPECT_NE(id, 0u) << "a record of section " << s.id << " without an identifier";
        EXPECT_TRUE(records_[s.id].emplace(id, &s.data).second)
            << "two records of section " << s.id << " share identifier " << id;
      }
    }
  }

  std::vector<std::string> Shape() const {
    std::vector<std::string> out;
    for (const Section& s : sections_) out.push_back(Record(s));
    std::sort(out.begin(), out.end());
    return out;
  }
  std::vector<int> Ids() const {
    std::vector<int> ids;
    for (const Section& s : sections_) ids.push_back(s.id);
    return ids;
  }
  const std::vector<Section>& sections() const { return sections_; }
  // The identifiers of the records of section `id` (23, 25, 26, 27, 28).
  std::set<std::uint32_t> Identifiers(int id) const {
    std::set<std::uint32_t> out;
    const auto kind = records_.find(id);
    if (kind != records_.end())
      for (const auto& r : kind->second) out.insert(r.first);
    return out;
  }
  // The record of section `id` with identifier `key`; nullptr when none.
  const Bytes* Find(int id, std::uint32_t key) const {
    const auto kind = records_.find(id);
    if (kind == records_.end()) return nullptr;
    const auto r = kind->second.find(key);
    return r == kind->second.end() ? nullptr : r->second;
  }

 private:
  const Bytes* Named(int id, std::uint32_t key, const char* what) const {
    const Bytes* r = Find(id, key);
    if (!r) ADD_FAILURE() << what << " " << key << " names no record of section " << id;
    return r;
  }
  // Module, number, type, name, partition type, Ignor (not the build time).
  std::string Device(std::uint32_t key) const {
    if (key == 0) return "[нет]";
    const Bytes* d = Named(23, key, "device");
    return d ? "[устройство " + BytesOf(*d, 2, 7) + " / " + BytesOf(*d, 15, 43) + "]" : "[?]";
  }
  std::string Partition(std::uint32_t key) const {
    if (key == 0) return "[нет]";
    const Bytes* p = Named(26, key, "partition");
    return p ? "[раздел " + BytesOf(*p, 2, 30) + "]" : "[?]";
  }
  std::string Function(std::uint32_t key) const {
    if (key == 0) return "[нет]";
    const Bytes* f = Named(25, key, "function");
    return f ? "[функция " + BytesOf(*f, 4, 8) + " " + Device(U16At(*f, 2)) + "]" : "[?]";
  }
  std::string Situation(std::uint32_t key) const {
    if (key == 0) return "[нет]";
    const Bytes* s = Named(28, key, "situation");
    return s ? "[сценарий " + BytesOf(*s, 2, 3) + " / " + BytesOf(*s, 5, 35) + " " + Partition(U16At(*s, 0)) + "]"
             : "[?]";
  }

  std::string Record(const Section& s) const {
    const Bytes& d = s.data;
    const std::string id = std::to_string(s.id) + ":";
    switch (s.id) {
      case 1: return id + " " + BytesOf(d, 0, 5) + " / " + BytesOf(d, 11, d.size());
      case 2: return id + " " + std::to_string(d.size()) + " байт";
      case 22: return id + " " + BytesOf(d, 0, 38) + " " + Device(d.at(38)) + " " + BytesOf(d, 39, 41);
      case 23: return id + " " + Device(U16At(d, 0));
      case 24: return id + " " + Partition(U16At(d, 0)) + " " + BytesOf(d, 2, 4);
      case 25: return id + " " + Function(U16At(d, 0));
      case 26: return id + " " + Partition(U16At(d, 0));
      case 27: return id + " " + Situation(U16At(d, 2)) + " " + Function(U16At(d, 4)) + " " + BytesOf(d, 6, 10);
      case 28: return id + " " + Situation(U16At(d, 3));
      default: return id + " " + BytesOf(d, 0, d.size());
    }
  }

  std::vector<Section> sections_;
  std::map<int, std::map<std::uint32_t, const Bytes*>> records_;
};

// Two shapes (FileReading::Shape) hold the same records; each record one
// holds and the other lacks fails the test.
inline void ExpectSameRecords(const std::vector<std::string>& actual, const std::vector<std::string>& expected) {
  std::vector<std::string> missing, extra;
  std::set_difference(expected.begin(), expected.end(), actual.begin(), actual.end(), std::back_inserter(missing));
  std::set_difference(actual.begin(), actual.end(), expected.begin(), expected.end(), std::back_inserter(extra));
  for (const std::string& r : missing) ADD_FAILURE() << "a record is missing: " << r.substr(0, 400);
  for (const std::string& r : extra) ADD_FAILURE() << "a record is not expected: " << r.substr(0, 400);
}

// The time the tests' builds write into lines and devices.
inline constexpr double kBuildTime = 46000.75;

class SettingsDbTest : public ImageDbTest {
 protected:
  static std::string S(std::int64_t v) { return std::to_string(v); }

  void Block(int code, int panel, int type, int number, int version = 0, const char* name = nullptr) {
    Exec(
        "INSERT INTO БЛОК (КОД_БЛОКА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА, ВЕРСИЯ, ХАРАКТЕРИСТИКА) VALUES (" +
            S(code) + ", 1, " + S(panel) + ", " + S(type) + ", " + S(number) + ", " + S(version) + ", ?)",
        {name ? db::Value(name) : db::Value()});
  }
  void NamedPartition(int code, int panel, int type, int number, const char* name = nullptr, bool deleted = false) {
    Exec(
        "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА, "
        "НАИМЕНОВАНИЕ, УДАЛЕН) VALUES (" +
            S(code) + ", 1, " + S(panel) + ", 0, " + S(type) + ", " + S(number) + ", ?, " +
            (deleted ? "True" : "False") + ")",
        {name ? db::Value(name) : db::Value()});
  }
  // Sets a text column of one record (Null for nullptr).
  void Name(const std::string& table, const std::string& idField, int code, const char* name,
            const std::string& column = "ХАРАКТЕРИСТИКА") {
    Exec("UPDATE " + table + " SET " + column + "=? WHERE " + idField + "=" + S(code),
         {name ? db::Value(name) : db::Value()});
  }
  void Set(const std::string& table, const std::string& idField, int code, const std::string& assignments) {
    Exec("UPDATE " + table + " SET " + assignments + " WHERE " + idField + "=" + S(code));
  }
  void Employee(int code, const char* surname, const char* name, const char* patronymic) {
    Exec("INSERT INTO ПЕРСОНАЛ (КОД_ПЕРСОНАЛА, КОД_ОБЪЕКТА, ФАМИЛИЯ, ИМЯ, ОТЧЕСТВО) VALUES (" + S(code) +
             ", 1, ?, ?, ?)",
         {db::Value(surname), db::Value(name), db::Value(patronymic)});
  }
  void ZoneLink(int zone, int partition) {
    Exec("INSERT INTO [Р-З] (КОД_ЗОНЫ, КОД_РАЗДЕЛА) VALUES (" + S(zone) + ", " + S(partition) + ")");
  }
  void Device(int code, int panel, int block, int type, int number, const char* name, int ignor = 0) {
    Exec(
        "INSERT INTO УСТРОЙСТВО (КОД_УСТРОЙСТВА, КОД_БЛОКА, НАИМЕНОВАНИЕ, НОМЕР_УСТРОЙСТВА, КОД_ТИПА_УСТРОЙСТВА, "
        "КОД_ПРИБОРА, Ignor) VALUES (" +
            S(code) + ", " + S(block) + ", ?, " + S(number) + ", " + S(type) + ", " + S(panel) + ", " + S(ignor) + ")",
        {db::Value(name)});
  }
  void Function(int code, int device, int type, int state, db::Value time = {}) {
    Exec(
        "INSERT INTO ФУНКЦИЯ (КОД_ФУНКЦИИ, КОД_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ, ВРЕМЯ_СОСТОЯНИЯ) "
        "VALUES (" +
            S(code) + ", " + S(device) + ", " + S(type) + ", " + S(state) + ", ?)",
        {time});
  }
  void Situation(int code, int panel, int partition, db::Value event, int number, const char* name, int partitionType,
                 int control) {
    Exec(
        "INSERT INTO СИТУАЦИЯ (КОД_СИТУАЦИИ, КОД_РАЗДЕЛА, КОД_СОБЫТИЯ, НОМЕР_СИТУАЦИИ, НАИМЕНОВАНИЕ, КОД_ПРИБОРА, "
        "КОД_ТИПА_РАЗДЕЛА, УПРАВЛЕНИЕ) VALUES (" +
            S(code) + ", " + S(partition) + ", ?, " + S(number) + ", ?, " + S(panel) + ", " + S(partitionType) + ", " +
            S(control) + ")",
        {event, db::Value(name)});
  }
  void Reaction(int code, int situation, int function, int state, int delay) {
    Exec("INSERT INTO РЕАКЦИЯ (КОД_РЕАКЦИИ, КОД_СИТУАЦИИ, КОД_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ, ЗАДЕРЖКА) VALUES (" +
         S(code) + ", " + S(situation) + ", " + S(function) + ", " + S(state) + ", " + S(delay) + ")");
  }
  // Outputs 1 to 4 in mode 0, which the fixed image needs.
  void FirstOutputs(int panel, int block = 0) {
    for (int k = 1; k <= 4; ++k) {
      Output(panel * 100 + k, panel, k, 1, 0);
      Set("ВЫХОД", "КОД_ВЫХОДА", panel * 100 + k, "КОД_БЛОКА=" + S(block));
    }
  }

  Bytes Build(int panel) {
    return BuildSettingsContent(panel, [] { return kBuildTime; });
  }
  // Section 2: the panel's fixed image.
  Bytes FixedImage(int panel) {
    library::PanelImageResult image = BuildFixedPanelImage(panel);
    EXPECT_TRUE(image.ok()) << image.error;
    return image.bytes;
  }
  std::int64_t Long(const std::string& sql) {
    const db::Value v = One(sql);
    return v.IsNull() ? -1 : v.ToInt64();
  }
};

// Compares the sections one by one (ids, then data), then the whole file.
inline void ExpectSections(const Bytes& file, const std::vector<Section>& expected) {
  const std::vector<Section> actual = SplitSections(file);
  std::vector<int> actualIds, expectedIds;
  for (const Section& s : actual) actualIds.push_back(s.id);
  for (const Section& s : expected) expectedIds.push_back(s.id);
  ASSERT_EQ(actualIds, expectedIds) << "the section ids in order";
  for (std::size_t i = 0; i < actual.size(); ++i)
    EXPECT_EQ(actual[i].data, expected[i].data) << "section " << i << " (id " << expected[i].id << ")";
  EXPECT_EQ(file, FileOf(expected));
}

}  // namespace vx::image::testing
