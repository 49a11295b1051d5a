#include "captions/recording_captions.h"

#include "captions/recording_caption_library.h"
#include "capture/store/capture_store.h"
#include "platform/files/file_ops.h"
#include "platform/json/json_qt.h"
#include "platform/notifications/notification_center.h"
#include "platform/testing/read_only_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTimeZone>

#include <functional>

namespace pictavo {
namespace {

RecordingCaptions read(const char* text) {
  auto captions = RecordingCaptions::fromJson(text);
  EXPECT_TRUE(captions) << text;
  return captions.value_or(RecordingCaptions{});
}

TEST(RecordingCaptions, EmptyObjectTakesEveryDefault) {
  const RecordingCaptions captions = read("{}");
  EXPECT_EQ(captions, RecordingCaptions{});
  EXPECT_EQ(captions.version, 1);
  EXPECT_FALSE(RecordingCaptions::fromJson("[]"));
  EXPECT_FALSE(RecordingCaptions::fromJson("not json"));
}

TEST(RecordingCaptions, BadMembersSpoilNothingElse) {
  const RecordingCaptions captions = read(R"({
    "language": 4, "edited": true, "engine": "speechRecognizer", "createdAt": "2025-03-01T13:00:00+01:00",
    "words": [{"text": "a", "start": 0}, {"text": " hello\n", "start": -0.2, "end": -0.5},
              {"text": "  ", "start": 1, "end": 2}, {"text": "sure", "start": 1, "end": 2, "confidence": 1.7}, 7],
    "lines": "none"})");
  EXPECT_EQ(captions.language, "");
  EXPECT_TRUE(captions.edited);
  EXPECT_EQ(captions.engine, "speechRecognizer");
  EXPECT_EQ(captions.createdAt, QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC));
  ASSERT_EQ(captions.words.size(), 2u);
  EXPECT_EQ(captions.words[0], (CaptionWord{"hello", 0, 0}));
  EXPECT_EQ(captions.words[1].confidence, 1.0);
  EXPECT_TRUE(captions.lines.empty());
}

TEST(RecordingCaptions, DatesOfOtherFormsAreIgnored) {
  for (const char* date : {"2025-03-01T12:00:00.5Z", "2025-03-01T12:00:00", "yesterday", "2025-13-01T12:00:00Z"})
    EXPECT_EQ(read(("{\"createdAt\": \"" + std::string(date) + "\"}").c_str()).createdAt, std::nullopt) << date;
}

TEST(RecordingCaptions, LinesAreCleanedOnReading) {
  std::string words = "[";
  for (int i = 0; i < 10; ++i) words += std::string(i ? "," : "") + R"({"text": "w", "start": 0, "end": 1})";
  words += "]";
  const RecordingCaptions captions = read((R"({"words": )" + words + R"(, "lines": [
    {"start": 2.0, "end": 4.0, "rows": ["second"]},
    {"start": 1.0, "end": 3.0, "rows": ["first"], "words": [0, 2]},
    {"start": 5.0, "end": 5.005, "rows": ["short"]},
    {"start": 6.0, "end": 7.0, "rows": ["   "]},
    {"start": 8.0, "end": 9.0, "rows": ["two\nrows"], "words": [3, 1]},
    {"start": 10.0, "end": 11.0, "rows": [" two\nrows "], "words": [0, 12]},
    {"start": 12.0, "rows": ["no end"]}]})")
                                              .c_str());
  ASSERT_EQ(captions.lines.size(), 3u);
  EXPECT_EQ(captions.lines[0], (CaptionLine{1.0, 3.0, {"first"}, CaptionWordRange{0, 2}}));
  EXPECT_EQ(captions.lines[1], (CaptionLine{3.0, 4.0, {"second"}}));
  EXPECT_EQ(captions.lines[2], (CaptionLine{10.0, 11.0, {"two", "rows"}}));
}

TEST(RecordingCaptions, WritesWhatItReadsAndLeavesAbsentMembersOut) {
  RecordingCaptions captions(QStringLiteral("en-US"), {{"Hello", 0, 0.4, 0.9}, {"world.", 0.5, 0.9}},
                             CaptionGrouping{}, 3.0, QStringLiteral("speechRecognizer"),
                             QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC));
  const std::string text = captions.toJson();
  EXPECT_NE(text.find("\"createdAt\": \"2025-03-01T12:00:00Z\""), std::string::npos) << text;
  EXPECT_NE(text.find('\n'), std::string::npos);
  EXPECT_EQ(RecordingCaptions::fromJson(text), captions);

  captions.engine.reset();
  captions.createdAt.reset();
  captions.words[1].confidence.reset();
  captions.lines[0].words.reset();
  const auto bare = json::parse(captions.toJson());
  EXPECT_FALSE(bare.contains("engine"));
  EXPECT_FALSE(bare.contains("createdAt"));
  EXPECT_FALSE(bare["words"][1].contains("confidence"));
  EXPECT_FALSE(bare["lines"][0].contains("words"));
  EXPECT_EQ(bare["version"], 1);
}

