#include "app/video_editor_installation.h"

#include "capture/engine/recording/recording_writer.h"
#include "editor/canvas/editor_warm_up.h"
#include "platform/testing/event_loop.h"
#include "recording/session/recording_services.h"

#include <gtest/gtest.h>

#include <atomic>

namespace pictavo {
namespace {

// After a recording the editor's warm-up renders its frames through the scene renderer once, unless the
// recorder holds warm-ups back.
TEST(VideoEditorInstallation, TheEditorWarmUpRendersThroughTheSceneRendererOnceAndFollowsTheRecorder) {
  installVideoEditor();
  ASSERT_TRUE(EditorWarmUp::hasJob());
  auto& recorderSkips = RecordingWriter::skipsWarmUp();
  const auto kept = recorderSkips;
  recorderSkips = [] { return true; };
  RecordingServices::editorWarmUp()();
  EXPECT_FALSE(EditorWarmUp::hasStartedForTesting());
  recorderSkips = kept;

  std::atomic<int> completions = 0;
  EditorWarmUp::start([&] { ++completions; });
  ASSERT_TRUE(EditorWarmUp::hasStartedForTesting());
  EXPECT_TRUE(processEventsUntil([&] { return completions == 1; }, std::chrono::seconds(60)));
}

}  // namespace
}  // namespace pictavo
