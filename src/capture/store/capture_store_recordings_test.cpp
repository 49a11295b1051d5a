#include "capture/store/capture_store.h"

#include "capture/store/recording_test_media.h"
#include "capture/store/store_test_support.h"
#include "platform/files/file_ops.h"
#include "platform/testing/hostile_json.h"

#include <gtest/gtest.h>

#include <QDir>

#include <sys/stat.h>

#include <cmath>
#include <limits>
#include <memory>

namespace pictavo {
namespace {

using namespace testsupport;

std::filesystem::path outsideFolder() { return std::filesystem::path(QDir::tempPath().toStdString()) / "recorder"; }

std::filesystem::path placeFile(const std::string& name, std::string_view bytes = "recorded bytes") {
  const auto file = outsideFolder() / name;
  std::filesystem::create_directories(file.parent_path());
  EXPECT_TRUE(FileOps::writeAtomically(file, bytes));
  return file;
}

std::vector<std::string> pendingFolders(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& child : std::filesystem::directory_iterator(folder, error))
    if (child.path().filename().string().starts_with(CaptureFiles::pendingPrefix)) names.push_back(child.path().filename());
  return names;
}

class RecordingStoreTest : public ::testing::Test {
 protected:
  bool emptied = (removeHistoryFolder(), true);
  std::unique_ptr<CaptureStore> made = std::make_unique<CaptureStore>(historyFolder(), true);
  CaptureStore& store = *made;
  // The thumbnail steps end with the store and answer on the main thread: heard here, not by the next test.
  void TearDown() override {
    made.reset();
    QCoreApplication::processEvents();
    removeHistoryFolder();
    std::error_code ignored;
    std::filesystem::remove_all(outsideFolder(), ignored);
  }
};

TEST_F(RecordingStoreTest, FilingTable) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string source;
    QString title;
    double duration;
    QSizeF size;
    const char* media;
    std::optional<double> storedDuration;
    std::int64_t width, height;
    QString storedTitle;
  };
  const Case cases[] = {
      {"clip.GIF", "Demo", 2.5, {640, 480}, CaptureFiles::gif, 2.5, 640, 480, "Demo"},
      {"clip.mov", "  Walkthrough \n", -1, {1919.5, 1080.4}, CaptureFiles::video, 0.0, 1920, 1080, "Walkthrough"},
      {"clip", "  \n", nan, {-0.5, 2.5}, CaptureFiles::video, std::nullopt, -1, 3, "Recording"},
      {"clip.gif.mp4", "x", inf, {0, 0}, CaptureFiles::video, std::nullopt, 0, 0, "x"},
  };
  const nlohmann::json edit = {{"trimStart", 1.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const std::string bytes = "recording " + c.source;
    const auto source = placeFile(c.source, bytes);
    ChangeRecorder changes;
    RecordingLibrary::Recording recording{.fileURL = source, .duration = c.duration, .pixelSize = c.size,
                                          .hasMicrophone = true, .edit = edit};
    auto filed = static_cast<RecordingLibrary&>(store).addRecording(recording, c.title, QStringLiteral("Slides"));
    ASSERT_TRUE(filed) << filed.error().message().toStdString();
    EXPECT_FALSE(std::filesystem::exists(source));
    const auto media = store.mediaURL(filed->id);
    ASSERT_TRUE(media);
    EXPECT_EQ(media->filename(), c.media);
    EXPECT_EQ(FileOps::readFile(*media).value(), bytes);
    EXPECT_EQ(filed->title, c.storedTitle);
    EXPECT_EQ(filed->duration, c.storedDuration);
    EXPECT_EQ(filed->pixelWidth, c.width);
    EXPECT_EQ(filed->pixelHeight, c.height);
    EXPECT_EQ(filed->byteCount, std::int64_t(bytes.size()));
    EXPECT_EQ(filed->kind, CaptureKind::recording);
    EXPECT_EQ(filed->qrCount, 0);
    EXPECT_EQ(filed->sourceApp, QStringLiteral("Slides"));
    EXPECT_EQ(filed->hasMicrophone, true);
    EXPECT_EQ(filed->hasSystemAudio, false);
    EXPECT_EQ(filed->createdAt, filed->updatedAt);
    // GIFs are never edited.
    EXPECT_EQ(filed->videoEdit.has_value(), std::string_view(c.media) == CaptureFiles::video);
    auto stored = store.entry(filed->id);
    ASSERT_TRUE(stored);
    // The thumbnail step, on its own thread, may already have refreshed the date.
    EXPECT_GE(stored->updatedAt, filed->updatedAt);
    stored->updatedAt = filed->updatedAt;
    EXPECT_EQ(*stored, *filed);
    EXPECT_EQ(changes.posts, (std::vector<QList<QUuid>>{{filed->id}}));
    EXPECT_FALSE(std::filesystem::exists(store.eventsURL(filed->id)));
    EXPECT_FALSE(std::filesystem::exists(store.fileURL(filed->id, CaptureFiles::camera)));
    EXPECT_TRUE(pendingFolders(store.directory()).empty());
    EXPECT_TRUE(store.entriesNeedingRecognition().empty());
  }
}

