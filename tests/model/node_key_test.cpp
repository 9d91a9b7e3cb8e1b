// Node keys: the seven digits of a record code, and the code a key ends in.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "model/node_key.h"
#include "platform/db/error.h"

namespace vx::model {
namespace {

int ErrorOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const vx::db::DbError& e) {
    return e.Number();
  }
  return 0;
}

TEST(NodeKey, CodesAreSevenDigitsAndALongerCodeIsRefused) {
  EXPECT_EQ(FormatNodeCode(0), "0000000");
  EXPECT_EQ(FormatNodeCode(42), "0000042");
  EXPECT_EQ(FormatNodeCode(9999999), "9999999");
  EXPECT_EQ(FormatNodeCode(vx::db::Value(17)), "0000017");
  EXPECT_EQ(ErrorOf([] { FormatNodeCode(10000000); }), vx::db::err::Overflow);
  EXPECT_EQ(ErrorOf([] { FormatNodeCode(-1); }), vx::db::err::Overflow);
}

TEST(NodeKey, TheLastCodeIsTheLastSevenDigits) {
  struct Case {
    const char* key;
    std::int32_t code;  // -1: type mismatch
  };
  const Case cases[] = {
      {"A20000001", 1},  {"B200000010000005", 5}, {"B10000001", 1}, {"A2000001", -1},  // one digit short
      {"A2000000x", -1},                                                               // not all digits
      {"", -1},
  };
  for (const Case& c : cases) {
    if (c.code < 0)
      EXPECT_EQ(ErrorOf([&] { LastNodeCode(c.key); }), vx::db::err::TypeMismatch) << c.key;
    else
      EXPECT_EQ(LastNodeCode(c.key), c.code) << c.key;
  }
}

}  // namespace
}  // namespace vx::model
