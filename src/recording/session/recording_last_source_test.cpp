#include "recording/session/recording_last_source.h"

#include "platform/testing/hostile_json.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using Kind = RecordingLastSource::Kind;

TEST(RecordingLastSourceTest, ReadsStrictly) {
  struct Row {
    const char* stored;
    std::optional<RecordingLastSource> expected;
  };
  const Row rows[] = {
      {R"({"kind": "area", "rect": [[10, 20], [300, 200]]})",
       RecordingLastSource{Kind::area, QRectF(10, 20, 300, 200), std::nullopt}},
      {R"({"kind": "window", "windowID": 4294967295, "extra": true})",
       RecordingLastSource{Kind::window, std::nullopt, 4294967295u}},
      {R"({"kind": "fullScreen"})", RecordingLastSource{Kind::fullScreen, std::nullopt, std::nullopt}},
      {R"({"rect": [[10, 20], [300, 200]]})", std::nullopt},
      {R"({"kind": "screen"})", std::nullopt},
      {R"({"kind": 1})", std::nullopt},
      {R"({"kind": "window", "windowID": -1})", std::nullopt},
      {R"({"kind": "window", "windowID": 4294967296})", std::nullopt},
      {R"({"kind": "window", "windowID": 12.5})", std::nullopt},
      {R"({"kind": "area", "rect": [10, 20, 300, 200]})", std::nullopt},
      {R"({"kind": "area", "rect": [[10, "20"], [300, 200]]})", std::nullopt},
      {R"({"kind": "area", "rect": null})", std::nullopt},
      {R"(["area"])", std::nullopt},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(RecordingLastSource::fromJsonData(QByteArray(row.stored)), row.expected) << row.stored;
  }
}

TEST(RecordingLastSourceTest, WritesOnlyWhatIsPresentAndReadsBack) {
  const RecordingLastSource area{Kind::area, QRectF(10.5, 20, 300, 200), std::nullopt};
  EXPECT_EQ(area.toJsonData(), QByteArray(R"({"kind":"area","rect":[[10.5,20.0],[300.0,200.0]]})"));
  EXPECT_EQ(RecordingLastSource::fromJsonData(area.toJsonData()), area);
  const RecordingLastSource window{Kind::window, std::nullopt, 77u};
  EXPECT_EQ(window.toJsonData(), QByteArray(R"({"kind":"window","windowID":77})"));
}

TEST(RecordingLastSourceTest, RecordsPastTheirLimitsAreRefused) {
  using namespace testsupport;
  const std::string good = R"({"kind": "area", "rect": [[10, 20], [300, 200]]})";
  const struct {
    const char* name;
    std::string stored;
    bool accepted;
  } rows[] = {
      {"good", good, true},
      {"nested 100,000 deep", withMember(good, "x", nestedJson(100'000)), false},
      {"huge array", withMember(good, "x", arrayJson(5'000'000)), false},
      {"values past the count", withMember(good, "x", arrayJson(20'000)), false},
  };
  for (const auto& row : rows)
    EXPECT_EQ(RecordingLastSource::fromJsonData(QByteArray::fromStdString(row.stored)).has_value(), row.accepted)
        << row.name;
}

}  // namespace
}  // namespace pictavo
