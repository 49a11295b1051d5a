#include "capture/store/capture_entry.h"

#include "platform/files/file_ops.h"
#include "platform/json/json_qt.h"
#include "platform/testing/source_path.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace pictavo {
namespace {

std::string entryFixture(const char* name) {
  const auto path = testsupport::sourceFolder(__FILE__) / "testdata" / "entries" / name;
  return FileOps::readFile(path).value();
}

CaptureEntry sampleEntry() {
  CaptureEntry entry;
  entry.id = QUuid::createUuid();
  entry.title = QStringLiteral("Käse / Brot");
  entry.createdAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC);
  entry.updatedAt = QDateTime::fromMSecsSinceEpoch(1'700'000'100'456, Qt::UTC);
  entry.pixelWidth = 2880;
  entry.pixelHeight = 1800;
  entry.recognizedText = QStringLiteral("hello");
  entry.kind = CaptureKind::area;
  entry.annotationCount = 2;
  entry.byteCount = 123456;
  return entry;
}

TEST(CaptureEntryTest, FixturesWrittenByHandKeepReading) {
  const auto screenshot = CaptureEntry::decode(entryFixture("screenshot.json"));
  ASSERT_TRUE(screenshot.has_value()) << screenshot.error().message().toStdString();
  EXPECT_EQ(json::uuidString(screenshot->id), QStringLiteral("6F1C2D3E-4A5B-4C6D-8E7F-90A1B2C3D4E5"));
  EXPECT_EQ(screenshot->kind, CaptureKind::window);
  EXPECT_EQ(screenshot->recognizedText, QStringLiteral("Invoice / 2025"));
  EXPECT_EQ(screenshot->frameCount, std::nullopt);  // null reads as absent
  EXPECT_EQ(json::secondsSinceReferenceDate(screenshot->createdAt), 787654321.25);
  EXPECT_EQ(screenshot->qrCount, 1);

  const auto recording = CaptureEntry::decode(entryFixture("recording.json"));
  ASSERT_TRUE(recording.has_value()) << recording.error().message().toStdString();
  EXPECT_TRUE(recording->isRecording());
  EXPECT_EQ(recording->duration, 12.5);
  EXPECT_EQ(recording->audioTrackCount(), 1);
  EXPECT_EQ(recording->videoEdit, nlohmann::json::parse(R"({"start": 0, "cuts": []})"));

  const auto minimal = CaptureEntry::decode(entryFixture("minimal.json"));
  ASSERT_TRUE(minimal.has_value());
  EXPECT_FALSE(minimal->kind || minimal->annotationCount || minimal->sourceApp || minimal->qrCount ||
               minimal->byteCount || minimal->frameCount || minimal->duration || minimal->mediaFile ||
               minimal->videoEdit || minimal->framesPerSecond || minimal->hasMicrophone || minimal->hasSystemAudio);
}

TEST(CaptureEntryTest, EncodingIsCompactEscapedAndRoundTrips) {
  CaptureEntry entry = sampleEntry();
  entry.duration = 3.25;
  entry.videoEdit = nlohmann::json{{"speed", 1.5}};
  const std::string text = entry.encoded().value();
  EXPECT_EQ(text.find(": "), std::string::npos);
  EXPECT_EQ(text.find(", "), std::string::npos);
  EXPECT_NE(text.find(R"("title":"Käse \/ Brot")"), std::string::npos) << text;
  EXPECT_EQ(text.find("null"), std::string::npos);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_NE(text.find(json::uuidString(entry.id).toStdString()), std::string::npos);
  EXPECT_EQ(CaptureEntry::decode(text).value(), entry);

  entry.duration = std::nan("");
  EXPECT_FALSE(entry.encoded().has_value());
}

TEST(CaptureEntryTest, UnreadableFiles) {
  nlohmann::json base = nlohmann::json::parse(sampleEntry().encoded().value());
  struct Row {
    const char* name;
    std::function<void(nlohmann::json&)> change;
  };
  const Row rows[] = {
      {"no recognizedText", [](auto& j) { j.erase("recognizedText"); }},
      {"no id", [](auto& j) { j.erase("id"); }},
      {"null title", [](auto& j) { j["title"] = nullptr; }},
      {"width as text", [](auto& j) { j["pixelWidth"] = "2880"; }},
      {"fractional width", [](auto& j) { j["pixelWidth"] = 2.5; }},
      {"unknown kind", [](auto& j) { j["kind"] = "video"; }},
      {"bad uuid", [](auto& j) { j["id"] = "not-a-uuid"; }},
      {"flag as number", [](auto& j) { j["hasMicrophone"] = 1; }},
  };
  for (const Row& row : rows) {
    nlohmann::json changed = base;
    row.change(changed);
    EXPECT_FALSE(CaptureEntry::decode(changed.dump()).has_value()) << row.name;
  }
  EXPECT_FALSE(CaptureEntry::decode("").has_value());
  EXPECT_FALSE(CaptureEntry::decode("[]").has_value());

  nlohmann::json nullKind = base;
  nullKind["kind"] = nullptr;
  EXPECT_EQ(CaptureEntry::decode(nullKind.dump()).value().kind, std::nullopt);
}

