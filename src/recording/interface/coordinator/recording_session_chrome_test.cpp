// The application's recording chrome around the source selection: the speaker notes at the setup bar's word,
// the camera preview over the chosen area and what becomes of both when the selection ends.
#include "recording/interface/coordinator/recording_session_chrome.h"

#include "capture/session/keyboard_grab.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/surfaces/hud_panel.h"
#include "platform/testing/event_loop.h"
#include "recording/interface/camera/recording_camera_bubble.h"
#include "recording/interface/chrome/recording_chrome_window.h"
#include "recording/interface/notes/recording_notes.h"
#include "recording/interface/notes/recording_notes_window.h"
#include "recording/interface/pill/recording_countdown_view.h"
#include "recording/interface/recording_access.h"

#include <QPointer>
#include <QTemporaryDir>

#include <cmath>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using Kind = RecordingState::Kind;

struct SessionChromeTest : ::testing::Test {
  void SetUp() override { RecordingAccess::opensDevices() = false; }
  void TearDown() override { RecordingAccess::opensDevices() = true; }

  static RecordingOptions cameraOptions(CameraSize size) {
    RecordingOptions options;
    options.showsCamera = true;
    options.cameraSize = size;
    return options;
  }

  QTemporaryDir folder;
  UserDefaults defaults{std::filesystem::path(folder.path().toStdString()) / "settings.json"};
  NotificationCenter center;
  AppSettings settings{defaults, center};
};

TEST_F(SessionChromeTest, TheNotesSwitchStoresTheChoiceAndOpensOrClosesThePanel) {
  RecordingSessionChrome chrome(settings);
  chrome.stateChanged({Kind::selecting});
  ASSERT_EQ(chrome.notes(), nullptr);

  chrome.setNotesShown(true);
  EXPECT_TRUE(RecordingNotes::stored(settings).isShown);
  ASSERT_NE(chrome.notes(), nullptr);
  EXPECT_EQ(chrome.notes()->level(), 1001) << "above the selection";

  chrome.setNotesShown(false);
  EXPECT_FALSE(RecordingNotes::stored(settings).isShown);
  EXPECT_EQ(chrome.notes(), nullptr);
  chrome.stateChanged(RecordingState::countdown(3));
  EXPECT_EQ(chrome.notes(), nullptr) << "hidden notes stay hidden for the recording";
}

TEST_F(SessionChromeTest, ARestartReadsTheNotesFromTheTopAgain) {
  RecordingNotes notes;
  notes.isShown = true;
  QStringList lines;
  for (int i = 1; i <= 80; ++i) lines << QStringLiteral("Line %1 of what I will say").arg(i);
  notes.text = lines.join('\n');
  RecordingNotes::store(settings, notes);
  RecordingSessionChrome chrome(settings);
  chrome.stateChanged({Kind::selecting});
  chrome.stateChanged({Kind::recording});
  ASSERT_NE(chrome.notes(), nullptr);
  chrome.notes()->advance(5);
  ASSERT_GT(chrome.notes()->offset(), 0);
  chrome.stateChanged({Kind::paused});
  chrome.stateChanged(RecordingState::countdown(3));
  EXPECT_EQ(chrome.notes()->offset(), 0);
}

TEST_F(SessionChromeTest, TheCameraPreviewIsPlacedKeptAcrossMovesAndHandedToTheRecording) {
  RecordingSessionChrome chrome(settings);
  chrome.stateChanged({Kind::selecting});
  const QRectF area(100, 100, 800, 600);
  chrome.previewCamera(area, cameraOptions(CameraSize::medium));
  ASSERT_NE(chrome.camera(), nullptr);
  EXPECT_EQ(chrome.camera()->level(), 1001);
  EXPECT_EQ(chrome.camera()->frame(), QRectF(900 - 24 - 180, 100 + 24, 180, 180));

  // A bubble the user dragged stays while it still meets the area, and a new size keeps its centre.
  chrome.camera()->moveTo(QPointF(300, 300));
  chrome.previewCamera(QRectF(150, 150, 800, 600), cameraOptions(CameraSize::medium));
  EXPECT_EQ(chrome.camera()->frame(), QRectF(300, 300, 180, 180));
  chrome.previewCamera(QRectF(150, 150, 800, 600), cameraOptions(CameraSize::large));
  EXPECT_EQ(chrome.camera()->frame(), QRectF(270, 270, 240, 240));
  // An area it no longer meets takes it back to its corner.
  chrome.previewCamera(QRectF(1000, 100, 400, 400), cameraOptions(CameraSize::large));
  EXPECT_EQ(chrome.camera()->frame(), QRectF(1400 - 24 - 240, 100 + 24, 240, 240));

  chrome.stateChanged(RecordingState::countdown(3));
  ASSERT_NE(chrome.camera(), nullptr);
  EXPECT_EQ(chrome.camera()->level(), HUDPanel::statusBarLevel);
}

