#pragma once
// The parameter list of the record a card has loaded: one entry per
// Parametr row of its class, with the list of values a parameter offers,
// and its packed image (the codec is model/parameter_image.h).
#include <cstdint>
#include <string>
#include <vector>

#include "model/parameter_image.h"
#include "platform/db/database.h"
#include "platform/db/value.h"

namespace vx::forms {

namespace kind = vx::model::kind;
using vx::model::Image;

// One entry of the loaded parameter list.
struct ParameterInfo {
  std::int32_t ParametrID = 0;
  std::int32_t ControlID = 0;
  std::string Name;
  std::int32_t TypeValue = 0;
  std::int16_t Offset = 0;
  std::int16_t SizeValue = 0;
  std::string Table;
  std::string Field;
  std::string SourceCondition;
  std::string Dependence;
  std::string FieldCounter;
  std::int16_t CurrentIndex = 0;  // from 1; 0: no valid current value
  std::int16_t ValueCount = 0;
  std::vector<vx::db::Value> Codes;  // positions 0 (empty) to ValueCount
  std::vector<std::string> Texts;    // positions 0 (empty) to ValueCount
};

// The parameters of the record loaded last: entries at positions 1 to
// ParameterCount (position 0 exists and stays empty), and its image.
struct ParameterSet {
  std::vector<ParameterInfo> Parameters = std::vector<ParameterInfo>(1);
  std::int16_t ParameterCount = 0;
  Image ParameterData;
  void Clear() { *this = ParameterSet{}; }
};

// The program's one parameter set.
ParameterSet& LoadedParameters();

// The offset of a parameter's field in its class's image on the program's
// front end (Shared().LocalBase); model::GetParametrOffset on any database.
std::int16_t GetParametrOffset(std::int32_t parametrId);

// The position of the first entry with `parametrId` (from 1), 0 when none.
std::int16_t FindParametrIndex(const ParameterSet& set, std::int32_t parametrId);
std::int16_t FindParametrIndex(std::int32_t parametrId);  // on LoadedParameters()

}  // namespace vx::forms
