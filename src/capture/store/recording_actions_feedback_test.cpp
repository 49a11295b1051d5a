#include "capture/store/recording_actions.h"

#include "capture/store/store_test_support.h"
#include "foundation/clipboard/clipboard_request.h"
#include "foundation/format/format.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/settings/app_settings.h"
#include "platform/files/file_ops.h"
#include "platform/testing/event_loop.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QScopeGuard>
#include <QUrl>

namespace pictavo {
namespace {

using namespace testsupport;

std::filesystem::path feedbackFolder() { return std::filesystem::path(QDir::tempPath().toStdString()) / "feedback"; }

std::filesystem::path writeFeedbackFile(const std::filesystem::path& file, std::string_view text) {
  std::filesystem::create_directories(file.parent_path());
  EXPECT_TRUE(FileOps::writeAtomically(file, text));
  return file;
}

QList<QUrl> clipboardURLs() {
  const auto* data = QGuiApplication::clipboard()->mimeData();
  return data ? data->urls() : QList<QUrl>{};
}

QUrl urlOf(const std::filesystem::path& file) { return QUrl::fromLocalFile(QString::fromStdString(file.string())); }

struct Toast {
  QString title;
  std::optional<QString> detail;
  QString symbol;
};

struct Warning {
  QString title;
  QString message;
  QString key;
};

class RecordingFeedbackTest : public ::testing::Test {
 protected:
  CaptureStore store{historyFolder(), true};
  UserDefaults defaults{feedbackFolder() / "settings.json"};
  NotificationCenter center;
  AppSettings settings{defaults, center};
  std::vector<Toast> toasts;
  std::vector<Warning> warnings;
  std::vector<PlatformError> presented;

  void SetUp() override {
    RecordingPresenter::shared().showToast = [this](const QString& title, const std::optional<QString>& detail,
                                                    const QString& symbol) { toasts.push_back({title, detail, symbol}); };
    RecordingPresenter::shared().showWarning = [this](const QString& title, const QString& message,
                                                      const QString& key, double) {
      warnings.push_back({title, message, key});
    };
    CaptureUI::Presenter ui;
    ui.report = [this](const PlatformError& error) { presented.push_back(error); };
    CaptureUI::setPresenter(std::move(ui));
    QGuiApplication::clipboard()->clear();
  }
  void TearDown() override {
    RecordingPresenter::shared() = {};
    RecordingHooks::renderShareable() = {};
    RecordingHooks::makeGIF() = {};
    RecordingHooks::openEditor() = {};
    RecordingHooks::drawsOverlaysOnly() = {};
    CaptureUI::setPresenter({});
    QCoreApplication::processEvents();
  }
  QUuid file(const std::string& name, std::optional<nlohmann::json> edit = std::nullopt,
             std::string_view contents = "recorded") {
    auto filed = store.addRecording(
        {.fileURL = writeFeedbackFile(feedbackFolder() / "in" / name, contents), .edit = edit}, "Take", std::nullopt);
    EXPECT_TRUE(filed);
    return filed->id;
  }
};

TEST_F(RecordingFeedbackTest, CopyPutsTheFileOnTheClipboardAndAnnouncesIt) {
  const QUuid id = file("copied.gif", std::nullopt, "GIF89a-bytes");
  bool thenRan = false;
  RecordingActions::copyAndAnnounce(id, store, settings, [&] { thenRan = true; });
  const auto recording = store.mediaURL(id).value();
  EXPECT_EQ(clipboardURLs(), QList<QUrl>{urlOf(recording)});
  // The file's own type travels with the URL, so paste targets that take pictures get the bytes; they are read
  // when a target asks, not when the copy is made.
  EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("image/gif")));
  writeFeedbackFile(recording, "GIF89a-asked");
  EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("image/gif")), QByteArray("GIF89a-asked"));
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0].title, QStringLiteral("Video Copied"));
  EXPECT_EQ(toasts[0].detail, Format::bytes(12));
  EXPECT_EQ(toasts[0].symbol, QStringLiteral("doc.on.doc"));
  EXPECT_TRUE(thenRan);
  EXPECT_TRUE(presented.empty());
}

// A drag-folder copy that fails (a full disk) is said so: the history's own file on the clipboard would paste
// nothing once the item is deleted.
TEST_F(RecordingFeedbackTest, AFailedDragFolderCopyIsAnErrorNotTheHistorysOwnFile) {
  const QUuid id = file("copied.mp4");
  RecordingHooks::copyToDragFolder() = [](const std::filesystem::path&, const QUuid&, const QString&,
                                          const QString&) -> std::expected<std::filesystem::path, PlatformError> {
    return std::unexpected(PlatformError::posix(ENOSPC));
  };
  const auto unhook = qScopeGuard([] { RecordingHooks::copyToDragFolder() = nullptr; });
  bool thenRan = false;
  RecordingActions::copyAndAnnounce(id, store, settings, [&] { thenRan = true; });
  ASSERT_TRUE(processEventsUntil([&] { return !presented.empty(); }));
  EXPECT_EQ(presented.front().code, ENOSPC);
  EXPECT_FALSE(thenRan);
  EXPECT_TRUE(toasts.empty()) << "no \"Video Copied\"";
  EXPECT_TRUE(clipboardURLs().isEmpty());
}

