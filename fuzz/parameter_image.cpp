// The packed-parameter image (a record's ДАННЫЕ) read and written field by
// field. The first three bytes choose the field (offset, kind, width); the
// rest is the image. A read never looks past the image and answers nothing
// for a field that does not lie wholly inside it; a numeric field read and
// written back leaves the image byte for byte as it was; a write changes no
// byte outside its field.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "model/parameter_image.h"

namespace {

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "parameter_image: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const int offset = data[0];
  const int type = data[1] % 11;
  const int width = data[2] % 20;
  const vx::model::Image image(data + 3, data + size);
  const std::optional<vx::db::Value> v = vx::model::ReadParametrValue(image, offset, type, width);
  const int field = vx::model::FieldWidth(type, width);
  const bool inside = static_cast<std::size_t>(offset) + static_cast<std::size_t>(field) <= image.size();
  if (field > 0 && v.has_value() != inside) Fault("a field read against its place in the image");
  if (!v || v->IsNull()) return 0;
  vx::model::Image copy = image;
  try {
    vx::model::WriteParametrValue(copy, offset, type, width, *v);
  } catch (const std::exception&) {
    return 0;  // a value its kind cannot take is refused
  }
  for (std::size_t i = 0; i < image.size(); ++i) {
    const bool inField = i >= static_cast<std::size_t>(offset) && i < static_cast<std::size_t>(offset + field);
    if (!inField && copy[i] != image[i]) Fault("a write changed a byte outside its field");
  }
  const bool numeric = type == 2 || type == 3 || type == 4 || type == 9;
  if (numeric && copy != image) Fault("a numeric field read and written back changed");
  return 0;
}