TEST_F(SessionChromeTest, TheCameraPreviewClosesWithTheCameraOffOrTheSelectionCancelled) {
  RecordingSessionChrome chrome(settings);
  chrome.stateChanged({Kind::selecting});
  chrome.previewCamera(QRectF(0, 0, 800, 600), cameraOptions(CameraSize::small));
  ASSERT_NE(chrome.camera(), nullptr);
  chrome.previewCamera(std::nullopt, cameraOptions(CameraSize::small));
  EXPECT_EQ(chrome.camera(), nullptr);

  chrome.previewCamera(QRectF(0, 0, 800, 600), cameraOptions(CameraSize::small));
  chrome.stateChanged({Kind::idle});
  EXPECT_EQ(chrome.camera(), nullptr);
}

// The countdown holds a keyboard of its own that counts what it gives back.
struct SessionCountdownTest : SessionChromeTest {
  HUDPanel* panelOf(const RecordingSessionChrome& chrome) const {
    RecordingCountdownView* view = chrome.countdownView();
    return view ? static_cast<HUDPanel*>(view->window()) : nullptr;
  }

  int ungrabs = 0;
  KeyboardGrab keyboard{KeyboardGrab::Backend{[](std::uint32_t) { return true; }, [this] { ++ungrabs; }}};
};

TEST_F(SessionCountdownTest, TheCountdownSitsCentredOnTheAreaAboveEverythingAndTakesKeys) {
  RecordingSessionChrome chrome(settings, &keyboard);
  const QRectF area = RecordingChromeWindow::modelRect(QRect(101, 50, 800, 601));
  chrome.showCountdown(area, 3, {}, {});
  HUDPanel* panel = panelOf(chrome);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->level(), HUDPanel::screenSaverLevel);
  EXPECT_TRUE(panel->allowsKey());
  EXPECT_EQ(panel->size(), chrome.countdownView()->size());
  const QRect around = RecordingChromeWindow::qtRect(area);
  ASSERT_EQ(around, QRect(101, 50, 800, 601));
  // Centre (501, 350.5); the view is 262 high, so y = 350.5 − 131 = 219.5, rounded away from zero.
  EXPECT_EQ(panel->pos(), QPoint(int(std::lround(501 - panel->width() / 2.0)), 220));
  EXPECT_NE(chrome.countdownWindow(), 0u) << "known to leave it out of the capture";
  EXPECT_TRUE(keyboard.isHeld());
  // The model's y grows upwards: moving the area up by 5 moves the panel up by 5 on screen.
  const QPoint before = panel->pos();
  chrome.areaMoved(area.translated(10, 5), QPointF(10, 5));
  EXPECT_EQ(panel->pos(), before + QPoint(10, -5));
}

TEST_F(SessionCountdownTest, ADismissalGivesTheKeyboardBackBeforeItFades) {
  int cancels = 0;
  RecordingSessionChrome chrome(settings, &keyboard);
  chrome.showCountdown(QRectF(0, 0, 800, 600), 3, [&] { ++cancels; }, {});
  EXPECT_TRUE(keyboard.isHeld());
  QPointer<HUDPanel> panel = panelOf(chrome);
  chrome.hideCountdown(true);
  EXPECT_FALSE(keyboard.isHeld());
  EXPECT_EQ(ungrabs, 1);
  EXPECT_EQ(chrome.countdownView(), nullptr);
  EXPECT_EQ(chrome.countdownWindow(), 0u);
  EXPECT_TRUE(panel) << "still fading";
  EXPECT_TRUE(processEventsUntil([&] { return panel.isNull(); }, std::chrono::seconds(2)));
  EXPECT_EQ(cancels, 0);
}

TEST_F(SessionCountdownTest, GoingAwayClosesTheCountdownAtOnce) {
  QPointer<HUDPanel> panel;
  {
    RecordingSessionChrome chrome(settings, &keyboard);
    chrome.showCountdown(QRectF(0, 0, 800, 600), 3, {}, {});
    panel = panelOf(chrome);
    ASSERT_TRUE(panel);
  }
  EXPECT_FALSE(keyboard.isHeld());
  EXPECT_TRUE(!panel || !panel->isVisible());
}

}  // namespace
}  // namespace pictavo