TEST_F(RecordingFeedbackTest, MissingFileIsAnErrorNeverACopiedToast) {
  const QUuid id = file("gone.mp4");
  std::filesystem::remove(store.mediaURL(id).value());
  const QUuid rendered = file("rendered-gone.mp4", nlohmann::json{{"trimStart", 1}});
  RecordingHooks::renderShareable() = [](const std::filesystem::path&, const nlohmann::json&,
                                         RecordingHooks::Rendered done,
                                         RecordingHooks::Rendered) -> RecordingHooks::Withdrawal {
    done(feedbackFolder() / "never-written.mp4");
    return {};
  };
  for (const QUuid& target : {id, rendered, QUuid::createUuid()}) {
    bool thenRan = false;
    RecordingActions::copyAndAnnounce(target, store, settings, [&] { thenRan = true; });
    EXPECT_FALSE(thenRan);
  }
  EXPECT_TRUE(toasts.empty());
  EXPECT_TRUE(clipboardURLs().isEmpty());
  ASSERT_EQ(presented.size(), 3u);
  for (const auto& error : presented) EXPECT_TRUE(error.is(PlatformError::cocoaDomain, 4));

  // Straight to the clipboard: a missing file is refused and the clipboard is left alone.
  EXPECT_FALSE(RecordingActions::copyFileURLToPasteboard(feedbackFolder() / "absent.mp4"));
  EXPECT_TRUE(clipboardURLs().isEmpty());
}

TEST_F(RecordingFeedbackTest, ALateCopyNeverReplacesANewerOne) {
  const QUuid slow = file("slow.mp4", nlohmann::json{{"trimStart", 1}});
  const QUuid fast = file("fast.mp4");
  const auto renderedFile = writeFeedbackFile(feedbackFolder() / "slow-render.mp4", "rendered");
  RecordingHooks::Rendered pending;
  RecordingHooks::renderShareable() = [&](const std::filesystem::path&, const nlohmann::json&,
                                          RecordingHooks::Rendered done,
                                          RecordingHooks::Rendered) -> RecordingHooks::Withdrawal {
    pending = std::move(done);
    return {};
  };
  std::vector<std::optional<PlatformError>> results;
  RecordingActions::copy(slow, store, settings, [&](auto error) { results.push_back(error); });
  RecordingActions::copy(fast, store, settings, [&](auto error) { results.push_back(error); });
  ASSERT_TRUE(pending);
  pending(renderedFile);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_FALSE(results[0]);
  ASSERT_TRUE(results[1]);
  EXPECT_TRUE(results[1]->is(PlatformError::cocoaDomain, PlatformError::userCancelledCode));
  EXPECT_EQ(clipboardURLs(), QList<QUrl>{urlOf(store.mediaURL(fast).value())});
  // The refusal says nothing.
  RecordingActions::announceCopied(results[1], store, slow);
  EXPECT_TRUE(presented.empty());
  EXPECT_TRUE(toasts.empty());
}

TEST_F(RecordingFeedbackTest, FailedShareRenderFallsBackOnlyForOverlayEdits) {
  const nlohmann::json pointerOnly = {{"pointerStyle", "large"}};
  const nlohmann::json trimmed = {{"trimStart", 2}};
  const auto cancelled = PlatformError::other(QString::fromLatin1(CaptureUI::videoExportErrorDomain),
                                              CaptureUI::videoExportCancelledCode, QStringLiteral("Cancelled."));
  const auto failed = PlatformError::posix(EIO);
  struct Case {
    const char* name;
    nlohmann::json edit;
    bool renderer;  // false: no share renderer installed
    PlatformError error;
    bool asRecorded;  // else the error reaches the caller
  };
  const Case cases[] = {
      {"pointer restyle, render failed", pointerOnly, true, failed, true},
      {"pointer restyle, no renderer", pointerOnly, false, failed, true},
      {"pointer restyle, cancelled", pointerOnly, true, cancelled, false},
      {"trim, render failed", trimmed, true, failed, false},
  };
  RecordingHooks::drawsOverlaysOnly() = [](const nlohmann::json& edit) { return edit.contains("pointerStyle"); };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    warnings.clear();
    RecordingHooks::renderShareable() = {};
    if (c.renderer)
      RecordingHooks::renderShareable() = [error = c.error](
                                              const std::filesystem::path&, const nlohmann::json&,
                                              RecordingHooks::Rendered done,
                                              RecordingHooks::Rendered) -> RecordingHooks::Withdrawal {
        done(std::unexpected(error));
        return {};
      };
    const QUuid id = file("share" + std::to_string(++n) + ".mp4", c.edit);
    std::optional<RecordingActions::DeliverableResult> got;
    RecordingActions::deliverableFile(id, store, [&](RecordingActions::DeliverableResult result) { got = result; });
    ASSERT_TRUE(got);
    if (!c.asRecorded) {
      ASSERT_FALSE(*got);
      if (c.renderer) {
        EXPECT_EQ(got->error().domain, c.error.domain);
      }
      EXPECT_TRUE(warnings.empty());
      continue;
    }
    ASSERT_TRUE(*got);
    EXPECT_EQ((*got)->url, store.mediaURL(id).value());
    EXPECT_FALSE((*got)->temporary);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].title, QStringLiteral("The pointer couldn't be drawn in"));
    EXPECT_TRUE(warnings[0].message.startsWith(QStringLiteral("The recording was shared as it was captured")));
    EXPECT_EQ(warnings[0].key, QStringLiteral("recording.share.failed"));
  }
}

