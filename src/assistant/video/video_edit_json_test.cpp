#include "assistant/video/video_edit_json.h"

#include "capture/engine/recording/events/recording_events.h"
#include "capture/store/capture_store.h"
#include "media/export/movie_export_test_support.h"
#include "media/export/quick_export.h"
#include "platform/files/file_ops.h"
#include "platform/json/json_qt.h"
#include "platform/testing/event_loop.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace pictavo {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

const char* const invalidTail = ". Get the current edit and use its field names, types and supported ranges.";
const char* const cutID = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";

std::string invalidAt(const std::string& path) { return "Invalid or unsupported value at " + path + invalidTail; }

std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(VideoEditJSONApply, RefusesEveryValueTheEditWouldNotHoldAsGiven) {
  VideoEdit trimmed;
  trimmed.end = 5;
  struct Case {
    const char* name;
    std::string patch;
    std::string refusal;  // empty: accepted
  };
  const Case cases[] = {
      {"end null clears the trim end", R"({"end": null})", ""},
      {"cuts null is not the empty list", R"({"cuts": null})", invalidAt("edit.cuts")},
      {"unknown field", R"({"foo": 1})", "Unknown edit field: edit.foo"},
      {"unknown nested field", R"({"cuts": [{"start": 1, "end": 2, "speed": 3}]})",
       "Unknown edit field: edit.cuts[0].speed"},
      {"text for a number", R"({"start": "2"})", invalidAt("edit.start")},
      {"number for a boolean", R"({"clickSounds": 1})", invalidAt("edit.clickSounds")},
      {"clamped by normalisation", R"({"cuts": [{"start": 1, "end": 12}]})", invalidAt("edit.cuts[0].end")},
      {"merged by normalisation", R"({"cuts": [{"start": 1, "end": 2}, {"start": 1.5, "end": 3}]})",
       invalidAt("edit.cuts")},
      {"zoom within its range", R"({"zooms": [{"start": 1, "end": 2, "scale": 4}]})", ""},
      {"zoom scale too large", R"({"zooms": [{"start": 1, "end": 2, "scale": 1e308}]})",
       invalidAt("edit.zooms[0].scale")},
      {"zoom scale too small", R"({"zooms": [{"start": 1, "end": 2, "scale": 0.5}]})",
       invalidAt("edit.zooms[0].scale")},
      {"zoom past the end", R"({"zooms": [{"start": 1, "end": 30}]})", invalidAt("edit.zooms[0].end")},
      {"zoom focus outside", R"({"zooms": [{"start": 1, "end": 2, "focus": [2, 0.5]}]})",
       invalidAt("edit.zooms[0].focus[0]")},
      {"motion blur within its range", R"({"motionBlur": 0.25})", ""},
      {"motion blur below its range", R"({"motionBlur": -1})", invalidAt("edit.motionBlur")},
      {"motion blur far above its range", R"({"motionBlur": 1e308})", invalidAt("edit.motionBlur")},
      {"object for a number", R"({"start": {}})", invalidAt("edit.start")},
      {"not an object", R"([1])", "\"edit\" must be an object."},
      {"not JSON", R"({"start": )", "The edit isn't valid JSON."},
  };
  for (const Case& c : cases) {
    const auto applied = VideoEditJSON::apply(c.patch, trimmed, 10);
    if (c.refusal.empty()) {
      EXPECT_TRUE(applied) << c.name << ": " << (applied ? "" : applied.error());
    } else {
      ASSERT_FALSE(applied) << c.name;
      EXPECT_EQ(applied.error(), c.refusal) << c.name;
    }
  }
  EXPECT_EQ(VideoEditJSON::apply(R"({"end": null})", trimmed, 10)->end, std::nullopt);
}

// An assistant may give as many masks as an edit holds, and no more: each one is drawn into every frame it covers.
TEST(VideoEditJSONApply, RefusesMoreMasksThanAnEditHolds) {
  const auto masks = [](std::size_t count) {
    Json list = Json::array();
    for (std::size_t i = 0; i < count; ++i) list.push_back(VideoMask::make(1, 4, QRectF(0, 0, 1, 1)).toJson());
    return Json{{"masks", list}}.dump();
  };
  const auto most = VideoEditJSON::apply(masks(VideoMask::maxCount), VideoEdit(), 10);
  ASSERT_TRUE(most) << most.error();
  EXPECT_EQ(most->masks.size(), VideoMask::maxCount);
  // The refusal names the limit.
  for (const std::size_t count : {VideoMask::maxCount + 1, std::size_t(2000)}) {
    const auto more = VideoEditJSON::apply(masks(count), VideoEdit(), 10);
    ASSERT_FALSE(more);
    EXPECT_EQ(more.error(), "edit.masks has " + std::to_string(count) + " masks; a recording can have at most 50.");
  }
}

