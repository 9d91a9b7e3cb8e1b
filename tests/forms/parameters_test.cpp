// The parameter list a card loads: the lookup of a parameter's entry.
#include <gtest/gtest.h>

#include <cstdint>

#include "forms/parameters.h"

namespace vx::forms {
namespace {

TEST(FindParametrIndex, ReturnsTheFirstEntryOfAParameter) {
  ParameterSet set;
  for (std::int32_t id : {10, 20, 77, 77, 77, 90}) {
    ParameterInfo p;
    p.ParametrID = id;
    set.Parameters.push_back(p);
  }
  set.ParameterCount = 6;
  EXPECT_EQ(FindParametrIndex(set, 77), 3);
  EXPECT_EQ(FindParametrIndex(set, 10), 1);
  EXPECT_EQ(FindParametrIndex(set, 55), 0);
  set.ParameterCount = 2;  // entries past the count are not looked at
  EXPECT_EQ(FindParametrIndex(set, 77), 0);
}

}  // namespace
}  // namespace vx::forms
