#include "platform/x11/cursor_size.h"

#include <gtest/gtest.h>

namespace pictavo::x11 {
namespace {

TEST(CursorSizeSettingTest, TheEnvironmentWinsThenTheResourceDatabase) {
  struct Row {
    const char* name;
    const char* environment;
    const char* resources;
    std::optional<int> expected;
  };
  const Row rows[] = {
      {"nothing set", nullptr, "", std::nullopt},
      {"environment", "48", "Xcursor.size:\t32\n", 48},
      {"empty environment falls through", "", "Xcursor.size:\t32\n", 32},
      {"unreadable environment falls through", "big", "Xcursor.size: 32\n", 32},
      {"resource among others", nullptr, "Xft.dpi:\t96\nXcursor.theme:\tAdwaita\nXcursor.size:\t64\n", 64},
      {"the last entry wins", nullptr, "Xcursor.size: 24\nXcursor.size: 40", 40},
      {"a similar name is not it", nullptr, "Xcursor.sizes:\t32\n*Xcursor.size:\t32\n", std::nullopt},
      {"zero or negative is unset", "0", "Xcursor.size: -3\n", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(cursorSizeSetting(row.environment, QByteArrayView(row.resources)), row.expected);
  }
}

}  // namespace
}  // namespace pictavo::x11
