#include "media/export/video_edit_export.h"

#include <gtest/gtest.h>

#include <limits>

namespace pictavo {
namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();

TEST(VideoEditExport, NormalisesCutsAgainstTheMovie) {
  VideoEdit edit;
  const VideoCut first{.start = 1, .end = 2};
  edit.cuts = {{.start = 3, .end = 3.05}, first, {.start = 1.5, .end = 3}, {.start = 9.95, .end = 12},
               {.start = 4, .end = nan}};
  const VideoEdit out = VideoEditExport::normalized(edit, 10);
  ASSERT_EQ(out.cuts.size(), 1u);
  EXPECT_EQ(out.cuts[0].id, first.id);
  EXPECT_EQ(out.cuts[0].start, 1);
  EXPECT_EQ(out.cuts[0].end, 3);
}

TEST(VideoEditExport, NormalisesTrimAndLeavesZooms) {
  VideoEdit edit;
  edit.end = 9.9996;
  EXPECT_FALSE(VideoEditExport::normalized(edit, 10).end);
  edit.end = 9.99;
  EXPECT_EQ(VideoEditExport::normalized(edit, 10).end, 9.99);
  edit.start = 5;
  edit.end = 3;
  const VideoEdit swapped = VideoEditExport::normalized(edit, 10);
  EXPECT_EQ(swapped.start, 5);
  EXPECT_DOUBLE_EQ(*swapped.end, 5.01);
  edit.end = std::nullopt;
  EXPECT_FALSE(VideoEditExport::normalized(edit, nan).end);
  edit.zooms = std::vector<VideoZoom>{{.start = 12, .end = 20}};
  EXPECT_EQ(VideoEditExport::normalized(edit, 10).zooms, edit.zooms);
}

TEST(VideoEditExport, KeptRange) {
  struct Row {
    double start;
    std::optional<double> end;
    double duration, lower, upper;
  };
  const Row rows[] = {{5, 3, 10, 5, 5.01}, {12, {}, 10, 9.99, 10}, {0, {}, nan, 0, 0.01}, {-3, 4, 10, 0, 4},
                      {2, 20, 10, 2, 10}};
  for (const Row& row : rows) {
    VideoEdit edit;
    edit.start = row.start;
    edit.end = row.end;
    const VideoSourceRange kept = edit.keptRange(row.duration);
    EXPECT_DOUBLE_EQ(kept.lower, row.lower);
    EXPECT_DOUBLE_EQ(kept.upper, row.upper);
  }
}

TEST(VideoEditExport, CutsInTheKeptRange) {
  VideoEdit edit;
  edit.cuts = {{.start = 2.5, .end = 4}, {.start = 1, .end = 3}, {.start = 8.5, .end = 9}, {.start = 7, .end = 7.01},
               {.start = 5, .end = 6}, {.start = 6, .end = 6.5}, {.start = 0, .end = nan}};
  const auto cuts = edit.normalizedCuts({2, 8});
  const std::vector<VideoSourceRange> expected = {{2, 4}, {5, 6.5}, {7, 7.01}};
  EXPECT_EQ(cuts, expected);
}

TEST(VideoEditExport, WorkTests) {
  VideoEdit edit;
  EXPECT_TRUE(VideoEditExport::isUnchanged(edit));
  edit.cursor = VideoCursorStyle{.shows = false};
  EXPECT_TRUE(VideoEditExport::isUnchanged(edit));
  edit.cursor->shows = true;
  EXPECT_TRUE(VideoEditExport::changesPicture(edit));
  EXPECT_TRUE(VideoEditExport::usesRecordedEvents(edit));

  VideoEdit sounds;
  sounds.clickSounds = true;
  EXPECT_FALSE(VideoEditExport::isUnchanged(sounds));
  EXPECT_TRUE(VideoEditExport::usesRecordedEvents(sounds));
  EXPECT_FALSE(VideoEditExport::changesPicture(sounds));

  VideoEdit cropped;
  cropped.crop = QRectF(0, 0, 1, 1);
  EXPECT_FALSE(VideoEditExport::changesPicture(cropped));
  cropped.crop = QRectF(0, 0, 0.5, 1);
  EXPECT_TRUE(VideoEditExport::changesPicture(cropped));

  VideoEdit louder;
  louder.systemVolume = 1.5;
  EXPECT_FALSE(VideoEditExport::isUnchanged(louder));
  VideoEdit nanStart;
  nanStart.start = nan;
  EXPECT_FALSE(VideoEditExport::isUnchanged(nanStart));
  VideoEdit focused;
  focused.zooms = std::vector<VideoZoom>{{.start = 1, .end = 2, .focus = QPointF(0.5, 0.5)}};
  EXPECT_FALSE(VideoEditExport::usesRecordedEvents(focused));
  EXPECT_TRUE(VideoEditExport::changesPicture(focused));
}

TEST(VideoEditExport, BubbleMasksAndCaptionsInTheWorkTests) {
  VideoEdit hiddenBubble;
  hiddenBubble.bubble = VideoBubble{.shows = false};
  EXPECT_TRUE(VideoEditExport::isUnchanged(hiddenBubble));
  EXPECT_FALSE(VideoEditExport::usesRecordedEvents(hiddenBubble));
  VideoEdit bubble;
  bubble.bubble = VideoBubble{};
  EXPECT_TRUE(VideoEditExport::changesPicture(bubble));
  EXPECT_TRUE(VideoEditExport::usesRecordedEvents(bubble));

  VideoEdit masked;
  masked.masks = {VideoMask::make(1, 2)};
  EXPECT_TRUE(VideoEditExport::changesPicture(masked));
  EXPECT_FALSE(VideoEditExport::usesRecordedEvents(masked));

  VideoEdit captions;
  captions.captions = VideoCaptionOptions{.burnsIn = false};
  EXPECT_FALSE(VideoEditExport::changesPicture(captions));
  captions.captions->burnsIn = true;
  EXPECT_TRUE(VideoEditExport::changesPicture(captions));
  captions.captions->shows = false;
  EXPECT_FALSE(VideoEditExport::changesPicture(captions));
}

TEST(VideoEditExport, NormalisationFitsMasksAndKeepsTheRest) {
  VideoEdit edit;
  edit.masks = {VideoMask::make(9.9, 20), VideoMask::make(nan, 1)};
  edit.bubble = VideoBubble{.size = 0.3};
  edit.captions = VideoCaptionOptions{.writesFiles = true};
  const VideoEdit out = VideoEditExport::normalized(edit, 10);
  ASSERT_EQ(out.masks.size(), 1u);
  EXPECT_DOUBLE_EQ(out.masks[0].start, 9.7);
  EXPECT_EQ(out.masks[0].end, 10);
  EXPECT_EQ(out.bubble, edit.bubble);
  EXPECT_EQ(out.captions, edit.captions);
  EXPECT_TRUE(VideoEditExport::normalized(edit, 0.2).masks.empty());
}

TEST(VideoEditExport, OutputDurationIsTheTimeMaps) {
  VideoEdit edit;
  edit.cuts = {{.start = 2, .end = 3}};
  edit.speeds = {{.start = 4, .end = 6, .rate = 2}};
  EXPECT_DOUBLE_EQ(VideoEditExport::outputDuration(edit, 10), 8);
}

}  // namespace
}  // namespace pictavo
