// Which seams the running application fills, hook by hook, after the start-up code that `main` runs. A
// subsystem that joins the build fills its hooks in the start-up code and flips its rows here; a hook that
// stays empty names the user's action that reaches it, and that action must say "Not available yet".
#include "app/app_actions.h"
#include "app/app_delegate.h"
#include "editor/window/editor_hooks.h"
#include "app/interface_services.h"
#include "library/library_page_services.h"
#include "app/opened_urls.h"
#include "app/shell_services.h"
#include "app/assistant_toolbox_services.h"
#include "capture/delivery/delivery_hooks.h"
#include "capture/engine/capture_exclusion.h"
#include "capture/overlay/toolbar/screen_color_sampler.h"
#include "mainui/permission_summary.h"
#include "mainwindow/main_window_services.h"
#include "pins/inspector/pixel_inspector_window.h"
#include "pins/pin_hooks.h"
#include "pins/pin_manager.h"
#include "pins/pin_panel.h"
#include "pins/pin_window_controller.h"
#include "assistant/server/mcp_service.h"
#include "capture/session/screenshot_coordinator.h"
#include "capture/session/session_services.h"
#include "annotate/appearance_preset.h"
#include "foundation/settings/app_settings.h"
#include "platform/testing/event_loop.h"
#include "capture/delivery/delivery_hooks.h"
#include "capture/engine/window_shadow_memory.h"
#include "capture/delivery/delivery_hooks.h"
#include "capture/store/recording_actions.h"
#include "recording/session/recording_recovery.h"
#include "foundation/image/image_encoder.h"
#include "foundation/widgets/feedback/toast.h"
#include "foundation/widgets/surfaces/hud_panel.h"
#include "video/export/video_export.h"
#include "video/scene/video_edit.h"
#include "recording/interface/coordinator/recording_coordinator.h"
#include "recording/interface/coordinator/recording_session_chrome.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include <cstdlib>

