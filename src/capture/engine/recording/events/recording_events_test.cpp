#include "capture/engine/recording/events/recording_events.h"

#include "platform/files/file_ops.h"
#include "platform/testing/source_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>

namespace pictavo {
namespace events_document_test {

namespace fs = std::filesystem;
using Events = RecordingEvents;
using Json = nlohmann::json;

fs::path fixture(const char* name) { return testsupport::sourceFolder(__FILE__) / "testdata" / name; }

fs::path scratchFolder() { return fs::temp_directory_path() / "events-document"; }

fs::path scratch(const char* name) {
  fs::create_directories(scratchFolder());
  return scratchFolder() / name;
}

// The documents a test writes go with it.
class RecordingEventsTest : public ::testing::Test {
 protected:
  void TearDown() override { fs::remove_all(scratchFolder()); }
};

std::string readText(const fs::path& path) { return FileOps::readFile(path).value_or("<unreadable>"); }

Json fullFixtureJson() { return Json::parse(readText(fixture("events_full.json"))); }

fs::path writeJson(const Json& json, const char* name = "mutated.json") {
  const fs::path path = scratch(name);
  EXPECT_TRUE(FileOps::writeAtomically(path, json.dump()).has_value());
  return path;
}

Events::Source areaSource() {
  return {.kind = Events::SourceKind::area,
          .frame = {10, 20, 300, 200},
          .scale = 2,
          .videoSize = {600, 400},
          .displayID = 1};
}

TEST_F(RecordingEventsTest, WritesCompactJsonInDocumentOrderWithoutNulls) {
  Events doc(2.5, 30, areaSource(), {.cursor = true}, std::nullopt);
  doc.cursor.push_back({0.5, 1, 2});
  doc.clicks.push_back({.t = 1, .x = 5, .y = 6, .button = Events::MouseButton::left, .end = std::nullopt, .count = 1});
  const fs::path path = scratch(Events::fileName);
  ASSERT_TRUE(doc.write(path).has_value());
  EXPECT_EQ(readText(path),
            R"({"version":2,"duration":2.5,"framesPerSecond":30,)"
            R"("source":{"kind":"area","frame":{"x":10.0,"y":20.0,"width":300.0,"height":200.0},"scale":2.0,)"
            R"("videoSize":{"width":600.0,"height":400.0},"displayID":1},)"
            R"("inVideo":{"cursor":true,"clicks":false,"keys":false,"camera":false},)"
            R"("cursor":[[0.5,1.0,2.0]],"clicks":[{"t":1.0,"x":5.0,"y":6.0,"button":"left","count":1}],)"
            R"("keys":[],"typing":[],"markers":[],"cursorShapes":[],"cursorChanges":[]})");
}

TEST_F(RecordingEventsTest, HandWrittenDocumentReadsFieldByField) {
  const auto doc = Events::load(fixture("events_full.json"));
  ASSERT_TRUE(doc.has_value());
  EXPECT_EQ(doc->version, 2);
  EXPECT_DOUBLE_EQ(doc->duration, 12.345);
  EXPECT_EQ(doc->framesPerSecond, 60);
  const Events::Source expectedSource{.kind = Events::SourceKind::window,
                                      .frame = {-1280, 40, 800, 600},
                                      .scale = 2,
                                      .videoSize = {1600, 1200},
                                      .displayID = 4294967295u,
                                      .windowID = 31457287u,
                                      .app = QStringLiteral("Text Editor"),
                                      .cursorScale = 1.5,
                                      .device = std::nullopt};
  EXPECT_EQ(doc->source, expectedSource);
  EXPECT_EQ(doc->inVideo, (Events::InVideo{false, true, false, false}));
  EXPECT_EQ(doc->shows, (Events::InVideo{true, true, true, true}));
  EXPECT_EQ(doc->cursor, (std::vector<Events::CursorSample>{{0, 10.5, -3.2}, {0.016, 11, -3.2}}));
  EXPECT_EQ(doc->clicks, (std::vector<Events::Click>{{1.25, 400, 300, Events::MouseButton::right, 1.4, 1},
                                                     {2, 401, 301, Events::MouseButton::other, std::nullopt, 2}}));
  EXPECT_EQ(doc->keys, (std::vector<Events::Key>{{3, QStringLiteral("⌘⇧4")}}));
  EXPECT_EQ(doc->typing, (std::vector<Events::Typing>{{4, 4.5, 3}}));
  EXPECT_EQ(doc->markers, (std::vector<Events::Marker>{{5.5}}));
  // An unknown cursor kind costs only the kind.
  EXPECT_EQ(doc->cursorShapes,
            (std::vector<Events::CursorShape>{
                {0, Events::CursorKind::iBeam, {9, 18}, {4, 9}, QStringLiteral("iVBORw0KGgo=")},
                {7, std::nullopt, {32, 32}, {0, 0}, QStringLiteral("AAAA")}}));
  EXPECT_EQ(doc->cursorChanges, (std::vector<Events::CursorChange>{{0, 0}, {6, std::nullopt}, {7, 7}}));
  EXPECT_EQ(doc->camera, (Events::Camera{QStringLiteral("camera.mp4"), {1280, 720}, true, CameraShape::roundedRect,
                                         Events::Rect{600, 400, 180, 180}, 0.16}));
  EXPECT_EQ(doc->clickColor, QStringLiteral("#FFCB30"));
}

TEST_F(RecordingEventsTest, EveryMemberSurvivesWriteAndLoad) {
  auto doc = Events::load(fixture("events_full.json"));
  ASSERT_TRUE(doc.has_value());
  doc->source.device = Events::Device{Events::Device::Kind::android, Events::Device::FrameColor::gold};
  const fs::path path = scratch(Events::fileName);
  ASSERT_TRUE(doc->write(path).has_value());
  EXPECT_EQ(Events::load(path), doc);
  // Unknown keys are not carried along.
  EXPECT_EQ(readText(path).find("futureMember"), std::string::npos);
  EXPECT_EQ(readText(path).find("null"), std::string::npos);
}

// events.json is a file of its recording's folder: one that links out of it is not that recording's events.
TEST_F(RecordingEventsTest, AnEventsFileThatLinksOutOfItsFolderIsNotRead) {
  const fs::path item = scratch("item");
  fs::create_directories(item);
  fs::create_symlink(fixture("events_full.json"), item / Events::fileName);
  ASSERT_TRUE(Events::load(fixture("events_full.json")));
  EXPECT_FALSE(Events::load(item / Events::fileName));
  EXPECT_FALSE(Events::recordedFrameRate(item / Events::fileName));
}

TEST_F(RecordingEventsTest, PhoneDocumentWithoutEventsRoundTrips) {
  const Events::Source phone{.kind = Events::SourceKind::phone,
                             .frame = {0, 0, 393, 852},
                             .scale = 3,
                             .videoSize = {1179, 2556},
                             .displayID = 0,
                             .windowID = std::nullopt,
                             .app = QStringLiteral("Sam's phone"),
                             .cursorScale = std::nullopt,
                             .device = Events::Device{Events::Device::Kind::iPhone,
                                                      Events::Device::FrameColor::silver}};
  const Events doc(8.0, 60, phone, {}, Events::InVideo{});
  const fs::path path = scratch(Events::fileName);
  ASSERT_TRUE(doc.write(path).has_value());
  const auto loaded = Events::load(path);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(*loaded, doc);
  EXPECT_TRUE(loaded->cursor.empty() && loaded->cursorShapes.empty() && !loaded->camera && !loaded->clickColor);
}

TEST_F(RecordingEventsTest, MinimalDocumentAndNullListsLoadEmpty) {
  Json json = fullFixtureJson();
  for (const char* key : {"shows", "cursor", "clicks", "keys", "typing", "markers", "cursorShapes", "cursorChanges",
                          "camera", "clickColor"})
    json.erase(key);
  const auto minimal = Events::load(writeJson(json));
  ASSERT_TRUE(minimal.has_value());
  EXPECT_TRUE(minimal->cursor.empty() && minimal->clicks.empty() && minimal->keys.empty() &&
              minimal->typing.empty() && minimal->markers.empty() && minimal->cursorShapes.empty() &&
              minimal->cursorChanges.empty());
  EXPECT_FALSE(minimal->shows || minimal->camera || minimal->clickColor);

  json["clicks"] = nullptr;
  json["shows"] = nullptr;
  const auto withNulls = Events::load(writeJson(json));
  ASSERT_TRUE(withNulls.has_value());
  EXPECT_TRUE(withNulls->clicks.empty());
  EXPECT_FALSE(withNulls->shows);
}

TEST_F(RecordingEventsTest, DamageInALenientMemberCostsOnlyThatMember) {
  const auto full = Events::load(fixture("events_full.json"));
  ASSERT_TRUE(full.has_value());
  struct Row {
    const char* what;
    std::function<void(Json&)> damage;
    std::function<void(Events&)> expectedLoss;
  };
  const Row rows[] = {
      {"shows member missing", [](Json& j) { j["shows"].erase("keys"); }, [](Events& e) { e.shows.reset(); }},
      {"shows of wrong type", [](Json& j) { j["shows"] = "all"; }, [](Events& e) { e.shows.reset(); }},
      {"camera without size", [](Json& j) { j["camera"].erase("size"); }, [](Events& e) { e.camera.reset(); }},
      {"camera shape unknown", [](Json& j) { j["camera"]["shape"] = "oval"; }, [](Events& e) { e.camera.reset(); }},
      {"click colour as number", [](Json& j) { j["clickColor"] = 16763696; }, [](Events& e) { e.clickColor.reset(); }},
      {"cursor kind unknown",
       [](Json& j) { j["cursorShapes"][0]["kind"] = "spinningWheel"; },
       [](Events& e) { e.cursorShapes[0].kind.reset(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Json json = fullFixtureJson();
    row.damage(json);
    Events expected = *full;
    row.expectedLoss(expected);
    EXPECT_EQ(Events::load(writeJson(json)), expected);
  }
}

TEST_F(RecordingEventsTest, DamageElsewhereMakesTheDocumentUnreadableButKeepsItsFrameRate) {
  struct Row {
    const char* what;
    std::function<void(Json&)> damage;
  };
  const Row rows[] = {
      {"unknown button", [](Json& j) { j["clicks"][0]["button"] = "middle"; }},
      {"unknown source kind", [](Json& j) { j["source"]["kind"] = "screen"; }},
      {"cursor sample of two numbers", [](Json& j) { j["cursor"][0] = Json::array({1, 2}); }},
      {"cursor sample with text", [](Json& j) { j["cursor"][0] = Json::array({1, "2", 3}); }},
      {"bare number as marker", [](Json& j) { j["markers"] = Json::array({5.5}); }},
      {"window id above 32 bits", [](Json& j) { j["source"]["windowID"] = 4294967296LL; }},
      {"negative window id", [](Json& j) { j["source"]["windowID"] = -1; }},
      {"fractional click count", [](Json& j) { j["clicks"][0]["count"] = 1.5; }},
      {"duration null", [](Json& j) { j["duration"] = nullptr; }},
      {"source missing", [](Json& j) { j.erase("source"); }},
      {"typing keys as text", [](Json& j) { j["typing"][0]["keys"] = "3"; }},
      {"in-video flag as number", [](Json& j) { j["inVideo"]["camera"] = 1; }},
      {"device without frame colour", [](Json& j) { j["source"]["device"] = Json{{"kind", "iPhone"}}; }},
      {"null key element", [](Json& j) { j["keys"][0] = nullptr; }},
      {"list as object", [](Json& j) { j["cursorChanges"] = Json::object(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Json json = fullFixtureJson();
    row.damage(json);
    const fs::path path = writeJson(json);
    EXPECT_FALSE(Events::load(path).has_value());
    EXPECT_EQ(Events::recordedFrameRate(path), 60);
  }
}

TEST_F(RecordingEventsTest, VersionRule) {
  struct Row {
    Json version;
    bool loads;
  };
  for (const Row& row : {Row{1, true}, Row{2, true}, Row{2.0, true}, Row{3, false}, Row{"2", false}}) {
    SCOPED_TRACE(row.version.dump());
    Json json = fullFixtureJson();
    json["version"] = row.version;
    const fs::path path = writeJson(json);
    EXPECT_EQ(Events::load(path).has_value(), row.loads);
    EXPECT_EQ(Events::recordedFrameRate(path), row.loads ? std::optional(60) : std::nullopt);
  }
}

TEST_F(RecordingEventsTest, FrameRateProbeNeedsBothIntegers) {
  Json json = fullFixtureJson();
  json["framesPerSecond"] = 29.97;
  EXPECT_FALSE(Events::recordedFrameRate(writeJson(json)).has_value());
  json.erase("framesPerSecond");
  EXPECT_FALSE(Events::recordedFrameRate(writeJson(json)).has_value());
  EXPECT_FALSE(Events::recordedFrameRate(scratch("missing.json")).has_value());
  EXPECT_FALSE(Events::load(scratch("missing.json")).has_value());

  const fs::path notJson = scratch("truncated.json");
  ASSERT_TRUE(FileOps::writeAtomically(notJson, std::string_view(R"({"version":2,"framesPerSecond":30,"dur)")));
  EXPECT_FALSE(Events::recordedFrameRate(notJson).has_value());
}

TEST_F(RecordingEventsTest, NumberJsonCannotHoldFailsTheWriteAndKeepsTheOldFile) {
  const fs::path path = scratch(Events::fileName);
  const Events good(1, 30, areaSource(), {}, std::nullopt);
  ASSERT_TRUE(good.write(path).has_value());
  const std::string before = readText(path);

  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    Events doc = good;
    doc.duration = bad;
    auto nanDuration = doc.write(path);
    ASSERT_FALSE(nanDuration.has_value());
    EXPECT_EQ(nanDuration.error().kind, RecordingEventsError::Kind::encoding);

    doc = good;
    doc.cursor.push_back({0.1, bad, 0});
    EXPECT_FALSE(doc.write(path).has_value());
  }
  EXPECT_EQ(readText(path), before);
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(path.parent_path())) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<fs::path>{Events::fileName}) << "no temporary file stays behind";
}

TEST_F(RecordingEventsTest, FileSystemFailureReachesTheCaller) {
  const Events doc(1, 30, areaSource(), {}, std::nullopt);
  const auto result = doc.write(scratch("no-such-folder") / Events::fileName);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, RecordingEventsError::Kind::fileSystem);
  EXPECT_EQ(result.error().posix.code, ENOENT);
  EXPECT_FALSE(result.error().message().isEmpty());
}

}  // namespace events_document_test
}  // namespace pictavo
