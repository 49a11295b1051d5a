#include "platform/log/log.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

QStringList captured;

TEST(LogTest, LinesCarryTheSubsystemAndCategory) {
  captured.clear();
  Log::setTestSink([](const QString& line) { captured.push_back(line); });
  Log(QStringLiteral("Capture")).info(QStringLiteral("Shortcut to overlay (ms): 12"));
  { Signpost interval(Log(QStringLiteral("Recording")), QStringLiteral("start")); }
  Log::setTestSink(nullptr);
  ASSERT_EQ(captured.size(), 3);
  EXPECT_EQ(captured[0], QStringLiteral("[com.tessarine.quensor:Capture] Shortcut to overlay (ms): 12"));
  EXPECT_EQ(captured[1], QStringLiteral("[com.tessarine.quensor:Recording] begin start"));
  EXPECT_TRUE(captured[2].startsWith(QStringLiteral("[com.tessarine.quensor:Recording] end start (")));
}

}  // namespace
}  // namespace pictavo