TEST(VideoEditJSONApply, AcceptsWhatNormalisationOnlyRewritesInForm) {
  // An end at the recording's end is stored as none, and an identifier in lower case is the same identifier.
  const auto atEnd = VideoEditJSON::apply(R"({"end": 9.9997})", VideoEdit{}, 10);
  ASSERT_TRUE(atEnd) << atEnd.error();
  EXPECT_EQ(atEnd->end, std::nullopt);

  const auto cut = VideoEditJSON::apply(std::string(R"({"cuts": [{"id": ")") + cutID + R"(", "start": 1, "end": 2}]})",
                                        VideoEdit{}, 10);
  ASSERT_TRUE(cut) << cut.error();
  ASSERT_EQ(cut->cuts.size(), 1u);
  EXPECT_EQ(cut->cuts[0].id, json::parseUuid(cutID));
}

TEST(VideoEditJSONApply, RefusesNestingDeeperThanTheCapBeforeReadingIt) {
  const auto atCap = VideoEditJSON::apply(R"({"foo": )" + nested(63) + "}", VideoEdit{}, 10);
  ASSERT_FALSE(atCap);
  EXPECT_EQ(atCap.error(), "Unknown edit field: edit.foo");

  const std::string refusal = "\"edit\" nests deeper than 64 levels.";
  const auto over = VideoEditJSON::apply(R"({"foo": )" + nested(64) + "}", VideoEdit{}, 10);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), refusal);
  // Brackets inside texts are not nesting; a megabyte of real nesting is refused without exhausting the stack.
  EXPECT_EQ(VideoEditJSON::apply(R"({"foo": ")" + std::string(100, '[') + R"("})", VideoEdit{}, 10).error(),
            "Unknown edit field: edit.foo");
  EXPECT_EQ(VideoEditJSON::apply(R"({"foo": )" + nested(500'000) + "}", VideoEdit{}, 10).error(), refusal);
}

TEST(VideoEditJSONRevision, IsTheDigestOfTheSortedEncodingAndNamesOneState) {
  const std::string plain = VideoEditJSON::revision(VideoEdit{});
  EXPECT_EQ(plain.size(), 64u);
  EXPECT_EQ(plain.find_first_not_of("0123456789abcdef"), std::string::npos);
  VideoEdit trimmed;
  trimmed.start = 1;
  EXPECT_NE(VideoEditJSON::revision(trimmed), plain);
  EXPECT_EQ(VideoEditJSON::revision(VideoEdit{}), plain);
}

// A real two-second movie filed as a recording, and the bridge answering on the main loop.
class VideoEditJSONStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fileRecording(30)); }

  // With `clicks`, the recording's events hold a click at each of those times.
  bool fileRecording(int rate, const std::vector<double>& clicks = {}) {
    const fs::path movie = root / "in" / (QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString() + ".mp4");
    fs::create_directories(movie.parent_path());
    exporttest::RecordingSpec spec;
    spec.rate = rate;
    if (!exporttest::makeRecording(QString::fromStdString(movie.string()), spec)) return false;
    std::optional<fs::path> eventsFile;
    if (!clicks.empty()) {
      RecordingEvents events(2, rate, {}, {}, std::nullopt);
      events.source.videoSize = {320, 180};
      events.source.frame = {0, 0, 320, 180};
      for (const double t : clicks)
        events.clicks.push_back({t, 160, 90, RecordingEvents::MouseButton::left, t + 0.1, 1});
      eventsFile = movie.parent_path() / (movie.stem().string() + ".events.json");
      if (!events.write(*eventsFile)) return false;
    }
    auto filed = store.addRecording(
        {.fileURL = movie, .duration = 2, .pixelSize = QSizeF(320, 180), .eventsURL = eventsFile},
        QStringLiteral("Take"), std::nullopt);
    if (!filed) return false;
    id = filed->id;
    return true;
  }

  MCPToolResult run(const MCPToolCall::Kind& kind) {
    std::optional<MCPToolResult> result;
    int answers = 0;
    bridge.perform(MCPToolCall{kind}, [&](const MCPToolResult& r) {
      result = r;
      ++answers;
    });
    EXPECT_TRUE(processEventsUntil([&] { return result.has_value(); }, std::chrono::seconds(120)));
    EXPECT_EQ(answers, 1);
    return result.value_or(MCPToolResult::error("no answer"));
  }
  Json payload(const MCPToolResult& result) {
    EXPECT_FALSE(result.isError()) << result.joinedText();
    return Json::parse(result.joinedText(), nullptr, false);
  }
  MCPToolResult get() { return run(MCPToolCall::GetVideoEdit{id}); }
  MCPToolResult set(const std::string& patch, std::optional<std::string> revision = std::nullopt) {
    return run(MCPToolCall::SetVideoEdit{id, patch, std::move(revision)});
  }
  MCPToolResult exportAs(MCPVideoExportOptions options) { return run(MCPToolCall::ExportRecording{id, options}); }

  QTemporaryDir folder;
  fs::path root = fs::path(folder.path().toStdString());
  CaptureStore store{root / "Captures"};
  VideoEditJSON bridge{store};
  QUuid id;
};