// What a hostile "metadata.json" in a recording's folder may hold. Each is refused while it is parsed: nothing
// deeper than the store reads is built or copied, and nothing past its count of values.
TEST(CaptureEntryTest, HostileMetadataIsRefusedWhileItIsParsed) {
  const std::string base = sampleEntry().encoded().value();
  const auto withEdit = [&](const std::string& edit) { return base.substr(0, base.size() - 1) + ",\"videoEdit\":" + edit + "}"; };
  const auto nested = [](std::size_t levels) {
    std::string text;
    for (std::size_t i = 0; i < levels; ++i) text += "{\"a\":";
    text += "0";
    text.append(levels, '}');
    return text;
  };
  std::string manyKeys = "{";
  for (int i = 0; i < 300'000; ++i) manyKeys += (i ? ",\"" : "\"") + std::to_string(i) + "\":0";
  manyKeys += "}";
  const struct {
    const char* name;
    std::string text;
    bool reads;
  } rows[] = {
      {"an edit a few levels deep", withEdit(nested(12)), true},
      {"an edit 100,000 levels deep", withEdit(nested(100'000)), false},
      {"an edit of nothing but brackets", withEdit(std::string(1'000'000, '[')), false},
      {"an edit of 300,000 unknown keys", withEdit(manyKeys), false},
  };
  for (const auto& row : rows) EXPECT_EQ(CaptureEntry::decode(row.text).has_value(), row.reads) << row.name;
}

// Metadata that lies about the file's size reads as an item of unknown size; one that tells it keeps it.
TEST(CaptureEntryTest, ANegativeSizeIsNoSize) {
  for (const std::int64_t bytes : {std::int64_t{-1}, std::int64_t{0}, std::int64_t{5120}}) {
    CaptureEntry entry = sampleEntry();
    entry.byteCount = bytes;
    const auto read = CaptureEntry::decode(entry.encoded().value());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->byteCount, bytes < 0 ? std::nullopt : std::optional(bytes)) << bytes;
  }
}

TEST(CaptureEntryTest, UnknownKeysAreNotWrittenBack) {
  const auto entry = CaptureEntry::decode(entryFixture("screenshot.json")).value();
  EXPECT_EQ(entry.encoded().value().find("futureField"), std::string::npos);
}

TEST(CaptureEntryTest, DerivedProperties) {
  CaptureEntry entry = sampleEntry();
  entry.recognizedText = QStringLiteral(" \n\t \n");
  EXPECT_FALSE(entry.hasText());
  entry.annotationCount = 0;
  EXPECT_FALSE(entry.hasAnnotations());
  entry.annotationCount.reset();
  EXPECT_FALSE(entry.hasAnnotations());
  entry.kind.reset();
  EXPECT_FALSE(entry.isRecording());

  const struct {
    const char* file;
    bool gif;
    const char* label;
  } media[] = {{"recording.gif", true, "GIF"}, {"Recording.GIF", false, "MP4"}, {"video.mp4", false, "MP4"}};
  for (const auto& row : media) {
    entry.mediaFile = QString::fromLatin1(row.file);
    EXPECT_EQ(entry.isGIF(), row.gif) << row.file;
    EXPECT_EQ(entry.mediaTypeLabel(), QLatin1String(row.label)) << row.file;
  }
  entry.hasMicrophone = true;
  EXPECT_EQ(entry.audioTrackCount(), 1);
  entry.hasSystemAudio = true;
  EXPECT_EQ(entry.audioTrackCount(), 2);
}

TEST(CaptureEntryTest, EqualityAndHistoryOrder) {
  const CaptureEntry a = sampleEntry();
  CaptureEntry b = a;
  EXPECT_EQ(a, b);
  b.updatedAt = b.updatedAt.addMSecs(1);
  EXPECT_FALSE(a == b);

  CaptureEntry older = sampleEntry(), same1 = sampleEntry(), same2 = sampleEntry(), newest = sampleEntry();
  older.createdAt = a.createdAt.addSecs(-60);
  newest.createdAt = a.createdAt.addSecs(60);
  std::vector<CaptureEntry> list{older, same1, newest, same2};
  sortIntoHistoryOrder(list);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].id, newest.id);
  EXPECT_EQ(list[1].id, same1.id);  // equal moments keep their listing order
  EXPECT_EQ(list[2].id, same2.id);
  EXPECT_EQ(list[3].id, older.id);
}

}  // namespace
}  // namespace pictavo