TEST(RecordingCaptions, NewerDocumentLoadsButIsNotWrittenOver) {
  QTemporaryDir folder;
  const std::filesystem::path file = folder.filePath("captions.json").toStdString();
  const std::string newer = R"({"version": 3, "speakers": ["Ann"], "lines": [{"start": 0, "end": 1, "rows": ["Hi"]}]})";
  ASSERT_TRUE(FileOps::writeAtomically(file, std::string_view(newer)));
  const auto loaded = RecordingCaptions::load(file);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->version, 3);
  EXPECT_EQ(loaded->lines.size(), 1u);
  const auto written = loaded->write(file);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind, CaptionError::Kind::failed);
  EXPECT_EQ(*FileOps::readFile(file), newer);  // the members this version does not know survive
}

TEST(RecordingCaptions, OversizedOrMissingFilesLoadAsNone) {
  QTemporaryDir folder;
  const std::filesystem::path file = folder.filePath("captions.json").toStdString();
  EXPECT_FALSE(RecordingCaptions::load(file));
  std::string huge = "{\"language\": \"" + std::string(RecordingCaptions::maximumFileBytes, 'x') + "\"}";
  ASSERT_TRUE(FileOps::writeAtomically(file, std::string_view(huge)));
  EXPECT_FALSE(RecordingCaptions::load(file));
}

// What is written reads again: a long talk's 400,000 lines round-trip whole; a document beyond what would be read
// again is refused and the stored captions stay as they were.
TEST(RecordingCaptions, WhatIsWrittenReadsAgain) {
  QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/recording captions XXXXXX"));
  ASSERT_TRUE(folder.isValid());
  const std::filesystem::path file = folder.filePath("captions.json").toStdString();
  RecordingCaptions talk;
  talk.language = QStringLiteral("en-US");
  talk.edited = true;
  for (int i = 0; i < 400'000; ++i) {
    const double start = i * 2.0;
    talk.lines.push_back({start, start + 1.5, {QStringLiteral("Line %1 of the talk").arg(i), u"and its «second» row"_qs}});
  }
  const auto written = talk.write(file);
  ASSERT_TRUE(written) << written.error().message().toStdString() << " " << talk.toJson().size();
  const auto read = RecordingCaptions::load(file);
  ASSERT_TRUE(read) << std::filesystem::file_size(file) << " bytes written";
  EXPECT_EQ(*read, talk);

  RecordingCaptions tooLong;
  tooLong.lines = {{0, 1, {QString(qsizetype(RecordingCaptions::maximumFileBytes), u'w')}}};
  const auto refused = tooLong.write(file);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "These captions are too long to be saved.");
  EXPECT_EQ(RecordingCaptions::load(file), talk) << "the stored captions stay";
}

TEST(CaptionError, Sentences) {
  EXPECT_EQ(CaptionError::unsupportedLanguage("fr-FR").message(), "Captions can't be made in French (France) on this computer.");
  EXPECT_EQ(CaptionError::unsupportedLanguage("zz-123-x").message(), "Captions can't be made in zz-123-x on this computer.");
  EXPECT_EQ(CaptionError::failed("Disk full").message(), "Disk full");
  EXPECT_EQ(CaptionError(CaptionError::Kind::noRecording, QString()).message(), "The recording's file is missing.");
  EXPECT_NE(CaptionError::failed("a"), CaptionError::failed("b"));
}

// A captions file that can't be written is said in our words, naming the file or its missing folder, never with
// the system's words or the temporary name beside it.
TEST(RecordingCaptions, AWriteThatFailsIsSaidInOurWords) {
  QTemporaryDir dir;
  const std::filesystem::path folder = dir.path().toStdString();
  ASSERT_TRUE(FileOps::writeAtomically(folder / "notes.txt", std::string_view("notes")));
  const RecordingCaptions captions(QStringLiteral("en-US"), {{"Hi", 0, 1}}, CaptionGrouping{}, 2.0);
  const struct {
    std::filesystem::path file;
    const char* sentence;
  } rows[] = {
      {folder / "Gone Item" / "captions.json", "“Gone Item” is no longer there."},
      {folder / "notes.txt" / "captions.json", "Part of the path to “captions.json” is a file, not a folder."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file.string());
    const auto written = captions.write(row.file);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message(), QString::fromUtf8(row.sentence));
  }
}