TEST_F(VideoEditJSONStoreTest, GetGivesTheDefaultEditWithItsRevisionAndTheMovieFacts) {
  const Json got = payload(get());
  EXPECT_EQ(got["capture_id"], json::uuidString(id).toUpper().toStdString());
  EXPECT_EQ(got["edit"], VideoEdit{}.toJson());
  EXPECT_EQ(got["revision"], VideoEditJSON::revision(VideoEdit{}));
  EXPECT_NEAR(got["duration"].get<double>(), 2, 0.05);
  EXPECT_EQ(got["pixel_width"], 320);
  EXPECT_EQ(got["pixel_height"], 180);
  EXPECT_EQ(got.size(), 6u);
}

TEST_F(VideoEditJSONStoreTest, ASecondWriterOnTheSameRevisionIsRefusedAndChangesNothing) {
  const std::string first = payload(get())["revision"];
  const Json changed = payload(set(R"({"start": 0.5})", first));
  EXPECT_EQ(changed["edit"]["start"], 0.5);
  const std::string second = changed["revision"];
  EXPECT_NE(second, first);

  const MCPToolResult stale = set(R"({"start": 1})", first);
  EXPECT_TRUE(stale.isError());
  EXPECT_EQ(stale.errorKind(), MCPErrorKind::usage);
  EXPECT_EQ(stale.joinedText(),
            "The edit changed since it was read. Call get_video_edit again, then apply the change to that revision.");
  const Json after = payload(get());
  EXPECT_EQ(after["edit"]["start"], 0.5);
  EXPECT_EQ(after["revision"], second);

  // A set that leaves the edit as it was keeps its revision; one without a revision is still checked strictly.
  EXPECT_EQ(payload(set(R"({"start": 0.5})", second))["revision"], second);
  const MCPToolResult refused = set(R"({"cuts": null})");
  EXPECT_EQ(refused.joinedText(), invalidAt("edit.cuts"));
  EXPECT_EQ(payload(get())["revision"], second);
}

TEST_F(VideoEditJSONStoreTest, AnythingButARecordingIsRefused) {
  const QUuid stranger = QUuid::createUuid();
  const MCPToolResult result = run(MCPToolCall::GetVideoEdit{stranger});
  EXPECT_EQ(result.joinedText(), "This capture isn't an available recording.");
  EXPECT_EQ(result.errorKind(), MCPErrorKind::failed);

  fs::remove(*store.mediaURL(id));
  EXPECT_EQ(get().joinedText(), "This capture isn't an available recording.");
}

TEST_F(VideoEditJSONStoreTest, ALookUpReadsAndRepairsADamagedEntryAsTheListingDoes) {
  // An edit nested past what an entry may hold: the entry does not read until it is repaired.
  std::string deep = "0";
  for (int i = 0; i < 40; ++i) deep = "[" + deep + "]";
  const std::string damaged =
      R"({"id":")" + json::uuidString(id).toUpper().toStdString() + R"(","videoEdit":)" + deep + "}";
  ASSERT_TRUE(FileOps::writeAtomically(store.fileURL(id, CaptureFiles::metadata), damaged));
  ASSERT_FALSE(store.entry(id));
  EXPECT_EQ(payload(get())["edit"], VideoEdit{}.toJson());
  EXPECT_TRUE(store.entry(id)) << "repaired";
}

// A history on a read-only disk: no change to an item can be written.
class ReadOnlyHistory : public CaptureStore {
 public:
  using CaptureStore::CaptureStore;
  std::expected<void, StoreError> setVideoEdit(const nlohmann::json&, const QUuid& id) override {
    return std::unexpected(PosixError{EROFS, "create", fileURL(id, ".metadata.json.1.tmp")});
  }
};

TEST_F(VideoEditJSONStoreTest, AnEditThatCannotBeWrittenSaysWhichFolderAndIsAFailureNotAMisuse) {
  ReadOnlyHistory readOnly{root / "Captures"};
  VideoEditJSON refusing{readOnly};
  std::optional<MCPToolResult> result;
  refusing.perform(MCPToolCall{MCPToolCall::SetVideoEdit{id, R"({"start": 0.5})", std::nullopt}},
                   [&](const MCPToolResult& answer) { result = answer; });
  ASSERT_TRUE(processEventsUntil([&] { return result.has_value(); }));
  EXPECT_EQ(result->joinedText(),
            "Pictavo can't write to “" + store.folderURL(id).string() + "”. Make the folder writable, then try again.");
  ASSERT_EQ(result->errorKind(), MCPErrorKind::failed);
  EXPECT_EQ(exitStatus(*result->errorKind()), 1);
}

