#include "capture/delivery/quick_drag.h"

#include "capture/delivery/delivery_test_support.h"
#include "capture/delivery/recording_file_promise.h"
#include "capture/store/recording_actions.h"
#include "foundation/media_work/media_work.h"
#include "foundation/presentation/capture_ui.h"
#include "imagelib/bridge/image_compression.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/testing/event_loop.h"

#include <QClipboard>
#include <QColorSpace>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QScopeGuard>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <latch>
#include <mutex>
#include <thread>

namespace pictavo {
namespace {

using namespace testsupport;
namespace fs = std::filesystem;

struct Drag : DeliveryFixture {
  // What planted links point at, outside the history and the drag folder.
  RemovedPaths linkedOut{{AppPaths::home() / "keep", AppPaths::home() / "elsewhere"}};
  Drag() {
    settings.setFilenameTemplate(QStringLiteral("{title} {counter}"));
    EXPECT_TRUE(writeNow(store, document));
  }
  // A recording titled "Take", filed from a stand-in movie named `name`.
  std::optional<CaptureEntry> filedMovie(const char* name) {
    const fs::path movie = AppPaths::home() / name;
    if (!FileOps::writeAtomically(movie, std::as_bytes(std::span("not really a movie", 18)))) return std::nullopt;
    RecordingLibrary::Recording made;
    made.fileURL = movie;
    made.duration = 3;
    made.pixelSize = QSizeF(640, 480);
    auto entry = store.addRecording(made, QStringLiteral("Take"), std::nullopt);
    return entry ? std::optional(*entry) : std::nullopt;
  }
  // What a drop target gets once every promised file is made.
  static QList<QUrl> droppedURLs(const QMimeData& data) {
    if (const auto* promise = dynamic_cast<const RecordingFilePromise*>(&data)) {
      EXPECT_TRUE(processEventsUntil([&] { return promise->isDone(); }));
    }
    return data.urls();
  }
  fs::path captureFolder() const {
    return QuickDrag::directory() / document.id.toString(QUuid::WithoutBraces).toUpper().toStdString();
  }
};

TEST_F(Drag, EachDragGetsItsOwnFolderUnderTheCapture) {
  const fs::path first = QuickDrag::writeFile(document.id, store, settings);
  const fs::path second = QuickDrag::writeFile(document.id, store, settings);
  EXPECT_EQ(first.filename(), "Screenshot.png") << "friendly name, no counter, the store's extension";
  EXPECT_EQ(second.filename(), first.filename());
  EXPECT_NE(first.parent_path(), second.parent_path());
  EXPECT_EQ(first.parent_path().parent_path(), captureFolder());
  EXPECT_EQ(second.parent_path().parent_path(), captureFolder());
  EXPECT_EQ(QUuid::fromString(QString::fromStdString(first.parent_path().filename().string())).isNull(), false);
  EXPECT_EQ(*FileOps::readFile(first), *FileOps::readFile(store.imageURL(document.id)));
  struct stat facts {};
  ASSERT_EQ(::stat(QuickDrag::directory().c_str(), &facts), 0);
  EXPECT_EQ(facts.st_mode & 0777, 0700u) << "the drag folder is private";
}

// The drag copy is converted to sRGB off the interface thread: an sRGB picture keeps its very bytes, a wide-gamut
// one is converted.
TEST_F(Drag, OnlyAPictureInAnotherColourSpaceIsRewrittenForTheDrag) {
  const auto restore = qScopeGuard([&, was = settings.convertToSRGB()] { settings.setConvertToSRGB(was); });
  settings.setConvertToSRGB(true);
  CompressionSettings::setCompressImages(settings, false);
  const auto picture = [](QColorSpace::NamedColorSpace space) {
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(QColor(200, 40, 90));
    image.setColorSpace(QColorSpace(space));
    return pngBytes(image).toStdString();
  };
  for (const auto space : {QColorSpace::SRgb, QColorSpace::DisplayP3}) {
    const std::string stored = picture(space);
    ASSERT_TRUE(FileOps::writeAtomically(store.imageURL(document.id), std::string_view(stored)));
    const fs::path dragged = QuickDrag::writeFile(document.id, store, settings);
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(*FileOps::readFile(dragged) == stored, space == QColorSpace::SRgb) << int(space);
  }
}

TEST_F(Drag, AnUnreadableEntryGoesOutAsTheStoresOwnFileForCopyingOnly) {
  fs::remove(store.fileURL(document.id, "metadata.json"));
  EXPECT_EQ(QuickDrag::writeFile(document.id, store, settings), store.imageURL(document.id));
  const auto data = QuickDrag::pasteboardWriter(document.id, store, settings);
  EXPECT_EQ(data->urls(), QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(store.imageURL(document.id).string()))});
  EXPECT_FALSE(data->hasFormat(QStringLiteral("x-special/gnome-copied-files")) &&
               data->data(QStringLiteral("x-special/gnome-copied-files")).startsWith("cut"));
}