TEST_F(RecordingFeedbackTest, GIFActionSavesOrCopiesTheRenderAndCleansUp) {
  const QUuid movie = file("movie.mp4");
  const auto folder = feedbackFolder() / "Recordings";
  std::vector<std::filesystem::path> renders;
  int n = 0;
  RecordingHooks::makeGIF() = [&](const std::filesystem::path&, const nlohmann::json&, RecordingHooks::Rendered done) {
    renders.push_back(writeFeedbackFile(feedbackFolder() / "exports" / (std::to_string(++n) + ".gif"), "GIF89a"));
    done(renders.back());
  };
  ASSERT_TRUE(RecordingActions::canMakeGIF());
  const QString name = RecordingActions::fileName(store.entry(movie).value(), settings);
  settings.setRecordingFolder(folder);

  RecordingActions::makeGIF(movie, true, store, settings);
  ASSERT_TRUE(processEventsUntil([&] { return !toasts.empty(); }));
  const auto saved = folder / (name + ".gif").toStdString();
  EXPECT_EQ(FileOps::readFile(saved).value(), "GIF89a");
  EXPECT_FALSE(std::filesystem::exists(renders[0]));
  EXPECT_EQ(toasts[0].title, QStringLiteral("Saved"));
  EXPECT_EQ(toasts[0].detail, QString::fromStdString(saved.filename().string()));

  RecordingActions::makeGIF(movie, false, store, settings);
  ASSERT_EQ(toasts.size(), 2u);
  EXPECT_EQ(toasts[1].title, QStringLiteral("GIF Copied"));
  EXPECT_EQ(toasts[1].detail, std::nullopt);
  EXPECT_EQ(clipboardURLs(), QList<QUrl>{urlOf(renders[1])});

  // A GIF recording is used as recorded and announced as a video copy.
  const QUuid gif = file("recorded.gif");
  RecordingActions::makeGIF(gif, false, store, settings);
  EXPECT_EQ(renders.size(), 2u);
  ASSERT_EQ(toasts.size(), 3u);
  EXPECT_EQ(toasts[2].title, QStringLiteral("Video Copied"));
  EXPECT_EQ(clipboardURLs(), QList<QUrl>{urlOf(store.mediaURL(gif).value())});
  EXPECT_TRUE(presented.empty());
}

TEST_F(RecordingFeedbackTest, AGIFRecordingIsSavedAsGIFWithoutARenderer) {
  ASSERT_FALSE(RecordingActions::canMakeGIF());
  const QUuid gif = file("recorded.gif");
  const auto folder = feedbackFolder() / "GIFs";
  settings.setRecordingFolder(folder);
  RecordingActions::makeGIF(gif, true, store, settings);
  ASSERT_TRUE(processEventsUntil([&] { return !toasts.empty(); }));
  EXPECT_EQ(toasts[0].title, QStringLiteral("Saved"));
  const auto saved = folder / toasts[0].detail.value_or(QString()).toStdString();
  EXPECT_EQ(saved.extension(), ".gif");
  EXPECT_EQ(FileOps::readFile(saved).value(), FileOps::readFile(store.mediaURL(gif).value()).value());
  EXPECT_TRUE(presented.empty());
}

