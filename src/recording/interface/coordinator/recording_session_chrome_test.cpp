// The application's recording chrome around the source selection: the speaker notes at the setup bar's word,
// the camera preview over the chosen area and what becomes of both when the selection ends.
#include "recording/interface/coordinator/recording_session_chrome.h"

#include "foundation/settings/app_settings.h"
#include "foundation/widgets/surfaces/hud_panel.h"
#include "recording/interface/camera/recording_camera_bubble.h"
#include "recording/interface/notes/recording_notes.h"
#include "recording/interface/notes/recording_notes_window.h"
#include "recording/interface/recording_access.h"

#include <QTemporaryDir>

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

}  // namespace
}  // namespace pictavo