ino_t inode(const fs::path& path) {
  struct stat facts {};
  EXPECT_EQ(::stat(path.c_str(), &facts), 0) << path;
  return facts.st_ino;
}

// A drag from a listing hands out the entry it was given: a capture's metadata can run to megabytes and is not read
// again, so the drag file carries the listed name even once that file no longer reads.
TEST_F(Drag, AListedEntryIsDraggedWithoutReadingItsMetadataAgain) {
  const auto listed = store.entry(document.id);
  ASSERT_TRUE(listed);
  const QString named = QuickDrag::pasteboardWriter(document.id, store, settings)->urls().value(0).fileName();
  ASSERT_TRUE(fs::remove(store.folderURL(document.id) / CaptureFiles::metadata));
  const auto data = QuickDrag::pasteboardWriter(std::span(&*listed, 1), store, settings);
  ASSERT_TRUE(data);
  const QList<QUrl> urls = data->urls();
  ASSERT_EQ(urls.size(), 1);
  const fs::path dropped = urls[0].toLocalFile().toStdString();
  EXPECT_EQ(dropped.parent_path().parent_path(), captureFolder()) << dropped;
  EXPECT_EQ(urls[0].fileName(), named);
  EXPECT_EQ(*FileOps::readFile(dropped), *FileOps::readFile(store.imageURL(document.id)));
  EXPECT_EQ(QuickDrag::pasteboardWriter(document.id, store, settings)->urls().value(0).toLocalFile().toStdString(),
            store.imageURL(document.id))
      << "read again, the entry would be gone";
}

// Whoever gets a dragged file may rewrite it in place: it is never a link to the history's file, for a movie
// neither (cloned where the file system can, else copied through the promise off the interface thread).
TEST_F(Drag, RewritingADroppedFileLeavesTheHistoryAlone) {
  const auto entry = filedMovie("take.mp4");
  ASSERT_TRUE(entry);
  for (const QUuid& id : {entry->id, document.id}) {
    const fs::path stored = store.fileURL(id);
    const std::string before = *FileOps::readFile(stored);
    const auto data = QuickDrag::pasteboardWriter(id, store, settings);
    const QList<QUrl> urls = droppedURLs(*data);
    ASSERT_EQ(urls.size(), 1);
    const fs::path dropped = urls[0].toLocalFile().toStdString();
    ASSERT_NE(dropped, stored);
    EXPECT_EQ(*FileOps::readFile(dropped), before);
    EXPECT_NE(inode(dropped), inode(stored));
    {
      std::fstream inPlace(dropped, std::ios::in | std::ios::out | std::ios::binary);
      inPlace << "rewritten";
    }
    EXPECT_EQ(*FileOps::readFile(stored), before);
  }
}

// Bytes found anywhere under the drag folder of a capture.
bool dragFolderHolds(const QUuid& capture, const std::string& bytes) {
  std::error_code missing;
  const fs::path folder = QuickDrag::directory() / capture.toString(QUuid::WithoutBraces).toUpper().toStdString();
  for (const auto& file : fs::recursive_directory_iterator(folder, missing))
    if (file.is_regular_file() && FileOps::readFile(file.path()).value_or(std::string()) == bytes) return true;
  return false;
}

