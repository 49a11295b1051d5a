// The application's source selection as the recording coordinator opens it, with its chrome: the camera
// preview stands over the chosen area above the overlay, the setup bar's notes switch opens the speaker
// notes, and leaving the selection takes both away (build/test/recording-selection-camera-notes.png).
#include "recording/interface/coordinator/recording_coordinator.h"

#include "app/test_pictures.h"
#include "capture/overlay/hud/recording_bar_button.h"
#include "capture/session/overlay_panel.h"
#include "foundation/settings/app_settings.h"
#include "platform/testing/event_loop.h"
#include "recording/interface/camera/recording_camera_bubble.h"
#include "recording/interface/camera/recording_camera_bubble_view.h"
#include "recording/interface/coordinator/recording_session_chrome.h"
#include "recording/interface/notes/recording_notes.h"
#include "recording/interface/notes/recording_notes_window.h"
#include "recording/interface/recording_access.h"
#include "recording/interface/recording_options_popover.h"
#include "recording/interface/recording_selection_overlay.h"
#include "recording/interface/recording_selection_view.h"
#include "recording/interface/recording_setup_bar.h"
#include "recording/session/recording_settings.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using Kind = RecordingState::Kind;

void userDoes(const QStringList& arguments) {
  QProcess::execute(QStringLiteral("xdotool"), arguments);
  processEventsUntil([] { return false; }, std::chrono::milliseconds(300));
}

TEST(RecordingSelectionChromeWmTest, TheCameraPreviewAndTheNotesStandOverTheSelectionUntilItEnds) {
  RecordingAccess::opensDevices() = false;
  AppSettings& settings = AppSettings::shared();
  RecordingOptions options;
  options.showsCamera = true;
  options.microphoneID.reset();
  RecordingSettings::setRecordingOptions(settings, options);
  RecordingCoordinator& coordinator = RecordingCoordinator::shared();
  coordinator.setChrome(std::make_unique<RecordingSessionChrome>(settings));
  auto& chrome = static_cast<RecordingSessionChrome&>(coordinator.chrome());

  coordinator.beginSelection(std::nullopt, false);
  ASSERT_TRUE(coordinator.state().is(Kind::selecting));
  RecordingSelectionOverlay& overlay = RecordingSelectionOverlay::shared();
  ASSERT_TRUE(processEventsUntil([&] { return overlay.panel() && overlay.panel()->isVisible(); }));
  ASSERT_TRUE(processEventsUntil([&] { return chrome.camera() && chrome.camera()->view()->isVisible(); }))
      << "the preview comes on the next turn of the main queue";
  EXPECT_EQ(chrome.camera()->level(), 1001);

  // A drawn area takes the bubble to its corner.
  userDoes({QStringLiteral("mousemove"), QStringLiteral("300"), QStringLiteral("200"), QStringLiteral("mousedown"),
            QStringLiteral("1")});
  userDoes({QStringLiteral("mousemove"), QStringLiteral("700"), QStringLiteral("400")});
  userDoes({QStringLiteral("mousemove"), QStringLiteral("1100"), QStringLiteral("700"), QStringLiteral("mouseup"),
            QStringLiteral("1")});
  RecordingSelectionView* view = overlay.view();
  ASSERT_TRUE(view && view->currentTarget());
  const QRectF area = view->currentTarget()->rect;
  const double side = RecordingCameraBubble::side(options.cameraSize);
  EXPECT_EQ(chrome.camera()->frame(), QRectF(area.right() - RecordingCameraBubble::margin - side,
                                             area.y() + RecordingCameraBubble::margin, side, side));

  // The bar starts with the stored switch, and turning it on opens the notes above the overlay.
  RecordingSetupBar* bar = view->setupBar();
  EXPECT_FALSE(bar->showsNotes());
  ASSERT_TRUE(bar->onToggleNotes);
  bar->onToggleNotes(true);
  ASSERT_NE(chrome.notes(), nullptr);
  EXPECT_TRUE(RecordingNotes::stored(settings).isShown);
  processEventsUntil([] { return false; }, std::chrono::milliseconds(500));
  const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
  const QString path = testing::picturePath(QStringLiteral("recording-selection-camera-notes.png"));
  EXPECT_TRUE(shot.scaled(shot.size() / 2, Qt::KeepAspectRatio, Qt::SmoothTransformation).save(path));

  // Closing the notes panel turns the bar's switch off.
  chrome.notes()->onClose();
  EXPECT_FALSE(bar->showsNotes());
  EXPECT_FALSE(RecordingNotes::stored(settings).isShown);

  // Escape leaves the selection: the bubble goes with it.
  userDoes({QStringLiteral("key"), QStringLiteral("Escape")});
  EXPECT_TRUE(processEventsUntil([&] { return coordinator.state().is(Kind::idle); }, std::chrono::seconds(5)));
  EXPECT_EQ(chrome.camera(), nullptr);
  EXPECT_EQ(chrome.notes(), nullptr);
  RecordingAccess::opensDevices() = true;
}

// "Allow…" for keystrokes: the explanation needs the screen, so the selection ends first; with access granted
// meanwhile there is nothing to explain.
TEST(RecordingSelectionChromeWmTest, AllowingKeystrokesEndsTheSelectionBeforeItExplains) {
  RecordingAccess::opensDevices() = false;
  AppSettings& settings = AppSettings::shared();
  RecordingOptions options;
  options.showsKeystrokes = true;
  options.microphoneID.reset();
  RecordingSettings::setRecordingOptions(settings, options);
  RecordingCoordinator& coordinator = RecordingCoordinator::shared();
  coordinator.setChrome(std::make_unique<RecordingSessionChrome>(settings));
  RecordingSelectionOverlay& overlay = RecordingSelectionOverlay::shared();
  for (const bool grantedMeanwhile : {false, true}) {
    SCOPED_TRACE(grantedMeanwhile ? "granted meanwhile" : "not granted");
    bool granted = false;
    RecordingAccess::canListenToKeys() = [&granted] { return granted; };
    std::vector<std::pair<bool, bool>> explained;  // idle, overlay open
    RecordingAccess::explainInputAccess() = [&] {
      explained.emplace_back(coordinator.state().is(Kind::idle), overlay.isOpen());
    };
    coordinator.beginSelection(std::nullopt, false);
    ASSERT_TRUE(processEventsUntil([&] { return overlay.panel() && overlay.panel()->isVisible(); }));
    RecordingSetupBar* bar = overlay.view()->setupBar();
    bar->optionsButton()->click();
    ASSERT_TRUE(bar->optionsPopover() && bar->optionsPopover()->allowButton()->isVisible());
    granted = grantedMeanwhile;
    bar->optionsPopover()->allowButton()->click();
    EXPECT_TRUE(coordinator.state().is(Kind::idle));
    EXPECT_FALSE(overlay.isOpen());
    if (grantedMeanwhile) {
      EXPECT_TRUE(explained.empty());
    } else {
      EXPECT_EQ(explained, (std::vector<std::pair<bool, bool>>{{true, false}}));
    }
  }
  RecordingAccess::canListenToKeys() = nullptr;
  RecordingAccess::explainInputAccess() = nullptr;
  RecordingAccess::opensDevices() = true;
}

}  // namespace
}  // namespace pictavo