TEST_F(VideoEditJSONStoreTest, AMovieLinkedFromOutsideTheHistoryIsNoRecording) {
  const fs::path outside = root / "outside.mp4";
  fs::rename(*store.mediaURL(id), outside);
  fs::create_symlink(outside, store.fileURL(id, CaptureFiles::video));
  EXPECT_EQ(get().joinedText(), "This capture isn't an available recording.");
}

TEST_F(VideoEditJSONStoreTest, RefusedExportsStartNothing) {
  ASSERT_TRUE(fileRecording(60));
  MCPVideoExportOptions fast;
  fast.fps = 120;
  const MCPToolResult slow = exportAs(fast);
  EXPECT_EQ(slow.joinedText(), "120 fps export needs a recording made at 120 fps.");
  EXPECT_EQ(slow.errorKind(), MCPErrorKind::usage);

  const fs::path taken = root / "taken.mp4";
  std::ofstream(taken) << "mine";
  const fs::path link = root / "planted.mp4";
  fs::create_symlink(root / "elsewhere.mp4", link);
  for (const fs::path& existing : {taken, link}) {
    MCPVideoExportOptions options;
    options.outputPath = existing.string();
    const MCPToolResult refused = exportAs(options);
    EXPECT_EQ(refused.joinedText(),
              "The output file already exists. Choose another path; existing files are never overwritten.");
    EXPECT_EQ(refused.errorKind(), MCPErrorKind::usage);
  }
  std::ifstream in(taken);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "mine");
  EXPECT_FALSE(fs::exists(root / "elsewhere.mp4"));
  std::error_code none;
  EXPECT_TRUE(fs::is_empty(QuickExport::quickExportsFolder(), none) || none);
}

TEST_F(VideoEditJSONStoreTest, ExportsTheNormalisedEditToTheGivenPath) {
  const Json set_ = payload(set(R"({"cuts": [{"start": 0.5, "end": 1}]})"));
  const fs::path output = root / "out" / "edited.mp4";
  fs::create_directories(output.parent_path());
  MCPVideoExportOptions options;
  options.outputPath = output.string();
  const Json exported = payload(exportAs(options));
  EXPECT_EQ(exported["path"], output.string());
  EXPECT_EQ(exported["format"], "mp4");
  EXPECT_EQ(exported["revision"], set_["revision"]);
  EXPECT_NEAR(exported["duration"].get<double>(), 1.5, 0.05);

  const Json probed = exporttest::probe(QString::fromStdString(output.string()));
  const Json* video = exporttest::stream(probed, "video");
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(exporttest::number(*video, "width"), 320);
  // A still edit of a 30 fps recording is exported at 30 fps.
  EXPECT_EQ((*video)["r_frame_rate"], "30/1");
  EXPECT_NEAR(exporttest::number(probed["format"], "duration"), 1.5, 1.0 / 30 + 0.03);
}

TEST_F(VideoEditJSONStoreTest, AMovingEditExportsAtSixtyFramesIntoAQuickExportFolder) {
  payload(set(R"({"zooms": [{"start": 0.2, "end": 1.5, "scale": 2, "focus": [0.5, 0.5]}]})"));
  const Json exported = payload(exportAs({}));
  const fs::path path = exported["path"].get<std::string>();
  EXPECT_EQ(path.parent_path().parent_path(), QuickExport::quickExportsFolder());
  const Json probed = exporttest::probe(QString::fromStdString(path.string()));
  const Json* video = exporttest::stream(probed, "video");
  ASSERT_NE(video, nullptr);
  EXPECT_EQ((*video)["r_frame_rate"], "60/1");
}

// The events an edit draws are read beside the movie's facts, off the interface thread, and reach the export:
// the click rings make the picture move, so a 30 fps recording is exported at 60.
TEST_F(VideoEditJSONStoreTest, AnEditThatDrawsTheRecordedClicksExportsThem) {
  ASSERT_TRUE(fileRecording(30, {0.5, 1.2}));
  payload(set(R"({"clicks": {}})"));
  const Json exported = payload(exportAs({}));
  const Json probed = exporttest::probe(QString::fromStdString(exported["path"].get<std::string>()));
  const Json* video = exporttest::stream(probed, "video");
  ASSERT_NE(video, nullptr);
  EXPECT_EQ((*video)["r_frame_rate"], "60/1");
}

}  // namespace
}  // namespace pictavo