TEST_F(RecordingStoreTest, MissingSourceCreatesNothing) {
  ChangeRecorder changes;
  auto filed = store.addRecording({.fileURL = outsideFolder() / "gone.mp4"}, "t", std::nullopt);
  ASSERT_FALSE(filed);
  EXPECT_EQ(filed.error().posixCode(), ENOENT);
  EXPECT_EQ(filed.error().posix()->path, outsideFolder() / "gone.mp4");
  EXPECT_FALSE(std::filesystem::exists(store.directory()));
  EXPECT_TRUE(changes.posts.empty());
}

TEST_F(RecordingStoreTest, EventsAndCameraMoveInWhenTheyCan) {
  const auto source = placeFile("with-extras.mp4");
  const auto events = placeFile("anything.json", R"({"version":2,"clicks":[]})");
  const auto camera = placeFile("face.mp4", "camera bytes");
  auto filed = store.addRecording({.fileURL = source, .eventsURL = events, .cameraURL = camera}, "t", std::nullopt);
  ASSERT_TRUE(filed);
  EXPECT_FALSE(std::filesystem::exists(events));
  EXPECT_EQ(FileOps::readFile(store.fileURL(filed->id, CaptureFiles::camera)).value(), "camera bytes");
  EXPECT_EQ(store.recordingEvents(filed->id), nlohmann::json::parse(R"({"version":2,"clicks":[]})"));

  // An events record that cannot be moved stays out; the filing still succeeds.
  const auto second = placeFile("second.mp4");
  auto without = store.addRecording({.fileURL = second, .eventsURL = outsideFolder() / "no-such.json"}, "t",
                                    std::nullopt);
  ASSERT_TRUE(without);
  EXPECT_FALSE(std::filesystem::exists(store.eventsURL(without->id)));
  EXPECT_FALSE(store.recordingEvents(without->id));
}

// A store whose commit fails, as a full or broken disk would make it.
class FailingCommitStore : public CaptureStore {
 public:
  using CaptureStore::CaptureStore;
  std::expected<bool, StoreError> commitNew(const std::filesystem::path&, const QUuid&, Ticket) override {
    return std::unexpected(PosixError{EIO, "exchange", directory()});
  }
};

TEST_F(RecordingStoreTest, FailedCommitPutsEveryFileBack) {
  FailingCommitStore failing{historyFolder(), true};
  const auto source = placeFile("take.mp4", "movie");
  const auto events = placeFile("take.json", "{}");
  const auto camera = placeFile("take-camera.mp4", "camera");
  ChangeRecorder changes;
  auto filed = failing.addRecording({.fileURL = source, .eventsURL = events, .cameraURL = camera}, "t", std::nullopt);
  ASSERT_FALSE(filed);
  EXPECT_EQ(filed.error().posixCode(), EIO);
  EXPECT_EQ(FileOps::readFile(source).value(), "movie");
  EXPECT_EQ(FileOps::readFile(events).value(), "{}");
  EXPECT_EQ(FileOps::readFile(camera).value(), "camera");
  EXPECT_TRUE(pendingFolders(failing.directory()).empty());
  EXPECT_TRUE(failing.allEntries().value().empty());
  EXPECT_TRUE(changes.posts.empty());
}

