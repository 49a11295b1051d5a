// The editor is dark whatever the desktop's appearance: every pane's text must read on it.

#include "capture/store/capture_store.h"
#include "foundation/theme/theme_color.h"
#include "foundation/widgets/layout/layout_audit.h"
#include "media/export/movie_export_test_support.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/event_loop.h"
#include "video/editor/video_editor_window_controller.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(VideoEditorContrast, EveryPaneReadsOnTheDarkEditorUnderALightDesktop) {
  SystemAppearance::setCurrent({.dark = false});
  const std::filesystem::path work = AppPaths::caches() / "editor-contrast";
  std::filesystem::create_directories(work);
  const std::string movie = (work / "Contrast.mp4").string();
  ASSERT_TRUE(exporttest::makeRecording(QString::fromStdString(movie), {.seconds = 2}));
  auto filed = CaptureStore::shared().addRecording(
      {.fileURL = movie, .duration = 2, .pixelSize = {320, 180}, .hasMicrophone = true}, QStringLiteral("Contrast"),
      std::nullopt);
  ASSERT_TRUE(filed.has_value());
  VideoEditorWindowController* editor = VideoEditorWindowController::open(filed->id);
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(processEventsUntil([&] { return editor->info() || editor->loadError(); }));
  editor->window()->show();
  for (const auto tab : VideoEditorWindowController::allTabs) {
    editor->selectTab(tab);
    // Each level of nested layouts settles in its own round of posted layout requests.
    for (int round = 0; round < 6; ++round) QApplication::processEvents();
    EXPECT_EQ(contrastProblems(editor->window()).join(u'\n').toStdString(), "") << int(tab);
  }
  editor->window()->close();
}

}  // namespace
}  // namespace pictavo
