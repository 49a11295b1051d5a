#include "app/share_cache_installation.h"

#include "capture/engine/own_windows_aside.h"
#include "capture/store/capture_store.h"
#include "capture/store/recording_actions.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/widgets/surfaces/hud_panel.h"
#include "media/export/movie_export_test_support.h"
#include "media/export/quick_export.h"
#include "media/export/recording_share_cache.h"
#include "media/export/view/recording_share_pill.h"
#include "media/scene/video_edit.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/other_x_client.h"
#include "platform/testing/removed_paths.h"

#include <QAbstractButton>
#include <QDir>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

namespace fs = std::filesystem;

// A long render shows the share pill; its Cancel ends the render with a cancel and leaves no movie anywhere.
TEST(ShareCachePill, CancelInThePillEndsTheRenderAndLeavesNoMovie) {
  // Empty at the start, whatever earlier tests of this process exported.
  const testing::RemovedPaths quickExports{{QuickExport::quickExportsFolder()}};
  installShareCache();
  const fs::path work = AppPaths::caches() / "pill-test";
  fs::create_directories(work);
  const QString movie = QString::fromStdString((work / "take.mp4").string());
  ASSERT_TRUE(exporttest::makeRecording(movie, {.size = QStringLiteral("1280x720"), .seconds = 60}));
  CaptureStore store(AppPaths::applicationSupport() / "Captures", false);
  VideoEdit edit;
  edit.start = 0.5;
  auto filed = store.addRecording({.fileURL = movie.toStdString(), .duration = 60, .pixelSize = {1280, 720},
                                   .hasMicrophone = true, .edit = edit.toJson()},
                                  QStringLiteral("Take"), std::nullopt);
  ASSERT_TRUE(filed);

  std::optional<RecordingActions::DeliverableResult> delivered;
  RecordingActions::deliverableFile(filed->id, store, [&](RecordingActions::DeliverableResult r) { delivered = r; });
  ASSERT_TRUE(processEventsUntil([] { return !RecordingSharePill::progressWindows().isEmpty(); },
                                 std::chrono::seconds(20)));
  EXPECT_FALSE(delivered.has_value());
  QWidget* pill = RecordingSharePill::progressWindows().front();
  auto* cancel = pill->findChild<QAbstractButton*>(QStringLiteral("recording.share.cancel"));
  ASSERT_TRUE(cancel);
  cancel->click();

  ASSERT_TRUE(delivered.has_value());
  ASSERT_FALSE(*delivered);
  EXPECT_TRUE(delivered->error().is(CaptureUI::videoExportErrorDomain, CaptureUI::videoExportCancelledCode));
  EXPECT_TRUE(RecordingSharePill::progressWindows().isEmpty());
  EXPECT_FALSE(fs::exists(store.folderURL(filed->id) / "shared.mp4"));
  // The stopped run removes its partial file; nothing rendered stays in the quick exports.
  const auto leftovers = [] {
    int files = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator it(QuickExport::quickExportsFolder(), error), end; !error && it != end;
         it.increment(error))
      files += it->is_regular_file() ? 1 : 0;
    return files;
  };
  EXPECT_TRUE(processEventsUntil([&] { return leftovers() == 0; }, std::chrono::seconds(20)));
  // Filed in the history the process shares: a later test in it expects the history as it found it.
  EXPECT_TRUE(store.delete_(filed->id));
}

// A capture on a desktop that cannot leave our windows out takes the pill off the screen and puts it back after: a
// render that ended meanwhile leaves it hidden, one still running has it back.
TEST(ShareCachePill, APillSetAsideForACaptureComesBackOnlyWhileARenderRuns) {
  installShareCache();
  for (const bool endsDuringCapture : {true, false}) {
    SCOPED_TRACE(endsDuringCapture ? "ended during the capture" : "still running");
    auto [job, finish] = RecordingShareCache::temporaryJob([](const RecordingShareCache::Result&) {});
    QWidget* pill = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
      const QList<QWidget*> shown = RecordingSharePill::progressWindows();
      pill = shown.isEmpty() ? nullptr : shown.front();
      return pill && pill->windowHandle() && pill->windowHandle()->isExposed();
    }, std::chrono::seconds(20)));
    testing::OtherXClient screen;
    const auto pillWindow = xcb_window_t(pill->windowHandle()->winId());
    {
      const OwnWindowsAside aside = OwnWindowsAside::over({}, QRectF(-1e5, -1e5, 2e5, 2e5));
      EXPECT_TRUE(processEventsUntil([&] { return !screen.viewable(pillWindow); }));
      if (endsDuringCapture) finish(std::unexpected(VideoExportError::cancelled()));
    }
    EXPECT_EQ(pill->isVisible(), !endsDuringCapture);
    if (!endsDuringCapture) {
      EXPECT_TRUE(processEventsUntil([&] { return screen.viewable(pillWindow); }));
      finish(std::unexpected(VideoExportError::cancelled()));
    }
    EXPECT_TRUE(RecordingSharePill::progressWindows().isEmpty());
  }
}

}  // namespace
}  // namespace pictavo