TEST(RecordingCaptions, AFolderOnADiskThatCannotBeWrittenIsSaidInOurWords) {
  const auto readOnly = testing::readOnlyFolder();
  if (!readOnly) return;
  const RecordingCaptions captions(QStringLiteral("en-US"), {{"Hi", 0, 1}}, CaptionGrouping{}, 2.0);
  const auto written = captions.write(*readOnly / "captions.json");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message(),
            "“captions.json” is on a disk that can't be written to. Choose another place, then try again.");
}

class StoreCaptions : public ::testing::Test {
 protected:
  QTemporaryDir root;
  CaptureStore store{std::filesystem::path(root.path().toStdString())};
  CaptureStoreCaptionLibrary library{store};
  QUuid id = QUuid::createUuid();
  std::vector<Notification> heard;
  NotificationCenter::Observation observation = NotificationCenter::defaultCenter().addObserver(
      RecordingCaptions::changedNotification, [this](const Notification& n) { heard.push_back(n); });
};

TEST_F(StoreCaptions, SavesLoadsAndRemovesWithANoticeEachTime) {
  const RecordingCaptions captions(QStringLiteral("en-US"), {{"Hi", 0, 1}}, CaptionGrouping{}, 2.0);
  // No folder: the recording is gone.
  EXPECT_EQ(library.setCaptions(captions, id).error().message(), "The recording's file is missing.");
  EXPECT_TRUE(heard.empty());

  std::filesystem::create_directories(store.folderURL(id));
  ASSERT_TRUE(library.setCaptions(captions, id));
  EXPECT_EQ(library.captions(id), captions);
  EXPECT_TRUE(std::filesystem::exists(store.folderURL(id) / "captions.json"));
  ASSERT_TRUE(library.setCaptions(std::nullopt, id));
  EXPECT_FALSE(library.captions(id));
  ASSERT_TRUE(library.setCaptions(std::nullopt, id));  // nothing left to remove: still a notice
  ASSERT_EQ(heard.size(), 3u);
  for (const Notification& n : heard) {
    EXPECT_EQ(n.object.value<CaptureStore*>(), &store);
    EXPECT_EQ(n.userInfo.value("id").toUuid(), id);
  }
}

// An item's captions are a history file: what stands in their place and is no file of the item's own is never
// read, so an outside file's text reaches neither the editor's lines nor an export.
TEST_F(StoreCaptions, CaptionsThatAreNoFileOfTheItemAreNeverRead) {
  const RecordingCaptions outside(QStringLiteral("en-US"), {{"Outside", 0, 1}}, CaptionGrouping{}, 2.0);
  const std::filesystem::path elsewhere = std::filesystem::path(root.path().toStdString()) / "elsewhere";
  std::filesystem::create_directories(elsewhere);
  ASSERT_TRUE(outside.write(elsewhere / "captions.json"));
  ASSERT_TRUE(RecordingCaptions::load(elsewhere / "captions.json"));
  struct Hostile {
    const char* what;
    std::function<void(const std::filesystem::path& captions)> make;
  };
  const Hostile rows[] = {
      {"a link out", [&](const auto& captions) { std::filesystem::create_symlink(elsewhere / "captions.json", captions); }},
      {"a FIFO", [](const auto& captions) { ASSERT_EQ(::mkfifo(captions.c_str(), 0600), 0); }},
      {"a folder", [](const auto& captions) { std::filesystem::create_directory(captions); }},
      {"in an item folder that links out",
       [&](const auto& captions) {
         std::filesystem::remove(captions.parent_path());
         std::filesystem::create_directory_symlink(elsewhere, captions.parent_path());
       }},
  };
  for (const Hostile& row : rows) {
    SCOPED_TRACE(row.what);
    const QUuid item = QUuid::createUuid();
    std::filesystem::create_directories(store.folderURL(item));
    row.make(RecordingCaptions::fileURL(store, item));
    EXPECT_FALSE(library.captions(item));
    EXPECT_FALSE(RecordingCaptions::loadForVideo(store.fileURL(item, CaptureFiles::video)));
  }
}

}  // namespace
}  // namespace pictavo
