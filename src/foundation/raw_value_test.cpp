#include "foundation/raw_value.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

enum class RawTestFruit { cherry, pear, plum };
enum class RawTestLevel { low, high };
enum class RawTestSparse { one, ten };

}  // namespace

template <>
struct RawValues<RawTestFruit> {
  static constexpr auto entries = rawValueTable<RawTestFruit, std::string_view>(
      {{RawTestFruit::cherry, "cherry"}, {RawTestFruit::pear, "pear"}, {RawTestFruit::plum, "Plum"}});
};
template <>
struct RawValues<RawTestLevel> {
  static constexpr auto entries = positionalRawValues<RawTestLevel, 2>();
};
template <>
struct RawValues<RawTestSparse> {
  static constexpr auto entries =
      rawValueTable<RawTestSparse, int>({{RawTestSparse::one, 1}, {RawTestSparse::ten, 10}});
};

namespace {

TEST(RawValueTest, TextTableGoesBothWaysAndMatchesExactly) {
  EXPECT_EQ(rawValue(RawTestFruit::pear), QStringLiteral("pear"));
  EXPECT_EQ(enumFromRaw<RawTestFruit>(QStringLiteral("cherry")), RawTestFruit::cherry);
  EXPECT_EQ(enumFromRaw<RawTestFruit>("Plum"), RawTestFruit::plum);
  EXPECT_EQ(enumFromRaw<RawTestFruit>(std::string_view("plum")), std::nullopt);
  EXPECT_EQ(enumFromRaw<RawTestFruit>(QStringLiteral("Cherry")), std::nullopt);
  EXPECT_EQ(enumFromRaw<RawTestFruit>(QString()), std::nullopt);
  for (RawTestFruit fruit : allCases<RawTestFruit>()) EXPECT_EQ(enumFromRaw<RawTestFruit>(rawValue(fruit)), fruit);
}

TEST(RawValueTest, IntegerTablesGiveNothingForForeignNumbers) {
  static_assert(rawValue(RawTestLevel::high) == 1);
  static_assert(rawValue(RawTestSparse::ten) == 10);
  EXPECT_EQ(enumFromRaw<RawTestLevel>(0), RawTestLevel::low);
  EXPECT_EQ(enumFromRaw<RawTestLevel>(2), std::nullopt);
  EXPECT_EQ(enumFromRaw<RawTestLevel>(-1), std::nullopt);
  EXPECT_EQ(enumFromRaw<RawTestSparse>(10), RawTestSparse::ten);
  EXPECT_EQ(enumFromRaw<RawTestSparse>(0), std::nullopt);
}

TEST(RawValueTest, AllCasesFollowTheTableOrder) {
  const auto cases = allCases<RawTestFruit>();
  ASSERT_EQ(cases.size(), 3u);
  EXPECT_EQ(cases[0], RawTestFruit::cherry);
  EXPECT_EQ(cases[2], RawTestFruit::plum);
  EXPECT_EQ(allCases<RawTestSparse>().size(), 2u);
}

}  // namespace
}  // namespace pictavo