// A commit that fails once, after which the way back for the recording is gone (its folder removed, as a copy
// back onto a full disk would fail).
class FailingCommitWithNoWayBack : public CaptureStore {
 public:
  using CaptureStore::CaptureStore;
  bool fails = true;
  std::expected<bool, StoreError> commitNew(const std::filesystem::path& staged, const QUuid& id,
                                            Ticket ticket) override {
    if (!std::exchange(fails, false)) return CaptureStore::commitNew(staged, id, ticket);
    std::filesystem::remove_all(outsideFolder() / "gone");
    return std::unexpected(PosixError{ENOSPC, "exchange", directory()});
  }
};

TEST_F(RecordingStoreTest, AFailedCommitWhoseMoveBackFailsKeepsTheRecordingForTheSweep) {
  FailingCommitWithNoWayBack failing{historyFolder(), true};
  const auto source = placeFile("gone/take.mp4", "the only copy");
  ASSERT_FALSE(failing.addRecording({.fileURL = source}, "Kept", std::nullopt));
  EXPECT_FALSE(std::filesystem::exists(source));
  const auto pending = pendingFolders(failing.directory());
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(FileOps::readFile(failing.directory() / pending[0] / CaptureFiles::video).value(), "the only copy");

  failing.removeLeftovers(QDateTime::currentDateTimeUtc().addSecs(2 * 3600));
  EXPECT_TRUE(pendingFolders(failing.directory()).empty());
  const auto entries = failing.allEntries().value();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(FileOps::readFile(failing.mediaURL(entries[0].id).value()).value(), "the only copy");
  QCoreApplication::processEvents();
}

TEST_F(RecordingStoreTest, RecordingOnAnotherFileSystemIsCopiedThenRemoved) {
  const std::filesystem::path shm = "/dev/shm";
  struct stat here {}, there {};
  std::filesystem::create_directories(historyFolder().parent_path());
  if (::stat(shm.c_str(), &there) != 0 || ::stat(historyFolder().parent_path().c_str(), &here) != 0 ||
      here.st_dev == there.st_dev)
    GTEST_SKIP() << "no second file system to move from";
  const auto source = shm / ("pictavo-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString() + ".mp4");
  ASSERT_TRUE(FileOps::writeAtomically(source, "far away"));
  auto filed = store.addRecording({.fileURL = source}, "t", std::nullopt);
  ASSERT_TRUE(filed) << filed.error().message().toStdString();
  EXPECT_FALSE(std::filesystem::exists(source));
  EXPECT_EQ(FileOps::readFile(store.mediaURL(filed->id).value()).value(), "far away");
  // No hidden partial copy is left in the item. The thumbnail step may be rewriting the metadata or adding a
  // thumbnail on its own thread meanwhile; those files are not the movie's.
  std::vector<std::string> names;
  for (const auto& child : std::filesystem::directory_iterator(store.folderURL(filed->id))) {
    const std::string name = child.path().filename();
    if (name == CaptureFiles::thumbnail || name.starts_with(std::string(".") + CaptureFiles::metadata + ".")) continue;
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{CaptureFiles::metadata, CaptureFiles::video}));
}

