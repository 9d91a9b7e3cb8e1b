#pragma once
// What an image build reads that no build changes: the rules of the export
// commands (ExportPart, ExportByte, ExportBit), the places of the
// parameters in the packed images (Parametr) and the Class rows. Programming
// a panel builds one body per key, thousands of builds over the same rules,
// so this is read once and kept for the builds after, for as long as
// LocalBase is the same connection and no row of it has changed since (the
// program never writes these tables; any other change only costs a new
// reading).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "image/source_text.h"
#include "platform/db/value.h"
#include "tree/tree_engine.h"

namespace vx::db {
struct Connection;
}

namespace vx::image {

// The kinds of source texts (export_value.h).
enum class SourceKind { Number, Query, QueryWithItems, ParameterItem };

struct BitRule {
  std::int32_t id = 0;
  std::int32_t size = 0;
  std::string source;
  SourceKind kind = SourceKind::Number;  // of the source
};

struct ByteRule {
  std::int32_t id = 0;
  std::string conversion;  // empty: assembled from bits
  int code = 0;            // the conversion's code (ConversionCode)
  std::string source;
  SourceKind kind = SourceKind::Number;  // of the source
  std::vector<BitRule> bits;
};

// An ExportPart row as it was read; its numbers are read from it at every
// build, so a row the build refuses is refused every time.
struct PartRule {
  std::int32_t id = 0;
  vx::db::Value beginPoint, size, conversion, source, iteration;
};

// The rules of one export command: its parts in PartID order, and the byte
// rules of each part in ByteID order with their bit rules.
struct CommandRules {
  std::vector<PartRule> parts;
  std::map<std::int32_t, std::vector<ByteRule>> bytes;  // by PartID
  bool readsOutputs = false;                            // a part, byte or bit of the command reads ВЫХОД
};

// What the builder reads of a source text (source_text.h): whether it can
// be read for every row of an iterated part at once, and its parameter
// items when they all stand before its first "FROM", outside literals.
struct SourceReading {
  std::optional<RowQueryText> shape;
  std::optional<std::vector<ItemAt>> items;
  std::optional<SingleRowRead> single;
  std::optional<SingleRowRead> tableRows;  // ReadTableRowsRead
  std::optional<std::string> recordQuery;  // of a query with parameter items
  bool firstItemAlone = false;             // its first column is its first item alone
};

// A parameter's place in its class's packed image.
struct ParameterPlace {
  bool packed = false;  // read from ДАННЫЕ (no column of its own)
  int type = 0;
  int size = 0;
  int offset = 0;
};

class BuildMetadata {
 public:
  // The metadata of LocalBase as it stands, emptied first when LocalBase is
  // another connection than last time or a row of it has changed.
  static BuildMetadata& Current();

  std::map<std::int32_t, CommandRules> commands;
  std::unordered_map<int, std::optional<ParameterPlace>> parameters;
  std::map<int, std::optional<std::vector<std::string>>> classes;  // Table, TableId, TableType
  // The classes whose records a table keeps, with their key columns, by
  // table; read with the first table asked for.
  std::optional<std::map<std::string, std::vector<std::pair<int, std::string>>>> classesByTable;
  // Source texts that cannot be read for every row of an iterated part at
  // once (their slots are read one by one).
  std::unordered_set<std::string> unbatchable;
  std::unordered_map<std::string, SourceReading> readings;  // by source text
  // The rows of PCNdb (the passes over a part that is not iterated).
  std::optional<std::size_t> pcnRows;
  // The placeholders of the texts the builder runs (the rules' texts and
  // those it makes of them), by text.
  std::unordered_map<std::string, tree::ContextPlaceholders> placeholders;

 private:
  std::weak_ptr<vx::db::Connection> connection_;
  std::pair<std::int64_t, std::int64_t> mark_{-1, -1};
};

}  // namespace vx::image
