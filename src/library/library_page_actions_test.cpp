#include "library/library_page_actions.h"

#include "capture/store/recording_actions.h"
#include "capture/store/store_test_support.h"
#include "imagelib/bridge/compressor_services.h"
#include "imagelib/bridge/image_compression.h"
#include "imagelib/bridge/image_compressor.h"
#include "platform/files/file_ops.h"
#include "platform/testing/event_loop.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

namespace pictavo {
namespace {

using Command = LibraryMenuItem::Command;
using LVC = LibraryViewController;

struct RecordedToasts final : CopiedToastPresenter {
  QStringList shown;
  int show(const QString& title, const std::optional<QString>& detail, const QString&, double) override {
    shown << title + u'|' + detail.value_or(QString());
    return shown.size();
  }
  bool update(int, const std::optional<QString>&, double) override { return false; }
};

QStringList titles(const std::vector<LibraryMenuItem>& menu) {
  QStringList out;
  for (const auto& item : menu) out << (item.command == Command::separator ? QStringLiteral("-") : item.title);
  return out;
}

const LibraryMenuItem* item(const std::vector<LibraryMenuItem>& menu, Command command) {
  for (const auto& i : menu)
    if (i.command == command) return &i;
  return nullptr;
}

class LibraryPageActionsTest : public ::testing::Test {
 protected:
  LibraryPageActionsTest() {
    CompressionSettings::setCompressImages(settings, false);
    index = CaptureIndex::create(store, [this]() -> CaptureIndex::LoadResult { return history; });
    model = std::make_unique<LibraryModel>(index, settings, [this] { return pins; });
    page = LibraryPageActions::create(store, settings, *model);
    page->hooks.present = [this](const PlatformError& e) { errors.push_back(e); };
    page->hooks.toast = [this](const QString& title, const std::optional<QString>& detail, const QString&) {
      toasts << title + u'|' + detail.value_or(QString());
    };
  }
  ~LibraryPageActionsTest() override {
    RecordingHooks::makeGIF() = {};
    RecordingPresenter::shared().showToast = {};
    LibraryPageActions::printer() = savedPrinter;
  }

  QUuid image(int width, const QString& title = QStringLiteral("Shot")) {
    auto saved = testsupport::writeNow(store, testsupport::documentWith(QSize(width, 8), QSizeF(width, 8)));
    EXPECT_TRUE(saved);
    CaptureEntry e = store.entry(saved->id).value();
    e.title = title;
    history.push_back(e);
    return e.id;
  }

  QUuid recording(const char* file) {
    const auto source = std::filesystem::path(folder.filePath(QStringLiteral("in")).toStdString()) / file;
    std::filesystem::create_directories(source.parent_path());
    EXPECT_TRUE(FileOps::writeAtomically(source, "recorded"));
    auto filed = store.addRecording({.fileURL = source, .duration = 2}, QStringLiteral("Take"), std::nullopt);
    EXPECT_TRUE(filed);
    return filed->id;
  }

  void showHistory() {
    index->reload();
    index->entries();
    ASSERT_TRUE(processEventsUntil([&] { return index->isLoaded(); }));
    model->restartReload();
  }