TEST_F(RecordingStoreTest, ThumbnailStepWritesPosterAndMediaFacts) {
  const auto source = outsideFolder() / "real.mp4";
  ASSERT_TRUE(makeMovie(source, 1280, 720, 24, 1));
  ChangeRecorder changes;
  auto filed = store.addRecording({.fileURL = source, .duration = 0, .pixelSize = {0, 0}}, "Real", std::nullopt);
  ASSERT_TRUE(filed);
  ASSERT_TRUE(processEventsUntil([&] { return changes.posts.size() == 2; }));
  EXPECT_EQ(changes.posts[1], QList<QUuid>{filed->id});
  const auto thumb = store.thumbnail(filed->id);
  ASSERT_TRUE(thumb);
  EXPECT_EQ(thumb->size(), QSize(640, 360));
  const auto refreshed = store.entry(filed->id).value();
  EXPECT_EQ(refreshed.framesPerSecond, 24.0);
  EXPECT_EQ(refreshed.pixelWidth, 1280);
  EXPECT_EQ(refreshed.pixelHeight, 720);
  ASSERT_TRUE(refreshed.duration);
  EXPECT_NEAR(*refreshed.duration, probe(store.mediaURL(filed->id).value(), "duration").value(), 1e-3);
  EXPECT_GE(refreshed.updatedAt, filed->updatedAt);
}

TEST_F(RecordingStoreTest, SoundOnlyRecordingKeepsItsFiledFactsAndGetsNoThumbnail) {
  const auto source = outsideFolder() / "voice.mp4";
  ASSERT_TRUE(makeSoundOnlyMovie(source, 1));
  ChangeRecorder changes;
  auto filed = store.addRecording({.fileURL = source, .duration = 7.25, .pixelSize = {800, 600}}, "v", std::nullopt);
  ASSERT_TRUE(filed);
  ASSERT_TRUE(processEventsUntil([&] { return changes.posts.size() == 2; }));
  EXPECT_FALSE(store.thumbnail(filed->id));
  const auto refreshed = store.entry(filed->id).value();
  EXPECT_EQ(refreshed.duration, 7.25);
  EXPECT_EQ(refreshed.pixelWidth, 800);
  EXPECT_FALSE(refreshed.framesPerSecond);
}

TEST_F(RecordingStoreTest, ThumbnailStepWithoutARecordingCompletesAtOnce) {
  bool done = false;
  store.makeRecordingThumbnail(QUuid::createUuid(), [&] { done = true; });
  EXPECT_TRUE(done);
}

TEST_F(RecordingStoreTest, RepairedRecordingGetsItsThumbnail) {
  const QUuid id = QUuid::createUuid();
  ASSERT_TRUE(makeFFmpegGIF(store.fileURL(id, CaptureFiles::gif), 100, 50, 10, 1));
  ChangeRecorder changes;
  const auto repaired = store.loadEntry(id);
  ASSERT_TRUE(repaired);
  ASSERT_TRUE(processEventsUntil([&] { return changes.posts.size() == 1; }));
  const auto refreshed = store.entry(id).value();
  EXPECT_EQ(refreshed.framesPerSecond, 10.0);
  EXPECT_EQ(refreshed.pixelWidth, 100);
  EXPECT_EQ(store.thumbnail(id)->size(), QSize(100, 50));
}

TEST_F(RecordingStoreTest, AFiledRecordingWithoutAThumbnailGetsOneAtTheNextLaunch) {
  const auto source = outsideFolder() / "cut-short.mp4";
  ASSERT_TRUE(makeMovie(source, 320, 180, 24, 1));
  QUuid id;
  {
    CaptureStore before{historyFolder(), true};
    ChangeRecorder changes;
    auto filed = before.addRecording({.fileURL = source}, "Killed", std::nullopt);
    ASSERT_TRUE(filed);
    id = filed->id;
    ASSERT_TRUE(processEventsUntil([&] { return changes.posts.size() == 2; }));
    before.allEntries();  // the listing the killed run wrote
  }
  // Killed before the thumbnail was written.
  std::filesystem::remove(store.thumbnailURL(id));
  ChangeRecorder changes;
  ASSERT_EQ(store.allEntries().value().size(), 1u);
  ASSERT_TRUE(processEventsUntil([&] { return store.thumbnail(id).has_value(); }));
  EXPECT_EQ(store.thumbnail(id)->size(), QSize(320, 180));
  // The new thumbnail's notice may follow the file by a turn of the loop.
  ASSERT_TRUE(processEventsUntil([&] { return !changes.posts.empty(); }));
  // Once a run: a second listing does not probe the movie again.
  store.allEntries();
  QCoreApplication::processEvents();
  EXPECT_EQ(changes.posts.size(), 1u);
}