TEST_F(Drag, APictureOrMovieLinkedOutOfTheHistoryIsNeitherDraggedNorCopied) {
  const std::string secret = "not the history's picture";
  ASSERT_TRUE(FileOps::writeAtomically(outside, std::string_view(secret)));
  fs::remove(store.imageURL(document.id));
  fs::create_symlink(outside, store.imageURL(document.id));
  EXPECT_TRUE(QuickDrag::writeFile(document.id, store, settings).empty());
  const auto data = QuickDrag::pasteboardWriter(document.id, store, settings);
  EXPECT_FALSE(data && data->hasUrls());
  EXPECT_FALSE(QuickDrag::copyFile(store.imageURL(document.id), document.id, "Copy", "png"));
  EXPECT_FALSE(QuickDrag::cloneFile(store.imageURL(document.id), document.id, "Clone", "png"));
  // The item's folder itself a link out.
  const auto entry = filedMovie("take.mp4");
  ASSERT_TRUE(entry);
  const fs::path item = store.folderURL(entry->id);
  const fs::path moved = AppPaths::home() / "elsewhere";
  fs::rename(item, moved);
  fs::create_directory_symlink(moved, item);
  EXPECT_FALSE(QuickDrag::cloneFile(store.fileURL(entry->id), entry->id, "Take", "mp4"));
  EXPECT_FALSE(QuickDrag::copyFile(store.fileURL(entry->id), entry->id, "Take", "mp4"));
  EXPECT_FALSE(dragFolderHolds(document.id, secret));
  EXPECT_FALSE(dragFolderHolds(entry->id, "not really a movie"));
}

TEST_F(Drag, ACopiedRecordingIsAFileNamedForTheUserThatOutlivesTheHistoryItem) {
  RecordingHooks::copyToDragFolder() = [](const fs::path& source, const QUuid& id, const QString& name,
                                          const QString& ext) -> std::expected<fs::path, PlatformError> {
    if (auto copied = QuickDrag::copyFile(source, id, name, ext)) return *copied;
    return std::unexpected(PlatformError::posix(EIO));
  };
  const auto unhook = qScopeGuard([] { RecordingHooks::copyToDragFolder() = nullptr; });
  settings.setRecordingFilenameTemplate(QStringLiteral("Demo {title}"));
  const auto entry = filedMovie("video.mp4");
  ASSERT_TRUE(entry);

  std::optional<std::optional<PlatformError>> copied;
  RecordingActions::copy(entry->id, store, settings, [&](std::optional<PlatformError> error) { copied = error; });
  ASSERT_TRUE(processEventsUntil([&] { return copied.has_value(); }));
  ASSERT_FALSE(*copied);
  const QList<QUrl> urls = QGuiApplication::clipboard()->mimeData()->urls();
  ASSERT_EQ(urls.size(), 1);
  const fs::path pasted = urls[0].toLocalFile().toStdString();
  EXPECT_EQ(pasted.filename(), "Demo Take.mp4");
  EXPECT_FALSE(pasted.string().starts_with(store.directory().string()));
  ASSERT_TRUE(store.delete_(entry->id));
  EXPECT_EQ(*FileOps::readFile(pasted), "not really a movie");
}

// A movie that cannot be cloned into the drag folder (another file system) is not copied on the interface thread:
// it is promised, copied off it, and handed over when a drop target asks.
TEST_F(Drag, AMovieOnAnotherFileSystemIsPromisedAndCopiedOffTheInterfaceThread) {
  char pattern[] = "/dev/shm/pictavo-drag-XXXXXX";
  struct stat here {}, there {};
  if (!::mkdtemp(pattern) || ::stat(pattern, &there) != 0 || ::stat(AppPaths::home().c_str(), &here) != 0 ||
      here.st_dev == there.st_dev)
    GTEST_SKIP() << "no second file system for the drag folder";
  const QByteArray caches = qgetenv("XDG_CACHE_HOME");
  const auto restore = qScopeGuard([&] {
    qputenv("XDG_CACHE_HOME", caches);
    fs::remove_all(pattern);
  });
  ASSERT_EQ(::setenv("XDG_CACHE_HOME", pattern, 1), 0);
  const fs::path movie = AppPaths::home() / "far.mp4";
  ASSERT_TRUE(FileOps::writeAtomically(movie, std::string_view("recorded movie")));
  const auto entry = store.addRecording({.fileURL = movie, .duration = 3}, QStringLiteral("Far"), std::nullopt);
  ASSERT_TRUE(entry);

  auto data = QuickDrag::pasteboardWriter(entry->id, store, settings);
  auto* promise = dynamic_cast<RecordingFilePromise*>(data.get());
  ASSERT_TRUE(promise) << "copied at drag start";
  EXPECT_TRUE(promise->promisedNames().value(0).endsWith(QStringLiteral(".mp4")));
  const QList<QUrl> urls = droppedURLs(*data);
  ASSERT_EQ(urls.size(), 1);
  const fs::path dropped = urls[0].toLocalFile().toStdString();
  EXPECT_TRUE(dropped.string().starts_with(pattern)) << dropped;
  EXPECT_EQ(*FileOps::readFile(dropped), "recorded movie");
}

