#include "app/interface_services.h"

#include "app/assistant_toolbox_services.h"
#include "assistant/tools/mcp_toolbox_actions.h"

#include "app/shell_services.h"
#include "capture/delivery/delivery_hooks.h"
#include "capture/store/capture_document.h"
#include "capture/store/document_test_support.h"
#include "editor/window/editor_window.h"
#include "editor/window/project_editor_controller.h"

#include "foundation/image/image_encoder.h"
#include "foundation/widgets/feedback/toast.h"
#include "foundation/widgets/surfaces/hud_panel.h"
#include "imagelib/bridge/image_compressor.h"
#include "imagelib/bridge/webp_encoder.h"
#include "media/export/recording_share_cache.h"
#include "platform/testing/event_loop.h"
#include "recording/interface/coordinator/recording_coordinator_fixture.h"
#include "recording/session/recording_services.h"

#include <QImage>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(InterfaceServices, WebPExportAndTheCopiedToastAreConnected) {
  QImage image(8, 6, QImage::Format_RGB32);
  image.fill(qRgb(200, 40, 90));
  EXPECT_FALSE(ImageEncoder::encode(image, ImageFormat::webp, false, 1));  // nothing installed yet

  installInterfaceServices();
  const auto webp = ImageEncoder::encode(image, ImageFormat::webp, false, 1);
  ASSERT_TRUE(webp) << webp.error().description.toStdString();
  EXPECT_TRUE(isWebPData(*webp));

  ImageCompressor::showCopiedToast(std::nullopt, QStringLiteral("checkmark"));
  ASSERT_NE(Toast::panel(), nullptr);
  EXPECT_TRUE(Toast::panel()->isVisible());
  Toast::hide();
}

}  // namespace
}  // namespace pictavo

namespace pictavo {
namespace {

TEST(InterfaceServices, DeliveryReachesTheShellAndTheEditor) {
  installInterfaceServices();
  EXPECT_TRUE(ShellServices::shared().sweepDragFiles);
  EXPECT_TRUE(ShellServices::shared().importProject);
  ASSERT_TRUE(DeliveryHooks::shared().openEditor);
  // A capture the history does not hold yet opens as unsaved, so that closing it asks first.
  const CaptureDocument document = testsupport::documentWith({64, 48}, {64, 48});
  DeliveryHooks::shared().openEditor(document);
  ProjectEditorController* editor = ProjectEditorController::editor(document.id);
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->isDirty());
  editor->window()->closeNow();
}

}  // namespace
}  // namespace pictavo

namespace pictavo {
namespace {

// The settings window is not built: asking for it must fail, not answer "opened".
TEST(InterfaceServices, OpeningAWindowOpensItsPage) {
  ShellServices services;
  std::vector<MainPage> shown;
  std::vector<QString> sections;
  services.showMainWindow = [&](MainPage page) { shown.push_back(page); };
  services.showSettings = [&](const QString& section) { sections.push_back(section); };
  ShellServices::shared() = services;
  const MCPToolboxActions actions = assistantToolboxActions(services);
  ASSERT_TRUE(actions.openWindow);
  EXPECT_EQ(actions.openWindow(QStringLiteral("settings")), std::nullopt);
  EXPECT_EQ(actions.openWindow(QStringLiteral("history")), std::nullopt);
  EXPECT_EQ(sections, std::vector<QString>{QStringLiteral("settings.section.general")});
  EXPECT_EQ(shown, std::vector<MainPage>{MainPage::library});
}

}  // namespace
}  // namespace pictavo

namespace pictavo {
namespace {

// The share renders' pill is Pictavo's own: a recording made while it shows leaves it out of the picture with the
// recording's own windows, and one made without it leaves out just those.
TEST(InterfaceServices, ARecordingMadeWhileTheSharePillShowsLeavesItOut) {
  installInterfaceServices();
  const RecordingServices::EngineFactory saved = RecordingServices::engine();
  std::vector<std::shared_ptr<testing::ScriptedEngine>> engines;
  RecordingServices::engine() = [&] {
    engines.push_back(std::make_shared<testing::ScriptedEngine>());
    return engines.back();
  };
  RecordingCoordinator& coordinator = RecordingCoordinator::shared();
  RecordingTarget target;
  target.rect = QRectF(100, 100, 640, 480);
  target.title = QStringLiteral("Area");
  RecordingOptions options;
  options.microphoneID.reset();
  // The countdown prepares the engine with what it leaves out; cancelling it ends the recording.
  const auto leftOut = [&] {
    EXPECT_TRUE(coordinator.start(target, options));
    const std::vector<std::uint32_t> excluding = engines.back()->preparedExcluding;
    coordinator.cancel();
    return excluding;
  };

  const std::vector<std::uint32_t> alone = leftOut();
  ASSERT_FALSE(alone.empty()) << "the frame, the control pill and the countdown";
  auto [job, finish] = RecordingShareCache::temporaryJob([](RecordingShareCache::Result) {});
  ASSERT_TRUE(processEventsUntil([] { return RecordingShareCache::visiblePillWindow().has_value(); }));
  const std::uint32_t pill = *RecordingShareCache::visiblePillWindow();
  const std::vector<std::uint32_t> beside = leftOut();
  EXPECT_EQ(beside.size(), alone.size() + 1);
  EXPECT_EQ(std::count(beside.begin(), beside.end(), pill), 1);

  finish(std::unexpected(VideoExportError::cancelled()));
  EXPECT_FALSE(RecordingShareCache::visiblePillWindow());
  EXPECT_EQ(leftOut().size(), alone.size());
  RecordingServices::engine() = saved;
}

}  // namespace
}  // namespace pictavo