TEST_F(RecordingStoreTest, EditDocumentIsStoredAndDefaultsRemoveIt) {
  auto filed = store.addRecording({.fileURL = placeFile("edit.mp4")}, "t", std::nullopt);
  ASSERT_TRUE(filed);
  const QUuid id = filed->id;
  EXPECT_EQ(store.videoEdit(id), RecordingLibrary::defaultVideoEdit());
  const nlohmann::json edit = {{"cuts", {{{"start", 1}, {"end", 2}}}}};
  const auto shareCopy = store.fileURL(id, "shared.mp4");

  ChangeRecorder changes;
  ASSERT_TRUE(FileOps::writeAtomically(shareCopy, "old render"));
  ASSERT_TRUE(store.setVideoEdit(edit, id));
  EXPECT_EQ(store.videoEdit(id), edit);
  EXPECT_FALSE(std::filesystem::exists(shareCopy));
  // The same edit again still announces, but the new share copy stays.
  ASSERT_TRUE(FileOps::writeAtomically(shareCopy, "new render"));
  ASSERT_TRUE(store.setVideoEdit(edit, id));
  EXPECT_TRUE(std::filesystem::exists(shareCopy));
  EXPECT_EQ(changes.posts.size(), 2u);

  ASSERT_TRUE(store.setVideoEdit(RecordingLibrary::defaultVideoEdit(), id));
  EXPECT_FALSE(store.entry(id)->videoEdit);
  EXPECT_EQ(FileOps::readFile(store.fileURL(id, CaptureFiles::metadata))->find("videoEdit"), std::string::npos);

  auto missing = store.setVideoEdit(edit, QUuid::createUuid());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().posixCode(), ENOENT);
  EXPECT_EQ(store.videoEdit(QUuid::createUuid()), RecordingLibrary::defaultVideoEdit());
}

TEST_F(RecordingStoreTest, EventRecordsNewerThanVersionTwoAreNotHandedOut) {
  auto filed = store.addRecording({.fileURL = placeFile("ev.mp4")}, "t", std::nullopt);
  ASSERT_TRUE(filed);
  EXPECT_FALSE(store.recordingEvents(filed->id));
  for (const auto& [text, readable] : std::vector<std::pair<std::string, bool>>{
           {R"({"version":1})", true}, {R"({"version":3})", false}, {"{broken", false}, {"[]", false}}) {
    ASSERT_TRUE(FileOps::writeAtomically(store.eventsURL(filed->id), text));
    EXPECT_EQ(store.recordingEvents(filed->id).has_value(), readable) << text;
  }
}

TEST_F(RecordingStoreTest, EventRecordsPastTheirLimitsAreNotHandedOut) {
  using namespace testsupport;
  auto filed = store.addRecording({.fileURL = placeFile("deep.mp4")}, "t", std::nullopt);
  ASSERT_TRUE(filed);
  const std::string good = R"({"version":2,"clicks":[],"cursor":[[0,10.5,20.5]]})";
  for (const auto& [text, readable] : std::vector<std::pair<std::string, bool>>{
           {good, true},
           {withMember(good, "extra", nestedJson(100'000)), false},
           {withMember(good, "extra", nestedJson(20)), false},
           {withMember(good, "extra", arrayJson(1'000'000)), true}}) {
    ASSERT_TRUE(FileOps::writeAtomically(store.eventsURL(filed->id), text));
    EXPECT_EQ(store.recordingEvents(filed->id).has_value(), readable) << text.substr(0, 60);
  }
}

TEST_F(RecordingStoreTest, BitmapThumbnailUtility) {
  EXPECT_FALSE(CaptureStore::thumbnailImage(QImage(), 480));
  QImage wide(960, 200, QImage::Format_ARGB32);
  wide.fill(Qt::red);
  const auto png = CaptureStore::thumbnailImage(wide, 480);
  ASSERT_TRUE(png);
  EXPECT_EQ(QImage::fromData(*png).size(), QSize(480, 100));
}

}  // namespace
}  // namespace pictavo