namespace pictavo {
namespace {

struct Seam {
  const char* name;
  std::function<bool()> filled;
  bool expected;
  // For an empty seam: what the user does that reaches it.
  std::function<void()> use = {};
};

template <typename F>
std::function<bool()> shell(F ShellServices::*hook) {
  return [hook] { return bool(ShellServices::shared().*hook); };
}

void perform(AppAction action) { AppActions::perform(action); }

template <typename F>
std::function<bool()> mainWindow(F MainWindowServices::*hook) {
  return [hook] { return bool(MainWindowServices::shared().*hook); };
}

template <typename F>
std::function<bool()> session(F SessionServices::*hook) {
  return [hook] { return bool(SessionServices::shared().*hook); };
}

void dispatchOutcome(const Outcome& outcome) { ScreenshotCoordinator::shared().dispatch(outcome, false); }

QString localFile(const QString& name) {
  const QString path = QString::fromLocal8Bit(std::getenv("TMPDIR")) + QLatin1Char('/') + name;
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write("x");
  return path;
}

void openFile(const QString& name) {
  OpenedURLs::route({QUrl::fromLocalFile(localFile(name))}, ShellSettings::shared());
}

// The assistant tools: until they are installed, every request is answered with the sentence that says so.
bool assistantToolsInstalled() {
  std::optional<std::string> answer;
  MCPService::shared().toolbox().handle(R"({"name":"list_displays","arguments":{}})",
                                        [&](const MCPToolResult& result) { answer = result.joinedText(); });
  return answer != MCPService::toolsUnavailableMessage;
}

template <typename F>
std::function<bool()> toolbox(F MCPToolboxActions::*entry) {
  return [entry] { return bool(assistantToolboxActions(ShellServices::shared()).*entry); };
}

// A tool whose service is missing answers that it isn't available in this build.
std::function<bool()> toolAnswers(const char* tool, const char* arguments) {
  return [tool, arguments] {
    AppSettings::shared().setAllowMCP(true);
    AppSettings::shared().setAllowMCPRecording(true);
    std::optional<MCPToolResult> answer;
    MCPService::shared().toolbox().handle(
        std::string(R"({"client":"wiring","tool":")") + tool + R"(","arguments":)" + arguments + "}",
        [&](const MCPToolResult& result) { answer = result; });
    processEventsUntil([&] { return answer.has_value(); });
    return answer && answer->joinedText() != std::string(tool) + " isn't available in this build yet.";
  };
}

template <typename F>
std::function<bool()> launchStep(F AppDelegate::LaunchSteps::*step) {
  return [step] { return bool(AppDelegate().liveSteps().*step); };
}

std::vector<Seam> seams() {
  return {
      // launch steps
      {"LaunchSteps::startTelemetry", launchStep(&AppDelegate::LaunchSteps::startTelemetry), true},
      {"LaunchSteps::syncLaunchAtLogin", launchStep(&AppDelegate::LaunchSteps::syncLaunchAtLogin), true},
      {"LaunchSteps::startUpdater", launchStep(&AppDelegate::LaunchSteps::startUpdater), true},
      {"LaunchSteps::buildMainMenu", launchStep(&AppDelegate::LaunchSteps::buildMainMenu), true},
      {"LaunchSteps::installStatusItem", launchStep(&AppDelegate::LaunchSteps::installStatusItem), true},
      {"LaunchSteps::registerShortcuts", launchStep(&AppDelegate::LaunchSteps::registerShortcuts), true},
      {"LaunchSteps::runRetentionSweep", launchStep(&AppDelegate::LaunchSteps::runRetentionSweep), true},
      {"LaunchSteps::warmUpRecognition", launchStep(&AppDelegate::LaunchSteps::warmUpRecognition), true},
      {"LaunchSteps::recogniseHistoryLater", launchStep(&AppDelegate::LaunchSteps::recogniseHistoryLater), true},
      {"LaunchSteps::checkUnfinishedRecordings", launchStep(&AppDelegate::LaunchSteps::checkUnfinishedRecordings), true},
      {"LaunchSteps::observeScreens", launchStep(&AppDelegate::LaunchSteps::observeScreens), false},
      {"LaunchSteps::warmUpCaptureLater", launchStep(&AppDelegate::LaunchSteps::warmUpCaptureLater), true},
      {"LaunchSteps::prepareTextModelsLater", launchStep(&AppDelegate::LaunchSteps::prepareTextModelsLater), true},
      {"LaunchSteps::loadRecordingDevices", launchStep(&AppDelegate::LaunchSteps::loadRecordingDevices), false},
      {"LaunchSteps::startAssistant", launchStep(&AppDelegate::LaunchSteps::startAssistant), true},
      {"LaunchSteps::installServices", launchStep(&AppDelegate::LaunchSteps::installServices), true},
      {"LaunchSteps::route", launchStep(&AppDelegate::LaunchSteps::route), true},
      {"LaunchSteps::closeTelemetry", launchStep(&AppDelegate::LaunchSteps::closeTelemetry), true},

      // interface kit
      {"ShellServices::showNotice", shell(&ShellServices::showNotice), true},
      {"ShellServices::showToast", shell(&ShellServices::showToast), true},
      {"ShellServices::presentError", shell(&ShellServices::presentError), true},
      {"ImageEncoder WebP", [] { return bool(ImageEncoder::encode(QImage(4, 4, QImage::Format_RGB32), ImageFormat::webp, false, 1)); }, true},
      {"RecordingPresenter::showToast", [] { return bool(RecordingPresenter::shared().showToast); }, true},
      {"RecordingPresenter::showWarning", [] { return bool(RecordingPresenter::shared().showWarning); }, true},
      {"RecordingPresenter::chooseDestination", [] { return bool(RecordingPresenter::shared().chooseDestination); }, true},

      // capture engine
      {"WindowCaptureGeometry::bodyRect",
       [] {
         QImage window(40, 30, QImage::Format_ARGB32_Premultiplied);
         window.fill(Qt::white);
         return WindowCaptureGeometry::bodyRect(window, QSize(40, 30)).has_value();
       },
       true},

      // history
      {"ShellServices::historyEntries", shell(&ShellServices::historyEntries), true},
      {"ShellServices::removeExpired", shell(&ShellServices::removeExpired), true},
      {"ShellServices::openEditor", shell(&ShellServices::openEditor), true},
      {"ShellServices::restoreRecentlyClosed", shell(&ShellServices::restoreRecentlyClosed), true},
      {"ShellServices::canRestoreRecentlyClosed", shell(&ShellServices::canRestoreRecentlyClosed), true},
      {"DeliveryHooks::showQuickPanel", [] { return bool(DeliveryHooks::shared().showQuickPanel); }, true},
      {"ShellServices::warmUpQuickPanel", shell(&ShellServices::warmUpQuickPanel), true},
      {"ShellServices::sweepDragFiles", shell(&ShellServices::sweepDragFiles), true},
      {"DeliveryHooks::showRecognizedText", [] { return bool(DeliveryHooks::shared().showRecognizedText); }, true},
      {"PinHooks::recognizeText", [] { return bool(PinHooks::shared().recognizeText); }, true},

      // screenshot session
      {"ShellServices::startCapture", shell(&ShellServices::startCapture), true},
      {"ShellServices::capturePreviousArea", shell(&ShellServices::capturePreviousArea), true},
      {"ShellServices::warmUpCapture", shell(&ShellServices::warmUpCapture), true},
      {"SessionServices::deliver", session(&SessionServices::deliver), true},
      {"SessionServices::record", session(&SessionServices::record), true},
      {"SessionServices::pin", session(&SessionServices::pin), true},
      {"SessionServices::copyText", session(&SessionServices::copyText), true},
      {"SessionServices::openBeautify", session(&SessionServices::openBeautify), true},
      {"SessionServices::startStepRecording", session(&SessionServices::startStepRecording), true},
      {"SessionServices::openRecordingSelection", session(&SessionServices::openRecordingSelection), true},
      {"SessionServices::showRecognizedText", session(&SessionServices::showRecognizedText), false,
       [] { dispatchOutcome(SessionOutcome::Recognized{QImage(4, 4, QImage::Format_RGB32), std::nullopt}); }},
      {"SessionServices::startScrolling", session(&SessionServices::startScrolling), false,
       [] { dispatchOutcome(SessionOutcome::Scrolling{{}, QRectF(0, 0, 4, 4), QImage(), std::nullopt}); }},
      {"SessionServices::scrollingActive", session(&SessionServices::scrollingActive), false},
      {"SessionServices::closeRecordingSelection", session(&SessionServices::closeRecordingSelection), true},
      {"SessionServices::primeTextRecognition", session(&SessionServices::primeTextRecognition), false},

      // the live controls of a recording
      {"RecordingCoordinator::chrome (session chrome)",
       [] { return dynamic_cast<RecordingSessionChrome*>(&RecordingCoordinator::shared().chrome()) != nullptr; }, true},
      {"RecordingCoordinator::hooks.isSecureInput", [] { return bool(RecordingCoordinator::shared().hooks.isSecureInput); },
       true},
      {"RecordingCoordinator::hooks.startStepRecording",
       [] { return bool(RecordingCoordinator::shared().hooks.startStepRecording); }, true},
      {"RecordingCoordinator::hooks.openRecordingSettings",
       [] { return bool(RecordingCoordinator::shared().hooks.openRecordingSettings); }, true},

      // step recorder, pins, recording, phone
      {"ShellServices::startStepRecording", shell(&ShellServices::startStepRecording), false,
       [] { perform(AppAction::recordSteps); }},
      {"ShellServices::pinClipboard", shell(&ShellServices::pinClipboard), true, [] { perform(AppAction::pinClipboard); }},
      {"ShellServices::togglePinsHidden", shell(&ShellServices::togglePinsHidden), true,
       [] { perform(AppAction::togglePins); }},
      {"ShellServices::setPinsHidden", shell(&ShellServices::setPinsHidden), true,
       [] { AppActions::handle(QUrl(QStringLiteral("pictavo://hide-pins")), ShellSettings::shared()); }},
      {"ShellServices::pinsHidden", shell(&ShellServices::pinsHidden), true},
      {"ShellServices::pinCount", shell(&ShellServices::pinCount), true},
      {"ShellServices::lockedPinCount", shell(&ShellServices::lockedPinCount), true},
      {"ShellServices::closeAllPins", shell(&ShellServices::closeAllPins), true},
      {"ShellServices::unlockAllPins", shell(&ShellServices::unlockAllPins), true},
      {"DeliveryHooks::pin is the pin manager",
       [] {
         const std::size_t before = PinManager::shared().controllers().size();
         QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
         image.fill(Qt::red);
         DeliveryHooks::shared().pin(image, QSizeF(8, 8), QUuid(), QRectF(10, 10, 40, 40));
         const bool placed = PinManager::shared().controllers().size() == before + 1;
         PinManager::shared().closeAll();
         return placed;
       },
       true},
      {"ScreenColorSampler::install", [] { return ScreenColorSampler::isInstalled(); }, true},
      {"PixelInspectorWindow::setWindowPresenter", [] { return PixelInspectorWindow::hasInstalledPresenter(); }, true},
      {"CaptureExclusion::setPinProvider",
       [] {
         QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
         image.fill(Qt::red);
         PinWindowController* pin = PinManager::shared().pin(image, QSizeF(8, 8), QUuid(), QRectF(10, 10, 40, 40));
         const bool listed = CaptureExclusion::pinWindowNumbers().contains(std::uint32_t(pin->window()->winId()));
         PinManager::shared().closeAll();
         return listed;
       },
       true},
      {"ShellServices::toggleRecording", shell(&ShellServices::toggleRecording), true},
      {"ShellServices::beginRecordingSelection", shell(&ShellServices::beginRecordingSelection), true},
      {"ShellServices::recordingBusy", shell(&ShellServices::recordingBusy), true},
      {"ShellServices::addRecordingMarker", shell(&ShellServices::addRecordingMarker), true,
       [] { perform(AppAction::addRecordingMarker); }},
      {"ShellServices::checkUnfinishedRecordings", shell(&ShellServices::checkUnfinishedRecordings), true},
      {"ShellServices::stopRecording", shell(&ShellServices::stopRecording), true},
      {"ShellServices::recordingElapsed", shell(&ShellServices::recordingElapsed), true},
      {"RecordingRecovery::announceRecovered",
       [] { return bool(RecordingRecovery::hooks().announceRecovered); }, true},
      {"ShellServices::showPhoneCapture", shell(&ShellServices::showPhoneCapture), false, [] { perform(AppAction::phone); }},

      // windows
      {"ShellServices::showMainWindow", shell(&ShellServices::showMainWindow), true, [] { perform(AppAction::openHistory); }},
      {"MainWindowServices::perform", mainWindow(&MainWindowServices::perform), true},
      {"MainWindowServices::unavailableShortcuts", mainWindow(&MainWindowServices::unavailableShortcuts), true},
      {"MainWindowServices::snapshotPermissions", mainWindow(&MainWindowServices::snapshotPermissions), true},
      {"MainWindowServices::requestScreenRecording", mainWindow(&MainWindowServices::requestScreenRecording), true},
      {"MainWindowServices::showSettings", mainWindow(&MainWindowServices::showSettings), true},
      {"MainWindowServices::showWorkWindow", mainWindow(&MainWindowServices::showWorkWindow), true},
      {"MainWindowServices::workWindowsChanged", mainWindow(&MainWindowServices::workWindowsChanged), true},
      {"MainWindowServices::startDelayedAreaCapture", mainWindow(&MainWindowServices::startDelayedAreaCapture), true},
      {"MainWindowServices::beginRecordingSelection", mainWindow(&MainWindowServices::beginRecordingSelection), true},
      {"MainWindowServices::whatsNew", [] {
         const MainWindowServices& s = MainWindowServices::shared();
         return s.whatsNewShouldShow && s.whatsNewMarkSeen && s.whatsNewItems && s.makeWhatsNewCard && s.setWhatsNewRows;
       }, true},
      {"MainWindowServices::tutorialSummaries", mainWindow(&MainWindowServices::tutorialSummaries), false},
      {"MainWindowServices::openTutorial", mainWindow(&MainWindowServices::openTutorial), false},
      {"MainWindowServices::deleteTutorial", mainWindow(&MainWindowServices::deleteTutorial), false},
      {"MainWindowServices::openGuideFile", mainWindow(&MainWindowServices::openGuideFile), false},
      {"PermissionSummary::setSystem",
       [] { return bool(MainUI::PermissionSummary::system().screenRecordingGranted); }, true},
      {"ShellServices::showOnboarding", shell(&ShellServices::showOnboarding), false,
       [] { AppDelegate().applicationShouldHandleReopen(); }},
      {"ShellServices::showSettings", shell(&ShellServices::showSettings), false, [] { AppDelegate().openSettings(); }},

      // opening pictures and files
      {"ShellServices::showOpenPanel", shell(&ShellServices::showOpenPanel), true, [] { perform(AppAction::openImage); }},
      {"ShellServices::openFile", shell(&ShellServices::openFile), true,
       [] { AppActions::handle(QUrl(QStringLiteral("pictavo://open?path=/tmp/a.png")), ShellSettings::shared()); }},
      {"ShellServices::openClipboard", shell(&ShellServices::openClipboard), true, [] { perform(AppAction::openClipboard); }},
      {"ShellServices::canOpen", shell(&ShellServices::canOpen), true},
      {"ShellServices::openPictures", shell(&ShellServices::openPictures), true},
      {"ShellServices::pinDocument", shell(&ShellServices::pinDocument), true},
      {"ShellServices::importPreset", shell(&ShellServices::importPreset), true},
      {"ShellServices::openGuide", shell(&ShellServices::openGuide), false, [] { openFile(QStringLiteral("a.orbeniguide")); }},
      {"ShellServices::importProject", shell(&ShellServices::importProject), true},

      {"EditorHooks::showWindow", [] { return bool(EditorHooks::shared().showWindow); }, true},

      // quitting
      {"ShellServices::reviewUnsavedChanges", shell(&ShellServices::reviewUnsavedChanges), true},
      {"ShellServices::prepareForQuit", shell(&ShellServices::prepareForQuit), true},

      // assistant tools
      {"MCPService::setToolboxFactory", assistantToolsInstalled, true},
      {"MCPToolboxActions::announceClient", toolbox(&MCPToolboxActions::announceClient), true},
      {"MCPToolboxActions::copyToClipboard", toolbox(&MCPToolboxActions::copyToClipboard), true},
      {"MCPToolboxActions::copyCapture", toolbox(&MCPToolboxActions::copyCapture), true},
      {"MCPToolboxActions::pinDocument", toolbox(&MCPToolboxActions::pinDocument), true},
      {"MCPToolboxActions::pinClipboard", toolbox(&MCPToolboxActions::pinClipboard), true},
      {"MCPToolboxActions::openEditor", toolbox(&MCPToolboxActions::openEditor), true},
      {"MCPToolboxActions::openRecording", toolbox(&MCPToolboxActions::openRecording), true},
      {"MCPToolboxActions::openWindow", toolbox(&MCPToolboxActions::openWindow), true},
      {"MCPToolboxActions::showCountdown", toolbox(&MCPToolboxActions::showCountdown), true},
      {"MCPToolboxActions::frontmostApp", toolbox(&MCPToolboxActions::frontmostApp), true},
      {"MCPToolboxActions::recognize", toolbox(&MCPToolboxActions::recognize), true},
      {"MCPToolboxActions::lastCaptureArea", toolbox(&MCPToolboxActions::lastCaptureArea), true},
      {"MCPToolboxActions::videoEdit", toolbox(&MCPToolboxActions::videoEdit), true},
      {"MCPPhoneServices::makePhoneSource",
       [] { return bool(assistantToolboxActions(ShellServices::shared()).phones.makePhoneSource); }, false},
      {"MCPToolboxActions::scrollingSession",
       [] { return assistantToolboxActions(ShellServices::shared()).scrollingSession.isComplete(); }, false},
      {"MCPToolbox phones", toolAnswers("list_phones", "{}"), false},
      {"MCPToolbox scrolling capture", toolAnswers("scrolling_capture", "{}"), false},
      {"MCPToolboxActions::screenshotSession",
       [] { return assistantToolboxActions(ShellServices::shared()).screenshotSession.isComplete(); }, true},
      {"MCPToolbox recorder", toolAnswers("get_recording_status", R"({})"), true},

      // history page
      {"LibraryPageServices::captureNow", [] { return bool(LibraryPageServices::shared().captureNow); }, true},
      {"LibraryPageServices::importProject", [] { return bool(LibraryPageServices::shared().importProject); }, true},
      {"LibraryPageServices::areaShortcut", [] { return bool(LibraryPageServices::shared().areaShortcut); }, true},

      // video editor and export
      {"RecordingLibrary::setDefaultVideoEdit",
       [] { return RecordingLibrary::defaultVideoEdit() == VideoEdit{}.toJson(); }, true},
      {"RecordingHooks::openEditor", [] { return bool(RecordingHooks::openEditor()); }, false},
      {"RecordingHooks::makeGIF", [] { return bool(RecordingHooks::makeGIF()); }, true},
      {"VideoExport::gifWriter", [] { return bool(VideoExport::gifWriter()); }, true},
      {"RecordingHooks::renderShareable", [] { return bool(RecordingHooks::renderShareable()); }, true},
      {"RecordingHooks::drawsOverlaysOnly", [] { return bool(RecordingHooks::drawsOverlaysOnly()); }, true},
  };
}

QString shownToastTitle() {
  QCoreApplication::processEvents();
  HUDPanel* panel = Toast::panel();
  if (!panel || !panel->isVisible()) return {};
  auto* title = panel->findChild<QLabel*>(QStringLiteral("toast.title"));
  return title ? title->text() : QString();
}

class StartupWiringTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ShellSettings::shared().setAllowURLAutomation(true);
    ShellSettings::shared().setConfirmUnattendedURLActions(false);
    installInterfaceServices();
  }
};

TEST_F(StartupWiringTest, EachSeamIsFilledExactlyWhenItsSubsystemIsBuilt) {
  for (const Seam& seam : seams()) EXPECT_EQ(seam.filled(), seam.expected) << seam.name;
}

TEST_F(StartupWiringTest, TheActionOfAnEmptySeamSaysSoVisibly) {
  for (const Seam& seam : seams()) {
    if (seam.filled() || !seam.use) continue;
    Toast::hide();
    QCoreApplication::processEvents();
    seam.use();
    EXPECT_EQ(shownToastTitle(), QStringLiteral("Not available yet")) << seam.name;
  }
  Toast::hide();
}

TEST_F(StartupWiringTest, AnOpenedPresetFileJoinsTheSavedPresets) {
  const QString path = QString::fromLocal8Bit(std::getenv("TMPDIR")) + QStringLiteral("/Paper.pictavopreset");
  const AppearancePreset preset{1, QStringLiteral("Paper"), BeautifyStyle{}, std::nullopt};
  ASSERT_TRUE(preset.write(path.toStdString()));
  const auto before = AppSettings::shared().beautifyPresets<BeautifyPreset>().size();
  Toast::hide();
  OpenedURLs::route({QUrl::fromLocalFile(path)}, ShellSettings::shared());
  ASSERT_TRUE(processEventsUntil([] { return shownToastTitle() == QStringLiteral("Preset imported"); }));
  EXPECT_EQ(AppSettings::shared().beautifyPresets<BeautifyPreset>().size(), before + 1);
  Toast::hide();
}

}  // namespace
}  // namespace pictavo