void backdate(const fs::path& path, double seconds) {
  const auto when = QDateTime::currentDateTimeUtc().addMSecs(-qint64(seconds * 1000)).toSecsSinceEpoch();
  const timeval times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::lutimes(path.c_str(), times), 0) << path;
}

// A rendering handed out is copied into a drag folder of its own off the interface thread and then removed; the
// recording itself is copied and kept.
TEST_F(Drag, AHandedOutRenderingIsCopiedOffTheInterfaceThreadAndThenRemoved) {
  for (const bool temporary : {true, false}) {
    const fs::path made = AppPaths::home() / (temporary ? "rendering.mp4" : "recording.mp4");
    ASSERT_TRUE(FileOps::writeAtomically(made, std::string_view("rendered movie")));
    std::optional<std::expected<fs::path, PlatformError>> copied;
    bool onInterfaceThread = true;
    std::mutex answered;
    QuickDrag::copyDelivered(made, temporary, document.id, QStringLiteral("Take"), QStringLiteral("mp4"),
                             [&](std::expected<fs::path, PlatformError> result) {
                               std::scoped_lock guard(answered);
                               onInterfaceThread = MainQueue::isMainThread();
                               copied = std::move(result);
                             });
    ASSERT_TRUE(processEventsUntil([&] {
      std::scoped_lock guard(answered);
      return copied.has_value();
    }));
    ASSERT_TRUE(*copied) << temporary;
    EXPECT_FALSE(onInterfaceThread);
    EXPECT_EQ((*copied)->filename(), "Take.mp4");
    EXPECT_EQ((*copied)->parent_path().parent_path(), captureFolder());
    EXPECT_EQ(*FileOps::readFile(**copied), "rendered movie");
    EXPECT_EQ(fs::exists(made), !temporary);
  }
}