  LibraryPageActions::Printer savedPrinter = LibraryPageActions::printer();
  QTemporaryDir folder;
  CaptureStore store{std::filesystem::path(folder.filePath(QStringLiteral("Captures")).toStdString())};
  UserDefaults defaults{folder.filePath(QStringLiteral("settings.json")).toStdString()};
  AppSettings settings{defaults};
  CaptureIndex::Entries history;
  std::set<QUuid> pins;
  std::shared_ptr<CaptureIndex> index;
  std::unique_ptr<LibraryModel> model;
  std::shared_ptr<LibraryPageActions> page;
  std::vector<PlatformError> errors;
  QStringList toasts;
};

TEST_F(LibraryPageActionsTest, TheMenuHasOneShapeForSeveralOneForARecordingAndOneForAnImage) {
  const QUuid shot = image(10);
  const QUuid movie = recording("take.mp4");
  const QUuid gif = recording("take.gif");
  const QStringList several{"Copy as Files", "Export…", "-", "Delete 2 Captures…"};
  const QStringList video{"Edit & Export…", "Copy Video", "Copy as GIF", "Save…", "Show in Folder",
                          "-", "Delete…"};
  QStringList videoWithoutGIF = video;
  videoWithoutGIF.removeAll(QStringLiteral("Copy as GIF"));
  const QStringList picture{"Open in Editor", "Copy",    "Copy as File",      "Pin to Screen", "Show in Folder",
                            "Export Image…",  "Export Project…", "Print…", "-", "Delete…"};
  struct Case {
    const char* name;
    std::vector<QUuid> ids;
    bool gifHook;
    QStringList titles;
  };
  const std::vector<Case> cases{
      {"two captures", {shot, movie}, true, several},
      {"a movie", {movie}, true, video},
      {"a GIF recording", {gif}, true, video},
      {"a movie without GIF making", {movie}, false, videoWithoutGIF},
      {"an image", {shot}, true, picture},
      {"a capture deleted from disk", {QUuid::createUuid()}, true, picture},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHooks::makeGIF() = {};
    if (c.gifHook) RecordingHooks::makeGIF() = [](auto&&...) {};
    const auto menu = page->contextMenu(c.ids);
    EXPECT_EQ(titles(menu), c.titles);
    EXPECT_FALSE(item(menu, Command::share));
  }

  // Installed sharing entries come before the separator, in their order.
  page->hooks.shareMenuItems = [](const std::vector<QUuid>& ids) {
    return std::vector<LibraryMenuItem>{{QStringLiteral("Copy Link %1").arg(ids.size()), {}, Command::share, true, {}},
                                        {QStringLiteral("Share…"), {}, Command::share, true, {}}};
  };
  EXPECT_EQ(titles(page->contextMenu({shot, movie, gif})),
            (QStringList{"Copy as Files", "Export…", "Copy Link 3", "Share…", "-", "Delete 3 Captures…"}));
}

TEST_F(LibraryPageActionsTest, ItemsDoNothingOnceThePageIsGoneButPrintStillPrints) {
  const QUuid shot = image(10);
  QStringList asked;
  page->hooks.confirmDeletion = [&](const QString& title, const QString&) {
    asked << title;
    return true;
  };
  std::vector<std::pair<CaptureStore*, QWidget*>> printed;
  LibraryPageActions::printer() = [&](const CaptureEntry& entry, CaptureStore& s, QWidget* window) {
    EXPECT_EQ(entry.id, shot);
    printed.emplace_back(&s, window);
  };
  QWidget* const window = reinterpret_cast<QWidget*>(0x10);
  page->hooks.window = [window] { return window; };

  const auto kept = page->contextMenu({shot});
  const auto orphaned = page->contextMenu({shot});
  item(kept, Command::print)->action();
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0], std::make_pair(&store, window));

  page.reset();
  QGuiApplication::clipboard()->setText(QStringLiteral("mine"));
  for (const auto& i : orphaned)
    if (i.action && i.command != Command::print) i.action();
  QCoreApplication::processEvents();
  EXPECT_TRUE(asked.isEmpty());
  EXPECT_TRUE(store.entry(shot));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("mine"));

  item(orphaned, Command::print)->action();
  ASSERT_EQ(printed.size(), 2u);
  EXPECT_EQ(printed[1], std::make_pair(&CaptureStore::shared(), static_cast<QWidget*>(nullptr)));
}

TEST_F(LibraryPageActionsTest, DeleteAsksWithTheCountAndDeletesOnlyWhenConfirmed) {
  const std::vector<QUuid> ids{image(10), image(11)};
  bool answer = false;
  QStringList asked;
  page->hooks.confirmDeletion = [&](const QString& title, const QString&) {
    asked << title;
    return answer;
  };
  const auto menu = page->contextMenu(ids);
  item(menu, Command::confirmDelete)->action();
  EXPECT_TRUE(store.entry(ids[0]));
  answer = true;
  item(menu, Command::confirmDelete)->action();
  EXPECT_EQ(asked, (QStringList{"Delete 2 screenshots?", "Delete 2 screenshots?"}));
  EXPECT_FALSE(store.entry(ids[0]));
  EXPECT_FALSE(store.entry(ids[1]));
}

