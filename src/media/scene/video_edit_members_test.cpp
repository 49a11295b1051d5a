#include "media/scene/video_edit_ranges.h"
#include "media/scene/video_overlay_styles.h"
#include "platform/json/json_qt.h"

#include <gtest/gtest.h>

#include <limits>

namespace pictavo {
namespace {

using Json = nlohmann::json;
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

TEST(VideoEditMembers, CursorStyleReadsLeniently) {
  const auto standard = VideoCursorStyle::fromJson(Json::object());
  EXPECT_EQ(standard, VideoCursorStyle::standard());
  EXPECT_EQ(VideoCursorStyle::fromJson(json::parse(R"({"size": 7})"))->size, 3);
  EXPECT_EQ(VideoCursorStyle::fromJson(json::parse(R"({"size": 0.1})"))->size, 0.5);
  EXPECT_EQ(VideoCursorStyle::fromJson(json::parse(R"({"smoothing": -1})"))->smoothing, 0);
  EXPECT_EQ(VideoCursorStyle::fromJson(json::parse(R"({"ending": "loop", "shows": false})")),
            (VideoCursorStyle{.shows = false, .ending = VideoPointerEnding::loop}));
  EXPECT_FALSE(VideoCursorStyle::fromJson(json::parse("[]")));
}

TEST(VideoEditMembers, CursorStyleForRecording) {
  const std::pair<std::optional<double>, double> rows[] = {{2.2, 2.2}, {1.0, 1.5}, {std::nullopt, 1.5}, {4, 3},
                                                           {nan, 1.5}};
  for (const auto& [scale, size] : rows) EXPECT_EQ(VideoCursorStyle::forRecording(scale).size, size);
}

TEST(VideoEditMembers, ZoomReadsWithDefaultsAndWritesOptionalsOnlyWhenSet) {
  const auto zoom = VideoZoom::fromJson(json::parse(R"({"start": 1, "end": 3})"));
  ASSERT_TRUE(zoom);
  EXPECT_FALSE(zoom->id.isNull());
  EXPECT_EQ(zoom->scale, 2.0);
  EXPECT_FALSE(zoom->focus);
  EXPECT_FALSE(zoom->isAutomatic);
  EXPECT_FALSE(zoom->motion);
  const Json out = zoom->toJson();
  EXPECT_TRUE(out.contains("id") && out.contains("scale") && out.contains("isAutomatic"));
  EXPECT_FALSE(out.contains("focus") || out.contains("motion"));
  EXPECT_EQ(VideoZoom::fromJson(out), zoom);

  EXPECT_FALSE(VideoZoom::fromJson(json::parse(R"({"start": 1})")));
  EXPECT_FALSE(VideoCut::fromJson(json::parse(R"({"start": 1, "end": "2"})")));
  const auto badId = VideoCut::fromJson(json::parse(R"({"id": "nope", "start": 1, "end": 2})"));
  ASSERT_TRUE(badId);
  EXPECT_FALSE(badId->id.isNull());
  EXPECT_EQ(VideoSpeed::fromJson(json::parse(R"({"start": 1, "end": 2, "rate": "fast"})"))->rate, 2.0);
}

TEST(VideoEditMembers, IdentifiersWriteUpperCase) {
  const VideoCut cut{.start = 1, .end = 2};
  const std::string id = cut.toJson()["id"].get<std::string>();
  EXPECT_EQ(QString::fromStdString(id), QString::fromStdString(id).toUpper());
  EXPECT_EQ(VideoCut::fromJson(cut.toJson()), cut);
}

TEST(VideoEditMembers, KeysStyle) {
  EXPECT_EQ(VideoKeysStyle::fromJson(Json::object()), VideoKeysStyle::standard());
  EXPECT_EQ(VideoKeysStyle::fromJson(json::parse(R"({"size": 9, "position": "top"})")),
            (VideoKeysStyle{.size = 2, .position = VideoKeysStyle::Position::top}));
  EXPECT_EQ(VideoKeysStyle::fromJson(json::parse(R"({"size": 0.1, "position": "left"})")),
            (VideoKeysStyle{.size = 0.5}));
}

TEST(VideoEditMembers, ZoomRamp) {
  EXPECT_DOUBLE_EQ((VideoZoom{.start = 0, .end = 1}).ramp(VideoZoomMotion::focused), 0.4);
  EXPECT_DOUBLE_EQ((VideoZoom{.start = 0, .end = 5, .motion = VideoZoomMotion::smooth}).ramp(VideoZoomMotion::focused),
                   1.0);
  EXPECT_EQ((VideoZoom{.start = 0, .end = 5}).ramp(VideoZoomMotion::instant), 0);
  EXPECT_EQ((VideoZoom{.start = 3, .end = 2}).ramp(VideoZoomMotion::smooth), 0);
}

TEST(VideoEditMembers, Smootherstep) {
  EXPECT_EQ(smootherstep(-1), 0);
  EXPECT_EQ(smootherstep(nan), 0);
  EXPECT_EQ(smootherstep(0.5), 0.5);
  EXPECT_EQ(smootherstep(2), 1);
}

struct Span {
  double start, end;
};

template <typename Member>
std::vector<Member> members(std::initializer_list<Span> spans) {
  std::vector<Member> out;
  for (const Span& s : spans) {
    Member m;
    m.start = s.start;
    m.end = s.end;
    out.push_back(m);
  }
  return out;
}

template <typename Member>
std::vector<std::pair<double, double>> spansOf(const std::vector<Member>& list) {
  std::vector<std::pair<double, double>> out;
  for (const Member& m : list) out.emplace_back(m.start, m.end);
  return out;
}

using Spans = std::vector<std::pair<double, double>>;

TEST(VideoEditMembers, RangeListNormalisation) {
  EXPECT_EQ(spansOf(VideoZoom::normalized(members<VideoZoom>({{2.0, 2.2}}), 10)), (Spans{{2.0, 2.5}}));
  EXPECT_EQ(spansOf(VideoZoom::normalized(members<VideoZoom>({{9.8, 12}}), 10)), (Spans{{9.5, 10}}));
  EXPECT_EQ(spansOf(VideoZoom::normalized(members<VideoZoom>({{1, 5}, {2, 3}}), 10)), (Spans{{1, 5}, {5, 5.5}}));
  EXPECT_EQ(spansOf(VideoZoom::normalized(members<VideoZoom>({{1, 9.8}, {9.7, 9.9}}), 10)), (Spans{{1, 9.8}}));
  EXPECT_EQ(spansOf(VideoZoom::normalized(members<VideoZoom>({{3, 1}, {nan, 2}, {0, inf}}), 10)), (Spans{{3, 3.5}}));
  EXPECT_TRUE(VideoZoom::normalized(members<VideoZoom>({{0, 0.3}}), 0.4).empty());
  EXPECT_EQ(VideoPointerHide::normalized(members<VideoPointerHide>({{0, 0.3}}), 0.4).size(), 1u);
  for (double d : {-1.0, nan, inf * -1})
    EXPECT_TRUE(VideoSpeed::normalized(members<VideoSpeed>({{0, 1}}), d).empty());

  auto speeds = members<VideoSpeed>({{1, 2}, {1, 3}});
  speeds[1].rate = 0.5;
  const auto kept = VideoSpeed::normalized(speeds, 10);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[1].id, speeds[1].id);
  EXPECT_EQ(spansOf(kept), (Spans{{1, 2}, {2, 3}}));
  EXPECT_EQ(kept[1].rate, 1.1);
}

TEST(VideoEditMembers, NormalisationClampsValues) {
  auto zooms = members<VideoZoom>({{0, 1}, {1, 2}, {2, 3}, {3, 4}});
  zooms[0].scale = 1.0;
  zooms[1].scale = 10;
  zooms[2].scale = nan;
  zooms[0].focus = QPointF(1.3, -0.2);
  zooms[1].focus = QPointF(nan, 0.5);
  const auto out = VideoZoom::normalized(zooms, 10);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].scale, 1.25);
  EXPECT_EQ(out[1].scale, 4);
  EXPECT_EQ(out[2].scale, 2);
  EXPECT_EQ(out[0].focus, QPointF(1, 0));
  EXPECT_FALSE(out[1].focus);

  auto speeds = members<VideoSpeed>({{0, 1}, {1, 2}});
  speeds[0].rate = 100;
  speeds[1].rate = nan;
  const auto rates = VideoSpeed::normalized(speeds, 10);
  EXPECT_EQ(rates[0].rate, 16);
  EXPECT_EQ(rates[1].rate, 2);
}

}  // namespace
}  // namespace pictavo
