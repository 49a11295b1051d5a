#include "media/scene/video_key_card.h"

#include "capture/engine/recording/events/recording_events.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

RecordingEvents eventsWithKeys(std::vector<RecordingEvents::Key> keys) {
  RecordingEvents events;
  events.keys = std::move(keys);
  return events;
}

TEST(VideoKeyCard, TypingGrowsOneCard) {
  const auto cards = VideoKeyCard::cards(eventsWithKeys({{1.5, "b"}, {1.0, "a"}, {2.0, "c"}, {-1, "x"}, {3, ""}}));
  ASSERT_EQ(cards.size(), 1u);
  const VideoKeyCard expected{1.0, 3.4, {{1.0, "a"}, {1.5, "ab"}, {2.0, "abc"}}, false};
  EXPECT_EQ(cards[0].start, expected.start);
  EXPECT_DOUBLE_EQ(cards[0].end, expected.end);
  EXPECT_EQ(cards[0].steps, expected.steps);
  EXPECT_EQ(cards[0].text(), "abc");
}

TEST(VideoKeyCard, ShortcutsFollowAndGapsStartAfresh) {
  const auto cards =
      VideoKeyCard::cards(eventsWithKeys({{1.0, "a"}, {1.2, QStringLiteral("\u2318C")}, {3.0, "b"}}));
  ASSERT_EQ(cards.size(), 3u);
  EXPECT_EQ(cards[0].end, 1.2);
  EXPECT_EQ(cards[1].start, 1.2);
  EXPECT_DOUBLE_EQ(cards[1].end, 2.6);
  EXPECT_TRUE(cards[1].follows);
  EXPECT_FALSE(cards[2].follows);
  // A modifier glyph alone is not plain either.
  EXPECT_EQ(VideoKeyCard::cards(eventsWithKeys({{1.0, "a"}, {1.1, QStringLiteral("\u21E7")}})).size(), 2u);
}

TEST(VideoKeyCard, TwentyFifthCharacterStartsAFollowingCard) {
  std::vector<RecordingEvents::Key> keys;
  for (int i = 0; i < 25; ++i) keys.push_back({1.0 + i * 0.1, QString(QChar('a' + i % 26))});
  const auto cards = VideoKeyCard::cards(eventsWithKeys(keys));
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[0].text().size(), 24);
  EXPECT_EQ(cards[1].text(), "y");
  EXPECT_TRUE(cards[1].follows);
}

}  // namespace
}  // namespace pictavo
