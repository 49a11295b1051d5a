#include "library/library_list_columns.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using C = LibraryListColumns::Column;

TEST(LibraryListColumnsTest, FileThenSizeThenTypeGiveWayAndNameTakesTheRest) {
  const std::map<C, int> widths{{C::name, 220}, {C::type, 100}, {C::size, 110}, {C::file, 90}, {C::time, 80}};
  struct Case {
    int width;
    std::set<C> visible;
    int nameWidth;
  };
  const Case cases[] = {
      {800, {C::name, C::type, C::size, C::file, C::time}, 800 - 380},
      {600, {C::name, C::type, C::size, C::file, C::time}, 220},  // exactly enough
      {599, {C::name, C::type, C::size, C::time}, 599 - 290},
      {509, {C::name, C::type, C::time}, 509 - 180},
      {399, {C::name, C::time}, 399 - 80},
      {150, {C::name, C::time}, 120},  // never below the least name width
  };
  for (const Case& c : cases) {
    const auto fit = LibraryListColumns::fit(widths, c.width);
    ASSERT_TRUE(fit) << c.width;
    EXPECT_EQ(fit->visible, c.visible) << c.width;
    EXPECT_EQ(fit->nameWidth, c.nameWidth) << c.width;
  }
  EXPECT_FALSE(LibraryListColumns::fit(widths, 0));
}

TEST(LibraryListColumnsTest, MeasuredWidthsHoldTheirWidestTexts) {
  const auto widths = LibraryListColumns::measure();
  EXPECT_GE(widths.preferred.at(C::name), 220);
  for (C column : {C::type, C::size, C::file}) EXPECT_GE(widths.preferred.at(column), 40);
  EXPECT_FALSE(widths.preferred.contains(C::time));
  // A full date with its time is wider than a time alone.
  EXPECT_GT(widths.timeDated, widths.timeGrouped);
}

}  // namespace
}  // namespace pictavo