TEST_F(LibraryPageActionsTest, ExportTakesTheShownCapturesInDisplayOrder) {
  const QUuid ten = image(10, QStringLiteral("Shot 10"));
  const QUuid hidden = image(11, QStringLiteral("Shot 3"));
  const QUuid two = image(12, QStringLiteral("Shot 2"));
  pins = {ten, two};
  model->setSort(LVC::Sort::name);
  model->setFilter(LVC::Filter::pinned);
  showHistory();
  settings.setFilenameTemplate(QStringLiteral("{counter}"));
  const auto saveFolder = std::filesystem::path(folder.filePath(QStringLiteral("Saved")).toStdString());
  std::filesystem::create_directories(saveFolder);
  settings.setSaveFolder(saveFolder);

  std::vector<LibraryPageActions::FolderPanel> panels;
  std::optional<std::filesystem::path> choice;
  page->hooks.chooseFolder = [&](const LibraryPageActions::FolderPanel& panel) {
    panels.push_back(panel);
    return choice;
  };
  const auto menu = page->contextMenu({ten, hidden, two});
  item(menu, Command::exportCaptures)->action();  // cancelled
  ASSERT_EQ(panels.size(), 1u);
  EXPECT_EQ(panels[0].prompt, QStringLiteral("Export"));
  EXPECT_EQ(panels[0].message, QStringLiteral("Choose a folder for the exported images."));
  EXPECT_EQ(panels[0].startFolder, saveFolder);

  const auto to = std::filesystem::path(folder.filePath(QStringLiteral("Out")).toStdString());
  choice = to;
  item(menu, Command::exportCaptures)->action();
  ASSERT_TRUE(processEventsUntil([&] { return !toasts.isEmpty(); }));
  EXPECT_EQ(toasts, QStringList{QStringLiteral("Exported 2 images|Out")});
  EXPECT_EQ(FileOps::readFile(to / "1.png").value(), FileOps::readFile(store.imageURL(two)).value());
  EXPECT_EQ(FileOps::readFile(to / "2.png").value(), FileOps::readFile(store.imageURL(ten)).value());
  EXPECT_FALSE(std::filesystem::exists(to / "3.png"));

  // Nothing shown among the ids: no panel at all.
  page->contextMenu({hidden, QUuid::createUuid()}).at(1).action();
  EXPECT_EQ(panels.size(), 2u);
}

TEST_F(LibraryPageActionsTest, CopyPutsTheImageOrTheVideoOnTheClipboardAndSaysSo) {
  RecordedToasts copied;
  ImageCompressor::setToastPresenter(&copied);
  QStringList videoToasts;
  RecordingPresenter::shared().showToast = [&](const QString& title, const std::optional<QString>&, const QString&) {
    videoToasts << title;
  };
  const QUuid shot = image(14);
  item(page->contextMenu({shot}), Command::copyCapture)->action();
  ASSERT_TRUE(processEventsUntil([&] { return !copied.shown.isEmpty(); }));
  EXPECT_EQ(copied.shown, QStringList{QStringLiteral("Copied|14 × 8")});
  EXPECT_EQ(QImage::fromData(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("image/png"))).size(),
            QSize(14, 8));

  const QUuid movie = recording("clip.mp4");
  item(page->contextMenu({movie}), Command::copyCapture)->action();
  ASSERT_TRUE(processEventsUntil([&] { return !videoToasts.isEmpty(); }));
  EXPECT_EQ(videoToasts, QStringList{QStringLiteral("Video Copied")});
  const QList<QUrl> urls = QGuiApplication::clipboard()->mimeData()->urls();
  ASSERT_EQ(urls.size(), 1);
  EXPECT_EQ(urls[0].toLocalFile().toStdString(), store.fileURL(movie).string());

  // A capture gone from disk reports its error and copies nothing.
  item(page->contextMenu({QUuid::createUuid()}), Command::copyCapture)->action();
  ASSERT_TRUE(processEventsUntil([&] { return !errors.empty(); }));
  EXPECT_EQ(copied.shown.size(), 1);
  ImageCompressor::setToastPresenter(nullptr);
}

}  // namespace
}  // namespace pictavo