TEST_F(RecordingFeedbackTest, GIFActionFailuresShowTheErrorOrNothing) {
  const QUuid movie = file("broken.mp4");
  const auto folder = feedbackFolder() / "NoGIFs";
  settings.setRecordingFolder(folder);
  // No renderer: a movie cannot become a GIF, and menus do not offer it; a call does nothing.
  EXPECT_FALSE(RecordingActions::canMakeGIF());
  RecordingActions::makeGIF(movie, true, store, settings);
  RecordingActions::makeGIF(movie, false, store, settings);
  QCoreApplication::processEvents();
  EXPECT_TRUE(toasts.empty());
  EXPECT_TRUE(presented.empty());

  RecordingHooks::makeGIF() = [](const std::filesystem::path&, const nlohmann::json&, RecordingHooks::Rendered done) {
    done(std::unexpected(PlatformError::posix(ENOSPC)));
  };
  RecordingActions::makeGIF(movie, false, store, settings);
  // A missing item says nothing.
  RecordingActions::makeGIF(QUuid::createUuid(), false, store, settings);
  QCoreApplication::processEvents();
  EXPECT_TRUE(toasts.empty());
  ASSERT_EQ(presented.size(), 1u);
  EXPECT_EQ(presented[0].code, ENOSPC);
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_TRUE(clipboardURLs().isEmpty());
}

TEST_F(RecordingFeedbackTest, SaveAsUsesThePanelsChoiceButNeverTheRecording) {
  const QUuid id = file("panel.mp4");
  const auto recording = store.mediaURL(id).value();
  const auto recordings = feedbackFolder() / "Panel";
  std::filesystem::create_directories(recordings);
  std::optional<std::filesystem::path> answer;
  QString offeredName, offeredExt;
  std::optional<std::filesystem::path> offeredFolder;
  RecordingPresenter::shared().chooseDestination = [&](const QString& name, const QString& ext,
                                                       const std::optional<std::filesystem::path>& folder) {
    offeredName = name;
    offeredExt = ext;
    offeredFolder = folder;
    return answer;
  };

  answer = recording;
  settings.setRecordingFolder(recordings);
  settings.setSaveFolder(feedbackFolder());
  RecordingActions::saveAs(id, store, settings);
  EXPECT_EQ(offeredName, RecordingActions::fileName(store.entry(id).value(), settings) + ".mp4");
  EXPECT_EQ(offeredExt, QStringLiteral("mp4"));
  EXPECT_EQ(offeredFolder, recordings);
  ASSERT_EQ(presented.size(), 1u);
  EXPECT_EQ(presented[0].description, RecordingActions::wouldOverwriteSource().description);
  EXPECT_EQ(FileOps::readFile(recording).value(), "recorded");

  // Cancelled panel: nothing happens.
  answer.reset();
  settings.setRecordingFolder(feedbackFolder() / "does-not-exist");
  RecordingActions::saveAs(id, store, settings);
  EXPECT_EQ(offeredFolder, std::nullopt);

  answer = recordings / "Chosen.mp4";
  settings.setRecordingFolder(recordings);
  RecordingActions::saveAs(id, store, settings);
  ASSERT_TRUE(processEventsUntil([&] { return !toasts.empty(); }));
  EXPECT_EQ(toasts[0].title, QStringLiteral("Saved"));
  EXPECT_EQ(toasts[0].detail, QStringLiteral("Chosen.mp4"));
  EXPECT_EQ(FileOps::readFile(*answer).value(), "recorded");
  EXPECT_EQ(presented.size(), 1u);
}

TEST_F(RecordingFeedbackTest, SaveReportsAndFolderProblemsAreErrors) {
  const QUuid id = file("report.mp4");
  // The folder path is taken by a file, so it can't be made.
  const auto blocked = writeFeedbackFile(feedbackFolder() / "blocked", "a file");
  settings.setRecordingFolder(blocked);
  RecordingActions::saveToFolder(id, store, settings);
  ASSERT_TRUE(processEventsUntil([&] { return !presented.empty(); }));
  EXPECT_TRUE(presented[0].description.contains(QString::fromStdString(blocked.string())));
  EXPECT_TRUE(toasts.empty());

  // A save reported done whose file is gone is not announced as saved.
  RecordingActions::reportSaved(feedbackFolder() / "vanished.mp4");
  ASSERT_EQ(presented.size(), 2u);
  EXPECT_TRUE(presented[1].is(PlatformError::cocoaDomain, 4));
  EXPECT_TRUE(toasts.empty());
}

TEST_F(RecordingFeedbackTest, OpenInEditorUsesTheHookElseNeedsTheFile) {
  const QUuid id = file("edit.mp4");
  std::vector<QUuid> opened;
  RecordingHooks::openEditor() = [&](const QUuid& target) { opened.push_back(target); };
  RecordingActions::openInEditor(id, store);
  EXPECT_EQ(opened, std::vector<QUuid>{id});
  RecordingHooks::openEditor() = {};
  RecordingActions::openInEditor(QUuid::createUuid(), store);
  ASSERT_EQ(presented.size(), 1u);
  EXPECT_TRUE(presented[0].is(PlatformError::cocoaDomain, 4));
}

}  // namespace
}  // namespace pictavo
