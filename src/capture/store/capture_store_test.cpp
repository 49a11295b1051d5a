#include "capture/store/capture_store.h"

#include "capture/store/capture_index.h"
#include "capture/store/capture_work.h"
#include "capture/store/store_test_support.h"
#include "foundation/files/disk_space.h"
#include "platform/files/file_ops.h"
#include "platform/json/json_qt.h"
#include "platform/testing/event_loop.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>

namespace pictavo {
namespace {

using namespace testsupport;

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& child : std::filesystem::directory_iterator(folder, error)) names.push_back(child.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

void writeText(const std::filesystem::path& file, std::string_view text) {
  std::filesystem::create_directories(file.parent_path());
  ASSERT_TRUE(FileOps::writeAtomically(file, text));
}

class CaptureStoreTest : public ::testing::Test {
 protected:
  bool emptied = (removeHistoryFolder(), true);
  CaptureStore store{historyFolder(), true};
  std::vector<QUuid> recognised;
  void SetUp() override {
    store.setRecognitionStarter([this](const QUuid& id, CaptureStore&) { recognised.push_back(id); });
  }
  void TearDown() override {
    DiskSpace::setCapacityProvider({});
    removeHistoryFolder();
  }
};

TEST_F(CaptureStoreTest, FreshInstallListsNothingAndCreatesNothing) {
  EXPECT_TRUE(store.allEntries().value().empty());
  EXPECT_TRUE(store.entriesNeedingRecognition().empty());
  EXPECT_FALSE(store.entry(QUuid::createUuid()));
  EXPECT_FALSE(std::filesystem::exists(historyFolder()));
  EXPECT_EQ(store.diskUsage(), 0);
}

TEST_F(CaptureStoreTest, SavingANewCaptureBuildsTheWholeItem) {
  ChangeRecorder changes;
  CaptureDocument document = documentWith({300, 200}, {150, 100});
  document.sourceApp = QStringLiteral("Files");
  bool completed = false;
  store.save(document, [&](std::expected<void, StoreError> result) {
    EXPECT_TRUE(result);
    EXPECT_EQ(changes.posts.size(), 1u);  // announced before the completion
    completed = true;
  });
  EXPECT_TRUE(completed);  // small and idle: saved before save() returned
  EXPECT_EQ(namesIn(store.folderURL(document.id)),
            (std::vector<std::string>{"image.png", "metadata.json", "project.orbeni", "thumbnail.png"}));
  EXPECT_EQ(namesIn(historyFolder()), std::vector<std::string>{json::uuidString(document.id).toStdString()});
  struct stat info {};
  ASSERT_EQ(::stat(historyFolder().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  const CaptureEntry entry = store.entry(document.id).value();
  EXPECT_EQ(entry.title, document.title);
  EXPECT_EQ(entry.createdAt, document.createdAt);
  EXPECT_EQ(entry.pixelWidth, 300);
  EXPECT_EQ(entry.pixelHeight, 200);
  EXPECT_EQ(entry.recognizedText, QString());
  EXPECT_EQ(entry.qrCount, std::nullopt);
  EXPECT_EQ(entry.annotationCount, 0);
  EXPECT_EQ(entry.sourceApp, QStringLiteral("Files"));
  EXPECT_EQ(entry.byteCount, std::int64_t(std::filesystem::file_size(store.imageURL(document.id))));
  EXPECT_EQ(store.document(document.id).value(), document);
  EXPECT_EQ(changes.posts, (std::vector<QList<QUuid>>{{document.id}}));
  EXPECT_EQ(recognised, std::vector<QUuid>{document.id});
  EXPECT_EQ(store.thumbnail(document.id)->size(), QSize(300, 200));
}

// The picture of a capture with nothing over it is encoded once, when it is made: the save files those bytes.
TEST_F(CaptureStoreTest, AnUneditedCaptureFilesItsOwnPictureBytesAndAnEditedOneItsRender) {
  const auto filed = [&](const CaptureDocument& document) {
    bool done = false;
    store.save(document, [&](std::expected<void, StoreError> result) {
      EXPECT_TRUE(result);
      done = true;
    });
    EXPECT_TRUE(processEventsUntil([&] { return done; }));
    QFile file(QString::fromStdString(store.imageURL(document.id).string()));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
  };
  const CaptureDocument plain = documentWith({300, 200}, {150, 100});
  EXPECT_EQ(filed(plain), plain.basePNG);
  EXPECT_EQ(store.entry(plain.id)->byteCount, plain.basePNG.size());

  CaptureDocument marked = documentWith({300, 200}, {150, 100});
  marked.annotations.push_back(AnnotationItem(AnnotationTool::rectangle, RgbaColor::fromRgb(0xFF0000),
                                              StrokeSize::large, QPointF(10, 10), QPointF(60, 60)));
  const QImage drawn = QImage::fromData(filed(marked)).convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(drawn.size(), QSize(300, 200));
  EXPECT_NE(drawn, marked.decodeBaseImage()->convertToFormat(QImage::Format_ARGB32));

  // Scaled to another size, the output is drawn again too.
  CaptureDocument scaled = documentWith({300, 200}, {150, 100});
  scaled.outputScale = 0.5;
  EXPECT_EQ(QImage::fromData(filed(scaled)).size(), QSize(150, 100));
}

TEST_F(CaptureStoreTest, InvalidDocumentsAndFullDisksWriteNothing) {
  ChangeRecorder changes;
  CaptureDocument invalid = documentWith({30, 20}, {15, 10});
  invalid.version = 2;
  std::optional<StoreError> error;
  store.save(invalid, [&](std::expected<void, StoreError> result) { error = result.error(); });
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->is(CaptureError::Kind::invalidProject));
  EXPECT_TRUE(changes.posts.empty());

  // The save asks for three times its picture and keeps the volume's reserve free on top.
  const CaptureDocument document = documentWith({30, 20}, {15, 10});
  ASSERT_TRUE(writeNow(store, document));
  const std::int64_t png = std::int64_t(std::filesystem::file_size(store.imageURL(document.id)));
  std::int64_t available = 3 * png + 25'000'000 - 1;
  DiskSpace::setCapacityProvider(
      [&](const std::filesystem::path&, std::int64_t) { return std::optional<std::int64_t>(available); });
  CaptureDocument other = document;
  other.id = QUuid::createUuid();
  EXPECT_EQ(writeNow(store, other).error().posixCode(), ENOSPC);
  EXPECT_FALSE(std::filesystem::exists(store.folderURL(other.id)));
  EXPECT_EQ(namesIn(historyFolder()).size(), 1u);  // no staging folder was made
  available += 1;
  EXPECT_TRUE(writeNow(store, other));
  EXPECT_EQ(std::int64_t(std::filesystem::file_size(store.imageURL(other.id))), png);
}

TEST_F(CaptureStoreTest, ALateTicketLosesAndLeavesNoStagingBehind) {
  CaptureDocument first = documentWith({40, 20}, {20, 10});
  CaptureDocument second = first;
  second.title = QStringLiteral("Second");
  const auto early = store.nextTicket();
  const auto late = store.nextTicket();
  const auto wonByLate = store.performSave(second, late);
  ASSERT_TRUE(wonByLate);
  EXPECT_TRUE(wonByLate->needsRecognition);
  const auto obsolete = store.performSave(first, early);
  ASSERT_TRUE(obsolete);  // still a success
  EXPECT_FALSE(obsolete->needsRecognition);
  EXPECT_EQ(store.entry(first.id)->title, QStringLiteral("Second"));
  EXPECT_EQ(namesIn(historyFolder()).size(), 1u);
}

TEST_F(CaptureStoreTest, RenamesMadeWhileASaveIsInFlightSurviveIt) {
  CaptureDocument document = documentWith({40, 20}, {20, 10});
  ASSERT_TRUE(writeNow(store, document));

  // Before staging: the save took its ticket, then the user renamed the item.
  auto ticket = store.nextTicket();
  ASSERT_TRUE(store.rename(document.id, QStringLiteral("  Renamed early \n")));
  ASSERT_TRUE(store.performSave(document, ticket));
  EXPECT_EQ(store.entry(document.id)->title, QStringLiteral("Renamed early"));
  EXPECT_EQ(store.document(document.id)->title, QStringLiteral("Renamed early"));

  // During staging: the rename lands while the staged files are being written.
  ticket = store.nextTicket();
  CaptureStore::setCrashPointForTesting([&](std::string_view step) {
    if (step == "staged.metadata") { ASSERT_TRUE(store.rename(document.id, QStringLiteral("Renamed late"))); }
  });
  const auto saved = store.performSave(document, ticket);
  CaptureStore::setCrashPointForTesting({});
  ASSERT_TRUE(saved);
  EXPECT_EQ(store.entry(document.id)->title, QStringLiteral("Renamed late"));
  EXPECT_EQ(store.document(document.id)->title, QStringLiteral("Renamed late"));

  // A save started after the rename carries the title the editor shows, and drops the record.
  CaptureDocument edited = document;
  edited.title = QStringLiteral("Editor title");
  ASSERT_TRUE(writeNow(store, edited));
  EXPECT_EQ(store.entry(document.id)->title, QStringLiteral("Editor title"));
  ASSERT_TRUE(writeNow(store, document));
  EXPECT_EQ(store.entry(document.id)->title, document.title);
}

TEST_F(CaptureStoreTest, DeleteWhileSavingStaysDeleted) {
  const CaptureDocument document = documentWith({40, 20}, {20, 10});
  ASSERT_TRUE(writeNow(store, document));
  const auto ticket = store.nextTicket();
  ASSERT_TRUE(store.delete_(document.id));
  const auto saved = store.performSave(document, ticket);
  ASSERT_TRUE(saved);
  EXPECT_FALSE(saved->needsRecognition);
  EXPECT_FALSE(std::filesystem::exists(store.folderURL(document.id)));
  EXPECT_TRUE(namesIn(historyFolder()).empty());
}

TEST_F(CaptureStoreTest, AnUnchangedPictureKeepsItsRecognisedText) {
  CaptureDocument document = documentWith({40, 20}, {20, 10});
  ASSERT_TRUE(writeNow(store, document));
  ASSERT_TRUE(store.setRecognizedText(QStringLiteral("found"), 2, document.id, [] { return true; }).value());

  document.title = QStringLiteral("Same pixels");
  const auto same = writeNow(store, document).value();
  EXPECT_FALSE(same.needsRecognition);
  EXPECT_EQ(store.entry(document.id)->recognizedText, QStringLiteral("found"));
  EXPECT_EQ(store.entry(document.id)->qrCount, 2);

  QImage changed = document.decodeBaseImage().value();
  changed.setPixel(0, 0, qRgb(1, 2, 3));
  document.basePNG = CaptureDocument::pngData(changed).value();
  const auto different = writeNow(store, document).value();
  EXPECT_TRUE(different.needsRecognition);
  EXPECT_EQ(store.entry(document.id)->recognizedText, QString());
  EXPECT_EQ(store.entry(document.id)->qrCount, std::nullopt);
}

TEST_F(CaptureStoreTest, AnEditOverItsOwnPixelsKeepsTheTextItIsFoundBy) {
  CaptureDocument document = documentWith({40, 20}, {20, 10});
  ASSERT_TRUE(writeNow(store, document));
  ASSERT_TRUE(store.setRecognizedText(QStringLiteral("Invoice 2024"), 0, document.id, [] { return true; }).value());

  // A spotlight and a crop change the saved picture, not the pixels the text was read from.
  document.annotations.push_back(AnnotationItem(AnnotationTool::spotlight, RgbaColor::fromRgb(0x000000),
                                                StrokeSize::medium, QPointF(2, 2), QPointF(9, 7)));
  document.crop = QRectF(1, 1, 15, 8);
  const auto edited = writeNow(store, document).value();
  EXPECT_FALSE(edited.needsRecognition);
  EXPECT_NE(QImage(QString::fromStdString(store.imageURL(document.id).string())).size(), QSize(40, 20));
  EXPECT_EQ(store.entry(document.id)->recognizedText, QStringLiteral("Invoice 2024"));
  EXPECT_EQ(store.entry(document.id)->qrCount, 0);
  const auto index = CaptureIndex::create(store);
  index->entries();
  ASSERT_TRUE(processEventsUntil([&] { return index->isLoaded(); }));
  const auto found = index->search(QStringLiteral("invoice"));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found.front().id, document.id);
}

TEST_F(CaptureStoreTest, ThumbnailSizes) {
  const struct {
    QSize in, out;
  } rows[] = {{{2880, 1800}, {480, 300}}, {{100, 50}, {100, 50}}, {{1000, 1}, {480, 1}}, {{537, 300}, {479, 268}}};
  for (const auto& row : rows) {
    QImage image(row.in, QImage::Format_RGB32);
    image.fill(Qt::green);
    const auto png = CaptureStore::thumbnailPNG(image, 480);
    ASSERT_TRUE(png);
    EXPECT_EQ(QImage::fromData(*png, "PNG").size(), row.out) << row.in.width() << "x" << row.in.height();
  }
}

class RepairTest : public CaptureStoreTest {
 protected:
  QUuid savedItem(QSize pixels = {60, 40}) {
    const CaptureDocument document = documentWith(pixels, {30, 20});
    EXPECT_TRUE(writeNow(store, document));
    recognised.clear();
    return document.id;
  }
};

TEST_F(RepairTest, ScreenshotsAreRebuiltFromTheirProjectAndPicture) {
  for (const char* damage : {"missing", "{}"}) {
    const QUuid id = savedItem();
    const auto metadata = store.fileURL(id, CaptureFiles::metadata);
    const CaptureEntry before = store.entry(id).value();
    if (std::string_view(damage) == "missing") std::filesystem::remove(metadata);
    else writeText(metadata, damage);
    // The picture's own size wins over the project's output size.
    writeText(store.imageURL(id), CaptureDocument::pngData(testsupport::coordinateImage(61, 41)).value().toStdString());

    const auto listed = store.allEntries().value();
    ASSERT_EQ(listed.size(), 1u) << damage;
    EXPECT_EQ(listed[0].pixelWidth, 61);
    EXPECT_EQ(listed[0].pixelHeight, 41);
    EXPECT_EQ(listed[0].title, before.title);
    EXPECT_EQ(listed[0].createdAt, before.createdAt);
    EXPECT_EQ(listed[0].recognizedText, QString());
    EXPECT_TRUE(store.entry(id)) << "metadata written back";
    EXPECT_EQ(recognised, std::vector<QUuid>{id});
    store.allEntries();
    EXPECT_EQ(recognised.size(), 1u);  // repaired once
    ASSERT_TRUE(store.delete_(id));
    recognised.clear();
  }
}

TEST_F(RepairTest, AnUnreadableEntryIsKeptAsideAndTheRestOfTheHistoryStillLists) {
  std::vector<std::filesystem::path> kept;
  store.onDamagedEntryKept([&](const std::filesystem::path& path) { kept.push_back(path); });
  const QUuid good = savedItem();
  std::string deep;
  for (int i = 0; i < 100'000; ++i) deep += "{\"a\":";
  deep += "0" + std::string(100'000, '}');
  const struct {
    const char* name;
    std::string metadata;
  } rows[] = {
      {"an edit nested 100,000 levels", R"({"id":"x","videoEdit":)" + deep + "}"},
      {"not JSON", "{ not json"},
  };
  for (const auto& row : rows) {
    kept.clear();
    const QUuid id = QUuid::createUuid();
    writeText(store.fileURL(id, CaptureFiles::video), "movie bytes");
    const auto metadata = store.fileURL(id, CaptureFiles::metadata);
    writeText(metadata, row.metadata);

    const auto listed = store.allEntries().value();
    ASSERT_EQ(listed.size(), 2u) << row.name;
    EXPECT_TRUE(store.entry(good)) << row.name;
    EXPECT_EQ(store.entry(id).value().mediaFile, QStringLiteral("video.mp4")) << row.name;
    ASSERT_EQ(kept.size(), 1u) << row.name;
    EXPECT_EQ(kept[0].parent_path(), store.folderURL(id)) << row.name;
    EXPECT_TRUE(kept[0].filename().string().starts_with("metadata.json.damaged-")) << row.name;
    EXPECT_EQ(FileOps::readFile(kept[0]).value(), row.metadata) << row.name;
    store.allEntries();
    EXPECT_EQ(kept.size(), 1u) << row.name << ": told once";
    ASSERT_TRUE(store.delete_(id));
  }
}

TEST_F(RepairTest, AnItemWhoseEntryNamesAnotherIsSetAsideAndNoPathActsOnTheOther) {
  std::vector<std::filesystem::path> kept;
  store.onDamagedEntryKept([&](const std::filesystem::path& path) { kept.push_back(path); });
  const QDateTime now = QDateTime::currentDateTimeUtc();
  CaptureDocument taken = documentWith({60, 40}, {30, 20});
  taken.createdAt = now;
  ASSERT_TRUE(writeNow(store, taken));
  const QUuid today = taken.id;
  // An old capture whose "metadata.json" came from today's (a folder copied under a new name, a restore).
  CaptureDocument old = documentWith({30, 20}, {30, 20});
  old.createdAt = now.addYears(-3);
  ASSERT_TRUE(writeNow(store, old));
  CaptureEntry foreign = store.entry(today).value();
  foreign.createdAt = old.createdAt;
  writeText(store.fileURL(old.id, CaptureFiles::metadata), foreign.encoded().value());

  const auto listed = store.allEntries().value();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(store.entry(old.id).value().id, old.id) << "rebuilt as the item of its own folder";
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].parent_path(), store.folderURL(old.id));

  EXPECT_EQ(store.removeExpired(30, now), 1);
  EXPECT_TRUE(store.entry(today)) << "retention deleted another capture";
  EXPECT_FALSE(std::filesystem::exists(store.folderURL(old.id)));

  // Delete and the text pass act on the folder they read, whatever its entry says.
  CaptureDocument other = documentWith({30, 20}, {30, 20});
  ASSERT_TRUE(writeNow(store, other));
  writeText(store.fileURL(other.id, CaptureFiles::metadata), store.entry(today).value().encoded().value());
  EXPECT_FALSE(store.setRecognizedText(QStringLiteral("words"), std::nullopt, other.id, [] { return true; }));
  EXPECT_EQ(store.entry(today).value().recognizedText, QString());
  ASSERT_TRUE(store.delete_(other.id));
  EXPECT_TRUE(store.entry(today));
  EXPECT_FALSE(std::filesystem::exists(store.folderURL(other.id)));
}

TEST_F(RepairTest, AMissingEntryIsRebuiltWithoutANotice) {
  bool told = false;
  store.onDamagedEntryKept([&](const std::filesystem::path&) { told = true; });
  const QUuid id = QUuid::createUuid();
  writeText(store.fileURL(id, CaptureFiles::video), "movie bytes");
  ASSERT_TRUE(store.loadEntry(id));
  EXPECT_FALSE(told);
}

TEST_F(RepairTest, RecordingsAreRebuiltFromTheirMediaFile) {
  const struct {
    std::vector<const char*> files;
    const char* media;
  } rows[] = {{{"recording.gif"}, "recording.gif"}, {{"video.mp4", "recording.gif"}, "video.mp4"}};
  for (const auto& row : rows) {
    const QUuid id = QUuid::createUuid();
    for (const char* name : row.files) writeText(store.fileURL(id, name), "movie bytes");
    const auto entry = store.loadEntry(id);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->title, QStringLiteral("Recording"));
    EXPECT_EQ(entry->kind, CaptureKind::recording);
    EXPECT_EQ(entry->pixelWidth, 0);
    EXPECT_EQ(entry->annotationCount, 0);
    EXPECT_EQ(entry->qrCount, 0);
    EXPECT_EQ(entry->byteCount, 11);
    EXPECT_EQ(entry->mediaFile, QString::fromLatin1(row.media));
    EXPECT_EQ(store.mediaURL(id), store.fileURL(id, row.media));
    EXPECT_LE(std::abs(entry->createdAt.secsTo(QDateTime::currentDateTimeUtc())), 60);
    ASSERT_TRUE(store.delete_(id));
  }
  EXPECT_TRUE(recognised.empty());
}