namespace pictavo {
namespace {

TEST_F(LibraryPageActionsTest, CopyFollowsTheSelection) {
  RecordedToasts copied;
  ImageCompressor::setToastPresenter(&copied);
  QStringList videoToasts;
  RecordingPresenter::shared().showToast = [&](const QString& title, const std::optional<QString>&, const QString&) {
    videoToasts << title;
  };
  int beeps = 0;
  page->hooks.beep = [&] { ++beeps; };
  const QUuid first = image(10);
  const QUuid second = image(12);
  const QUuid movie = recording("clip.mp4");
  history.push_back(store.entry(movie).value());
  showHistory();

  model->select({});
  EXPECT_FALSE(page->canCopy());
  page->copySelection();
  page->copy();
  QCoreApplication::processEvents();
  EXPECT_EQ(beeps, 1);
  EXPECT_TRUE(toasts.isEmpty());
  EXPECT_TRUE(copied.shown.isEmpty());

  struct Case {
    std::set<QUuid> selected;
    QStringList* feedback;
    QString expected;
  };
  const std::vector<Case> cases{
      {{first}, &copied.shown, QStringLiteral("Copied|10 × 8")},
      {{movie}, &videoToasts, QStringLiteral("Video Copied")},
      {{first, second}, &toasts, QStringLiteral("Copied 2 files|")},
      {{first, movie}, &toasts, QStringLiteral("Copied 2 files|")},
  };
  for (const bool batchBar : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.expected.toStdString());
      c.feedback->clear();
      model->select(c.selected);
      EXPECT_TRUE(page->canCopy());
      batchBar ? page->copySelection() : page->copy();
      ASSERT_TRUE(processEventsUntil([&] { return !c.feedback->isEmpty(); }));
      EXPECT_EQ(*c.feedback, QStringList{c.expected});
    }
  }
  EXPECT_EQ(beeps, 1);
  EXPECT_TRUE(errors.empty());
  ImageCompressor::setToastPresenter(nullptr);
}

}  // namespace
}  // namespace pictavo

namespace pictavo {
namespace {

TEST_F(LibraryPageActionsTest, ProjectActionsOnAnUnreadableCaptureReportTheirError) {
  const QUuid gone = QUuid::createUuid();
  const auto menu = page->contextMenu({gone});
  for (const Command command : {Command::pin, Command::exportImage, Command::exportProject}) {
    SCOPED_TRACE(static_cast<int>(command));
    errors.clear();
    item(menu, command)->action();
    ASSERT_TRUE(processEventsUntil([&] { return !errors.empty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(errors.size(), 1u);
  }
}

// The page acts on the entries its listing holds: a capture's metadata, megabytes with a long text, is not read
// again on the interface thread, and a capture whose metadata no longer reads is still printed as listed.
TEST_F(LibraryPageActionsTest, ActionsOnListedCapturesUseTheListingsEntries) {
  const QUuid first = image(10, QStringLiteral("First listed"));
  const QUuid second = image(12, QStringLiteral("Second listed"));
  showHistory();
  ASSERT_TRUE(std::filesystem::remove(store.folderURL(second) / CaptureFiles::metadata));
  const auto listed = page->listedEntries({second, QUuid::createUuid(), first});
  ASSERT_EQ(listed.size(), 2u) << "only what the listing shows, in the order asked";
  EXPECT_EQ(listed[0].title, QStringLiteral("Second listed"));
  EXPECT_EQ(listed[1].title, QStringLiteral("First listed"));
  QStringList printed;
  LibraryPageActions::printer() = [&](const CaptureEntry& entry, CaptureStore&, QWidget*) { printed << entry.title; };
  const auto menu = page->contextMenu({second});
  ASSERT_TRUE(item(menu, Command::print));
  item(menu, Command::print)->action();
  EXPECT_EQ(printed, QStringList{QStringLiteral("Second listed")});
}

}  // namespace
}  // namespace pictavo
