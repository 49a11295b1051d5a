#include "speech/speech_analyzer_engine.h"

#include <gtest/gtest.h>

#include <limits>

namespace pictavo {
namespace {

using namespace Speech;

TEST(SpeechAnalyzer, WordsOfRunsAndProgress) {
  const std::vector<SpeechRun> runs{{"¿", {}, {}}, {"Qué", std::pair{1.0, 1.5}, 0.9}, {"?", {}, {}},
                                    {"tal", std::pair{2.0, 2.5}, {}}};
  const auto heard = Speech::words(runs);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0], (SpeechWord{u"¿Qué?"_qs, 1.0, 1.5, 0.9}));
  EXPECT_EQ(heard[1], (SpeechWord{"tal", 2.0, 2.5, std::nullopt}));
  EXPECT_TRUE(Speech::words({{"untimed", {}, {}}}).empty());
  EXPECT_EQ(analyzerProgress(5, 0), std::nullopt);
  EXPECT_DOUBLE_EQ(*analyzerProgress(5, 10), 0.05 + 0.95 * 0.5);
  EXPECT_DOUBLE_EQ(*analyzerProgress(15, 10), 1.0);
  EXPECT_DOUBLE_EQ(*analyzerProgress(std::numeric_limits<double>::quiet_NaN(), 10), 0.05);
}

}  // namespace
}  // namespace pictavo