TEST_F(RepairTest, WhatIsNeverListed) {
  const QUuid corrupt = QUuid::createUuid();
  writeText(store.fileURL(corrupt, CaptureFiles::project), "{ not json");
  writeText(historyFolder() / ".pending-0B0B0B0B-0000-4000-8000-000000000000" / "metadata.json", "{}");
  writeText(historyFolder() / ".deleting-0C0C0C0C-0000-4000-8000-000000000000" / "video.mp4", "x");
  writeText(historyFolder() / "not-a-uuid" / "video.mp4", "x");
  writeText(historyFolder() / ".hidden", "x");
  const QUuid empty = QUuid::createUuid();
  std::filesystem::create_directories(store.folderURL(empty));

  EXPECT_TRUE(store.allEntries().value().empty());
  EXPECT_TRUE(std::filesystem::exists(store.fileURL(corrupt, CaptureFiles::project)));  // untouched
  EXPECT_FALSE(std::filesystem::exists(store.fileURL(corrupt, CaptureFiles::metadata)));
  EXPECT_TRUE(std::filesystem::exists(store.folderURL(empty)));
}

TEST_F(RepairTest, MediaAddressesOnlyForTheTwoKnownNames) {
  const QUuid id = savedItem();
  CaptureEntry entry = store.entry(id).value();
  writeText(store.fileURL(id, "video.mp4"), "x");
  writeText(store.folderURL(id) / "sub" / "video.mp4", "x");
  for (const char* name : {"sub/video.mp4", "../video.mp4", "Video.mp4", "image.png"}) {
    entry.mediaFile = QString::fromLatin1(name);
    EXPECT_FALSE(store.mediaURL(id, &entry)) << name;
  }
  entry.mediaFile = QStringLiteral("video.mp4");
  EXPECT_EQ(store.mediaURL(id, &entry), store.fileURL(id, "video.mp4"));
  EXPECT_EQ(store.fileURL(id), store.imageURL(id));  // the stored entry names no media
}