TEST_F(Drag, TheSweepRemovesDayOldDragsAndEmptyCapturesAndNeverFollowsLinks) {
  const fs::path fresh = QuickDrag::writeFile(document.id, store, settings);
  const fs::path old = QuickDrag::writeFile(document.id, store, settings);
  const QUuid otherCapture = QUuid::createUuid();
  const fs::path lonely = *QuickDrag::copyFile(store.imageURL(document.id), otherCapture, "Lonely", "png");
  // Something outside the drag folder that a planted link points at.
  const fs::path kept = AppPaths::home() / "keep";
  fs::create_directories(kept);
  FileOps::writeAtomically(kept / "precious.txt", std::string_view("mine"));
  fs::create_directory_symlink(kept, captureFolder() / "planted");
  fs::create_directory_symlink(kept, QuickDrag::directory() / "linked-capture");
  const fs::path loose = QuickDrag::directory() / "loose.txt";
  FileOps::writeAtomically(loose, std::string_view("loose"));
  const fs::path plain = captureFolder() / "plain.txt";
  FileOps::writeAtomically(plain, std::string_view("judged by its capture folder"));

  backdate(old.parent_path(), 86'401);
  backdate(lonely.parent_path(), 90'000);
  backdate(captureFolder() / "planted", 90'000);
  backdate(loose, 90'000);

  QuickDrag::sweep(QDateTime::currentDateTimeUtc());
  EXPECT_TRUE(fs::exists(fresh));
  EXPECT_FALSE(fs::exists(old.parent_path()));
  EXPECT_FALSE(fs::exists(lonely.parent_path().parent_path())) << "a capture folder left empty goes";
  EXPECT_TRUE(fs::is_symlink(captureFolder() / "planted")) << "a link is no folder: judged by its capture folder";
  EXPECT_TRUE(fs::is_symlink(QuickDrag::directory() / "linked-capture")) << "a linked capture folder is not entered";
  EXPECT_TRUE(fs::exists(plain)) << "the capture folder itself is younger than a day";
  EXPECT_TRUE(fs::exists(loose)) << "files right in the drag folder stay";

  // A day later everything under the capture goes, its folder with it.
  QuickDrag::sweep(QDateTime::currentDateTimeUtc().addSecs(2 * 86'400));
  EXPECT_FALSE(fs::exists(captureFolder()));
  EXPECT_TRUE(fs::exists(loose));
  EXPECT_EQ(*FileOps::readFile(kept / "precious.txt"), "mine") << "no link was followed";
}

// Edited movies, each a render its renderer answers late: the drag starts at once with one promise for both,
// which counts as media work until the last copy into the drag folder has ended.
struct Promises : Drag {
  std::vector<RecordingHooks::Rendered> renders;
  std::vector<RecordingHooks::Rendered> earlyAnswers;  // as a render's own thread gives them
  int withdrawn = 0;
  Promises() {
    RecordingHooks::renderShareable() = [this](const fs::path&, const nlohmann::json&, RecordingHooks::Rendered done,
                                               RecordingHooks::Rendered made) -> RecordingHooks::Withdrawal {
      renders.push_back(std::move(done));
      earlyAnswers.push_back(std::move(made));
      return [this] { ++withdrawn; };
    };
  }
  ~Promises() override { RecordingHooks::renderShareable() = nullptr; }
  QUuid editedMovie(const QString& title) {
    const fs::path movie = AppPaths::home() / (title.toStdString() + ".mp4");
    FileOps::writeAtomically(movie, std::string_view("raw movie"));
    auto entry = store.addRecording({.fileURL = movie, .duration = 2, .edit = nlohmann::json{{"trimStart", 1}}},
                                     title, std::nullopt);
    EXPECT_TRUE(entry);
    return entry ? entry->id : QUuid();
  }
  void finishRender(std::size_t index, const std::string& bytes) {
    const fs::path rendered = AppPaths::home() / ("rendered-" + std::to_string(index) + ".mp4");
    FileOps::writeAtomically(rendered, std::string_view(bytes));
    renders.at(index)(rendered);
  }
};

TEST_F(Promises, SeveralEditedMoviesStartAtOnceAsOnePromiseOfMediaWork) {
  const std::vector<QUuid> ids = {editedMovie(QStringLiteral("One")), editedMovie(QStringLiteral("Two")), document.id};
  const std::int64_t work = MediaWork::count();
  auto data = QuickDrag::pasteboardWriter(ids, store, settings);
  auto* promise = dynamic_cast<RecordingFilePromise*>(data.get());
  ASSERT_TRUE(promise) << "made at drag start, rendered on the interface thread";
  EXPECT_EQ(promise->promisedNames().size(), 2);
  EXPECT_EQ(renders.size(), 2u) << "both renders started with the drag";
  EXPECT_FALSE(promise->isDone());
  EXPECT_EQ(MediaWork::count(), work + 1);

  finishRender(0, "first");
  EXPECT_EQ(MediaWork::count(), work + 1) << "a quit waits for the other render";
  finishRender(1, "second");
  // The copies run off the interface thread.
  ASSERT_TRUE(processEventsUntil([&] { return promise->isDone(); }));
  const QList<QUrl> urls = data->urls();
  ASSERT_EQ(urls.size(), 3);
  EXPECT_EQ(*FileOps::readFile(urls[0].toLocalFile().toStdString()), "first");
  EXPECT_EQ(*FileOps::readFile(urls[1].toLocalFile().toStdString()), "second");
  EXPECT_EQ(urls[0].fileName(), promise->promisedNames()[0]);
  EXPECT_EQ(*FileOps::readFile(urls[2].toLocalFile().toStdString()), *FileOps::readFile(store.imageURL(document.id)));
  EXPECT_EQ(MediaWork::count(), work);
  EXPECT_TRUE(data->data(QStringLiteral("x-special/gnome-copied-files")).startsWith("copy\n"));
}

// A drag given up before any drop takes its renders back: nothing renders on and a quit waits for nothing.
TEST_F(Promises, APromiseGoneBeforeARequestTakesItsRendersBack) {
  const std::vector<QUuid> ids = {editedMovie(QStringLiteral("One")), editedMovie(QStringLiteral("Two"))};
  const std::int64_t work = MediaWork::count();
  auto data = QuickDrag::pasteboardWriter(ids, store, settings);
  ASSERT_EQ(renders.size(), 2u);
  EXPECT_EQ(MediaWork::count(), work + 1);
  data.reset();
  EXPECT_EQ(withdrawn, 2) << "both renders taken back";
  EXPECT_EQ(MediaWork::count(), work);
  finishRender(0, "late");
  EXPECT_EQ(MediaWork::count(), work) << "a late answer ends nothing twice";
  QThreadPool::globalInstance()->waitForDone();
  EXPECT_FALSE(fs::exists(QuickDrag::directory() / ids[0].toString(QUuid::WithoutBraces).toUpper().toStdString()))
      << "nothing copied for a drag nobody dropped";
}

// A request never waits: before the copy into the drag folder is made it answers with nothing, running no events
// meanwhile, and once the copy is made with it.
TEST_F(Promises, ARequestBeforeTheCopyAnswersAtOnceWithoutRunningEvents) {
  const QUuid id = editedMovie(QStringLiteral("Held"));
  auto data = QuickDrag::pasteboardWriter(id, store, settings);
  auto* promise = dynamic_cast<RecordingFilePromise*>(data.get());
  ASSERT_TRUE(promise);
  // The copy cannot make its folder while another thread holds the drag lock.
  std::latch holding(1), asked(1);
  std::thread holder([&] {
    std::scoped_lock hold(QuickDrag::lock());
    holding.count_down();
    asked.wait();
  });
  holding.wait();
  finishRender(0, "held copy");
  bool timerRan = false;
  QObject context;
  QTimer::singleShot(0, &context, [&] { timerRan = true; });
  EXPECT_TRUE(data->urls().isEmpty());
  EXPECT_TRUE(data->data(QStringLiteral("text/uri-list")).isEmpty());
  EXPECT_FALSE(promise->isDone()) << "the copy still waits for the lock";
  asked.count_down();
  holder.join();
  EXPECT_FALSE(timerRan) << "no event ran inside the request";
  ASSERT_TRUE(processEventsUntil([&] { return promise->isDone(); }));
  const QList<QUrl> urls = data->urls();
  ASSERT_EQ(urls.size(), 1);
  EXPECT_EQ(*FileOps::readFile(urls[0].toLocalFile().toStdString()), "held copy");
}

// A render that ends after a drop asked: its thread hands the promise the movie (or the recording as captured, when
// only drawn overlays were lost), copied once; a failure is told to the user, since no drop target here hears it.
TEST_F(Promises, ARenderEndingAfterTheDropAskedIsCopiedOnceOrToldAsFailed) {
  struct Case {
    const char* name;
    bool fails;
    bool overlaysOnly;
    std::optional<std::string> dropped;
  };
  const Case cases[] = {
      {"rendered late", false, false, "rendered late"},
      {"failed late", true, false, std::nullopt},
      {"failed, only overlays lost", true, true, "raw movie"},
  };
  auto& presenter = RecordingPresenter::shared();
  std::vector<QString> notices;
  CaptureUI::Presenter shown;
  shown.showNotice = [&](const CaptureNotice& notice) { notices.push_back(notice.message); };
  CaptureUI::setPresenter(shown);
  const auto restore = qScopeGuard([&, was = presenter.showWarning] {
    presenter.showWarning = was;
    RecordingHooks::drawsOverlaysOnly() = nullptr;
    CaptureUI::setPresenter({});
  });
  int warnings = 0;
  presenter.showWarning = [&](const QString&, const QString&, const QString&, double) { ++warnings; };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    warnings = 0;
    notices.clear();
    RecordingHooks::drawsOverlaysOnly() = [overlays = c.overlaysOnly](const nlohmann::json&) { return overlays; };
    const QUuid id = editedMovie(QStringLiteral("Late %1").arg(i));
    auto data = QuickDrag::pasteboardWriter(id, store, settings);
    auto& promise = dynamic_cast<RecordingFilePromise&>(*data);
    ASSERT_EQ(renders.size(), i + 1);
    EXPECT_TRUE(data->urls().isEmpty()) << "asked before the render is ready";
    std::atomic<bool> answered = false;
    std::thread renderer([&] {
      RecordingHooks::Rendered done = std::move(renders[i]);
      std::expected<fs::path, PlatformError> result =
          std::unexpected(PlatformError::other(QStringLiteral("Orbeni.RecordingError"), 1, QStringLiteral("No.")));
      if (!c.fails) {
        result = AppPaths::home() / "rendered-late.mp4";
        FileOps::writeAtomically(*result, std::string_view(c.name));
      }
      earlyAnswers[i](result);
      MainQueue::async([&answered, done = std::move(done), result] {
        done(result);
        answered = true;
      });
    });
    renderer.join();
    ASSERT_TRUE(processEventsUntil([&] { return answered && promise.isDone(); }));
    QThreadPool::globalInstance()->waitForDone();
    const QList<QUrl> urls = data->urls();
    if (c.dropped) {
      ASSERT_EQ(urls.size(), 1) << "the data holds the movie it promised";
      EXPECT_EQ(*FileOps::readFile(urls[0].toLocalFile().toStdString()), *c.dropped);
      EXPECT_EQ(urls[0].fileName(), promise.promisedNames()[0]);
      processEventsUntil([] { return false; }, std::chrono::milliseconds(100));
      EXPECT_TRUE(notices.empty());
    } else {
      EXPECT_TRUE(urls.isEmpty());
      ASSERT_TRUE(processEventsUntil([&] { return !notices.empty(); })) << "a failed render says so";
      EXPECT_TRUE(notices.front().contains(QStringLiteral("No."))) << notices.front().toStdString();
    }
    std::error_code none;
    const fs::path folder = QuickDrag::directory() / id.toString(QUuid::WithoutBraces).toUpper().toStdString();
    const auto copies =
        std::distance(fs::recursive_directory_iterator(folder, none), fs::recursive_directory_iterator());
    EXPECT_EQ(copies, c.dropped ? 2 : 0) << "one folder with one copy: the later answer copies nothing again";
    EXPECT_EQ(warnings, c.overlaysOnly ? 1 : 0) << "the fallback's warning comes once, from the main queue";
    EXPECT_LE(notices.size(), 1u) << "told once";
  }
}

// A render that fails is told once a drop asks for it, once however often it asks; a failure in a drag nobody
// dropped, or a recording deleted meanwhile, shows nothing.
TEST_F(Promises, AFailureIsToldOnceWhenADropAsksAndNeverOtherwise) {
  std::vector<QString> notices;
  CaptureUI::Presenter presenter;
  presenter.showNotice = [&](const CaptureNotice& notice) { notices.push_back(notice.message); };
  CaptureUI::setPresenter(presenter);
  const auto restore = qScopeGuard([] { CaptureUI::setPresenter({}); });
  const auto failure = PlatformError::other(QStringLiteral("Orbeni.RecordingError"), 1, QStringLiteral("No room."));
  for (const bool dropped : {false, true}) {
    SCOPED_TRACE(dropped ? "dropped" : "given up");
    notices.clear();
    auto data = QuickDrag::pasteboardWriter(editedMovie(QStringLiteral("Broken")), store, settings);
    renders.back()(std::unexpected(failure));
    ASSERT_TRUE(processEventsUntil([&] { return dynamic_cast<RecordingFilePromise&>(*data).isDone(); }));
    if (dropped) {
      EXPECT_TRUE(data->urls().isEmpty());
      EXPECT_TRUE(data->data(QStringLiteral("text/uri-list")).isEmpty());
    }
    data.reset();
    processEventsUntil([] { return false; }, std::chrono::milliseconds(100));
    if (dropped) {
      ASSERT_EQ(notices.size(), 1u);
      EXPECT_TRUE(notices[0].contains(QStringLiteral("No room."))) << notices[0].toStdString();
    } else {
      EXPECT_TRUE(notices.empty());
    }
  }
}

}  // namespace
}  // namespace pictavo