TEST_F(RepairTest, ItemsWaitingForRecognition) {
  const QUuid scanned = savedItem(), waiting = savedItem(), noKind = savedItem(), recording = QUuid::createUuid();
  ASSERT_TRUE(store.setRecognizedText({}, 0, scanned, [] { return true; }));
  CaptureEntry bare = store.entry(noKind).value();
  bare.kind.reset();
  writeText(store.fileURL(noKind, CaptureFiles::metadata), bare.encoded().value());
  writeText(store.fileURL(recording, "video.mp4"), "x");
  ASSERT_TRUE(store.loadEntry(recording));
  auto ids = store.entriesNeedingRecognition();
  std::sort(ids.begin(), ids.end());
  std::vector<QUuid> expected{waiting, noKind};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ids, expected);
}

TEST_F(CaptureStoreTest, LoadingADocumentAlwaysLeavesTheMainThread) {
  const CaptureDocument document = documentWith({40, 20}, {20, 10});
  ASSERT_TRUE(writeNow(store, document));
  std::optional<std::expected<CaptureDocument, StoreError>> loaded;
  store.loadDocument(document.id, [&](auto result) { loaded = std::move(result); });
  EXPECT_FALSE(loaded);
  ASSERT_TRUE(processEventsUntil([&] { return loaded.has_value(); }));
  EXPECT_EQ(loaded->value(), document);
  EXPECT_EQ(CaptureWork::pendingCount(), 0);
}

}  // namespace
}  // namespace pictavo
