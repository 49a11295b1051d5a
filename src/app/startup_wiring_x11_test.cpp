// Which seams the running application fills after the start-up code that `main` runs. Every member of every
// hooks struct is walked: it is filled, or the table below names the unbuilt subsystem that will fill it. A
// subsystem that joins the build fills its hooks at start-up and drops its rows here.
#include "app/app_actions.h"
#include "app/image_services.h"
#include "capture/delivery/quickpanel/quick_capture_panel.h"
#include "capture/scrolling/scroll_capture_controller.h"
#include "capture/session/model/capture_options.h"
#include "app/app_delegate.h"
#include "onboarding/onboarding_services.h"
#include "onboarding/onboarding_window.h"
#include "onboarding/onboarding_window_controller.h"
#include "app/app_windows.h"
#include "guides/editor/tutorial_editor_window.h"
#include "guides/recorder/step_recorder.h"
#include "editor/canvas/editor_warm_up.h"
#include "editor/window/editor_hooks.h"
#include "editor/window/editor_window.h"
#include "editor/window/project_editor_controller.h"
#include "capture/store/capture_document.h"
#include "capture/store/capture_store.h"
#include "capture/store/pasted_image.h"
#include "capture/store/step_timeline.h"
#include "app/interface_services.h"
#include "library/library_page_services.h"
#include "app/opened_urls.h"
#include "app/shell_services.h"
#include "app/assistant_toolbox_services.h"
#include "capture/delivery/delivery_hooks.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/widgets/feedback/notice_center.h"
#include "capture/engine/capture_exclusion.h"
#include "capture/engine/capture_platform.h"
#include "capture/engine/recording/ffmpeg_log.h"
#include "capture/engine/recording/recording_writer.h"
#include "capture/overlay/toolbar/screen_color_sampler.h"
#include "mainui/permission_summary.h"
#include "mainwindow/main_window_services.h"
#include "phone/phone_window.h"
#include "pins/inspector/pixel_inspector_window.h"
#include "pins/pin_hooks.h"
#include "pins/pin_manager.h"
#include "pins/pin_panel.h"
#include "pins/pin_window_controller.h"
#include "assistant/server/mcp_service.h"
#include "capture/session/screenshot_coordinator.h"
#include "capture/session/session_services.h"
#include "annotate/appearance_preset.h"
#include "annotate/text_recognizer.h"
#include "foundation/settings/app_settings.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/kept_settings.h"
#include "capture/delivery/delivery_hooks.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/widgets/feedback/notice_center.h"
#include "capture/engine/window_shadow_memory.h"
#include "capture/delivery/delivery_hooks.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/widgets/feedback/notice_center.h"
#include "capture/store/recording_actions.h"
#include "recording/session/recording_recovery.h"
#include "foundation/image/image_encoder.h"
#include "foundation/widgets/feedback/toast.h"
#include "foundation/widgets/surfaces/hud_panel.h"
#include "capture/delivery/quickpanel/quick_look_window.h"
#include "media/export/video_export.h"
#include "media/export/video_export_captions.h"
#include "media/scene/video_edit.h"
#include "recording/session/recording_services.h"
#include "video/editor/editing/video_editor_exports.h"
#include "video/editor/video_editor_window_controller.h"
#include "voice/spoken_label_controller.h"
#include "recording/interface/coordinator/recording_coordinator.h"
#include "recording/interface/coordinator/recording_session_chrome.h"
#include "recording/interface/live/recording_live_controls.h"
#include "recording/interface/recording_devices.h"
#include "settings/settings_services.h"
#include "sharing/sharing.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <utility>

namespace pictavo {
namespace {

struct Seam {
  const char* name;
  std::function<bool()> filled;
  bool expected;
};

void dispatchOutcome(const Outcome& outcome) { ScreenshotCoordinator::shared().dispatch(outcome, false); }

QString localFile(const QString& name, const QByteArray& contents) {
  const QString path = QString::fromLocal8Bit(std::getenv("TMPDIR")) + QLatin1Char('/') + name;
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(contents);
  return path;
}

void openFile(const QString& name, const QByteArray& contents) {
  OpenedURLs::route({QUrl::fromLocalFile(localFile(name, contents))}, ShellSettings::shared());
}

// The assistant tools: until they are installed, every request is answered with the sentence that says so; once
// they are, a request as the relay writes it is answered by its tool.
bool assistantToolsInstalled() {
  AppSettings::shared().setAllowMCP(true);
  std::optional<MCPToolResult> answer;
  MCPService::shared().toolbox().handle(R"({"client":"wiring","tool":"list_displays","arguments":{}})",
                                        [&](const MCPToolResult& result) { answer = result; });
  processEventsUntil([&] { return answer.has_value(); });
  return answer && !answer->isError() && answer->joinedText().find("\"displays\"") != std::string::npos;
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

// Whether a step the capture engine marks reaches an open run of `timeline`.
bool reachesTimeline(StepTimeline& timeline, const char* step) {
  const auto steps = timeline.steps();
  timeline.end();
  return std::any_of(steps.begin(), steps.end(), [step](const StepTimeline::Step& s) { return s.name == step; });
}

// What start-up must make work beyond the hooks structs: installed services, defaults and tool answers.
std::vector<Seam> seams() {
  return {
      {"SpokenLabelServices asks for the microphone through the permissions",
       [] { return bool(SpokenLabelController::liveServices().requestMicrophone); }, true},
      {"SpokenLabelServices lists the microphones again before saying one is missing",
       [] { return bool(SpokenLabelController::liveServices().refreshMicrophone); }, true},
      {"RecordingDevices::onListed tells the permission observers of every listing",
       [] { return bool(RecordingDevices::onListed()); }, true},
      {"ImageEncoder WebP", [] { return bool(ImageEncoder::encode(QImage(4, 4, QImage::Format_RGB32), ImageFormat::webp, false, 1)); }, true},
      {"WindowCaptureGeometry::bodyRect",
       [] {
         QImage window(40, 30, QImage::Format_ARGB32_Premultiplied);
         window.fill(Qt::white);
         return WindowCaptureGeometry::bodyRect(window, QSize(40, 30)).has_value();
       },
       true},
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
      {"TextRecognizer::setPreferredLanguages", [] { return TextRecognizer::hasPreferredLanguages(); }, true},
      {"FFmpegLog::install", [] { return FFmpegLog::isInstalled(); }, true},
      {"CapturePlatform::setMarkers: the engine's steps reach the shortcut's timeline",
       [] {
         CaptureLatency::begin();
         CapturePlatform::markShortcut("grab.done");
         return reachesTimeline(CaptureLatency::timeline(), "grab.done");
       },
       true},
      {"CapturePlatform::setMarkers: the engine's steps reach the delivery's timeline",
       [] {
         DeliveryLatency::begin("grabbed");
         CapturePlatform::markDelivery("list.kept");
         return reachesTimeline(DeliveryLatency::timeline(), "list.kept");
       },
       true},
      {"CaptureStore::onDamagedEntryKept", [] { return CaptureStore::shared().observesDamagedEntries(); }, true},
      {"PastedImage::setClipboardReader (X11)", [] { return PastedImage::hasClipboardReader(); }, true},
      {"CaptureStore::setRecognitionStarter", [] { return CaptureStore::shared().startsRecognition(); }, true},
      {"CaptureStore::setShareCopySweep", [] { return CaptureStore::shared().sweepsShareCopies(); }, true},
      {"CaptureUI::setPresenter shows errors as notices",
       [] {
         const std::size_t before = NoticeCenter::shared().cards().size();
         CaptureUI::present(toPlatformError(CaptureError::imageUnavailable()));
         const auto& cards = NoticeCenter::shared().cards();
         const bool shown = cards.size() == before + 1;
         if (shown) NoticeCenter::shared().dismiss(cards.back().panel);
         return shown;
       },
       true},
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
      {"RecordingCoordinator::chrome (session chrome)",
       [] { return dynamic_cast<RecordingSessionChrome*>(&RecordingCoordinator::shared().chrome()) != nullptr; }, true},
      {"PermissionSummary::setSystem",
       [] { return bool(MainUI::PermissionSummary::system().screenRecordingGranted); }, true},
      {"MCPService::setToolboxFactory", assistantToolsInstalled, true},
      {"MCPToolbox phones", toolAnswers("list_phones", "{}"), true},
      {"MCPToolbox scrolling capture", toolAnswers("scrolling_capture", "{}"), true},
      {"MCPToolbox recorder", toolAnswers("get_recording_status", R"({})"), true},
      {"MCPToolbox start_screen_recording", toolAnswers("start_screen_recording", R"({"target":"region","x":-30000,"y":-30000,"width":10,"height":10})"), true},
      {"MCPToolbox stop_screen_recording", toolAnswers("stop_screen_recording", R"({})"), true},
      {"RecordingLibrary::setDefaultVideoEdit",
       [] { return RecordingLibrary::defaultVideoEdit() == VideoEdit{}.toJson(); }, true},
      {"RecordingHooks::openEditor", [] { return bool(RecordingHooks::openEditor()); }, true},
      {"RecordingServices::editorWarmUp", [] { return bool(RecordingServices::editorWarmUp()); }, true},
      {"EditorWarmUp::setJob renders through the scene renderer", [] { return EditorWarmUp::hasJob(); }, true},
      {"EditorWarmUp::setSkipsWarmUp takes the recorder's answer",
       [] {
         auto& skips = RecordingWriter::skipsWarmUp();
         const auto kept = skips;
         skips = [] { return true; };
         const bool follows = EditorWarmUp::skipsNow();
         skips = kept;
         return follows && !EditorWarmUp::skipsNow();
       },
       true},
      {"RecordingWriter::phoneIsRecording", [] { return bool(RecordingWriter::phoneIsRecording()); }, true},
      {"QuickLookWindow::moviePlayer", [] { return bool(QuickLookWindow::moviePlayer()); }, true},
      {"Sharing::openWith", [] { return bool(Sharing::openWith()); }, true},
      {"RecordingHooks::makeGIF", [] { return bool(RecordingHooks::makeGIF()); }, true},
      {"VideoExport::gifWriter", [] { return bool(VideoExport::gifWriter()); }, true},
      {"VideoExportCaptions::loader", [] { return bool(VideoExportCaptions::loader()); }, true},
      {"VideoEditorExports::sharePresenter", [] { return bool(VideoEditorExports::sharePresenter()); }, true},
      {"RecordingHooks::renderShareable", [] { return bool(RecordingHooks::renderShareable()); }, true},
      {"RecordingHooks::drawsOverlaysOnly", [] { return bool(RecordingHooks::drawsOverlaysOnly()); }, true},
      {"RecordingHooks::changesNothing", [] { return bool(RecordingHooks::changesNothing()); }, true},
      {"RecordingHooks::copyToDragFolder", [] { return bool(RecordingHooks::copyToDragFolder()); }, true},
  };
}

// The hooks no start-up code fills because the subsystem that will is not built yet. A hook missing here
// must be filled at start-up; a hook listed here but filled is a stale row.
const std::map<std::string, std::string>& notBuilt() {
  static const std::map<std::string, std::string> table = {
  };
  return table;
}

// What the user does that reaches an empty hook; it must say "Not available yet" visibly.
const std::map<std::string, std::function<void()>>& emptyHookUses() {
  static const std::map<std::string, std::function<void()>> uses = {
  };
  return uses;
}

struct Hook {
  std::string name;
  bool filled;
};

template <class Hooks>
void collect(std::vector<Hook>& into, const char* owner, Hooks& hooks) {
  hooks.forEachHook([&](const char* member, const auto& hook) {
    into.push_back({std::string(owner) + "::" + member, bool(hook)});
  });
}

// Every member of every hooks struct, as the running application leaves it after start-up.
std::vector<Hook> everyHook() {
  std::vector<Hook> hooks;
  AppDelegate::LaunchSteps steps = AppDelegate().liveSteps();
  collect(hooks, "LaunchSteps", steps);
  collect(hooks, "ShellServices", ShellServices::shared());
  collect(hooks, "SessionServices", SessionServices::shared());
  collect(hooks, "MainWindowServices", MainWindowServices::shared());
  collect(hooks, "SettingsServices", SettingsServices::shared());
  collect(hooks, "OnboardingServices", OnboardingServices::shared());
  collect(hooks, "DeliveryHooks", DeliveryHooks::shared());
  collect(hooks, "QuickCapturePanel::Hooks", QuickCapturePanel::shared().hooks);
  collect(hooks, "RecordingCoordinator::Hooks", RecordingCoordinator::shared().hooks);
  if (auto* chrome = dynamic_cast<RecordingSessionChrome*>(&RecordingCoordinator::shared().chrome()))
    collect(hooks, "RecordingLiveControls::ExtraWindows", chrome->live().extraWindows());
  collect(hooks, "EditorHooks", EditorHooks::shared());
  collect(hooks, "VideoEditorHooks", VideoEditorHooks::shared());
  collect(hooks, "TutorialEditorWindow::Hooks", TutorialEditorWindow::hooks());
  collect(hooks, "StepRecorder::Hooks", StepRecorder::shared().hooks);
  collect(hooks, "PinHooks", PinHooks::shared());
  collect(hooks, "ScrollCaptureController::Platform", ScrollCaptureController::shared().platform());
  collect(hooks, "LibraryPageServices", LibraryPageServices::shared());
  collect(hooks, "RecordingPresenter", RecordingPresenter::shared());
  collect(hooks, "RecordingRecovery::Hooks", RecordingRecovery::hooks());
  collect(hooks, "ImageServices", ImageServices::shared());
  collect(hooks, "PhoneWindowServices", PhoneWindowServices::shared());
  collect(hooks, "PhoneRecordingServices", PhoneWindowServices::shared().recording);
  MCPToolboxActions actions = assistantToolboxActions(ShellServices::shared());
  collect(hooks, "MCPToolboxActions", actions);
  collect(hooks, "MCPPhoneServices", actions.phones);
  collect(hooks, "MCPScreenshotSession", actions.screenshotSession);
  collect(hooks, "MCPScrollingSession", actions.scrollingSession);
  return hooks;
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
    keptShell.emplace(ShellSettings::shared().defaults());
    keptApp.emplace(AppSettings::shared().defaults());
    ShellSettings::shared().setAllowURLAutomation(true);
    ShellSettings::shared().setConfirmUnattendedURLActions(false);
    installInterfaceServices();
  }
  static void TearDownTestSuite() {
    keptApp.reset();
    keptShell.reset();
  }
  // An editor left open would cover the screen of a later test, whose clicks would land on it.
  void TearDown() override {
    for (ProjectEditorController* editor : ProjectEditorController::openEditors()) editor->window()->closeNow();
    processEventsUntil([] { return false; }, std::chrono::milliseconds(20));
  }
  inline static std::optional<testing::KeptSettings> keptShell, keptApp;
};

TEST_F(StartupWiringTest, EachSeamIsFilledExactlyWhenItsSubsystemIsBuilt) {
  for (const Seam& seam : seams()) EXPECT_EQ(seam.filled(), seam.expected) << seam.name;
}

TEST_F(StartupWiringTest, EveryHookIsFilledOrWaitsForANamedSubsystem) {
  std::set<std::string> seen;
  for (const Hook& hook : everyHook()) {
    seen.insert(hook.name);
    const auto row = notBuilt().find(hook.name);
    if (hook.filled) {
      EXPECT_TRUE(row == notBuilt().end()) << hook.name << " is filled, yet listed as waiting for " << row->second;
    } else {
      EXPECT_TRUE(row != notBuilt().end()) << hook.name << " is empty after start-up and no unbuilt subsystem claims it";
    }
  }
  // A row for a hook that no longer exists would hide nothing but mislead the reader.
  for (const auto& [name, subsystem] : notBuilt()) EXPECT_TRUE(seen.contains(name)) << name << " names no hook";
}

TEST_F(StartupWiringTest, TheActionOfAnEmptySeamSaysSoVisibly) {
  std::map<std::string, bool> filled;
  for (const Hook& hook : everyHook()) filled[hook.name] = hook.filled;
  for (const auto& [name, use] : emptyHookUses()) {
    ASSERT_TRUE(filled.contains(name)) << name;
    if (filled[name]) continue;
    Toast::hide();
    QCoreApplication::processEvents();
    use();
    EXPECT_EQ(shownToastTitle(), QStringLiteral("Not available yet")) << name;
  }
  Toast::hide();
}

TEST_F(StartupWiringTest, ReopeningBeforeTheGuideIsDoneOpensTheGuide) {
  ShellSettings::shared().setOnboardingCompleted(false);
  auto shown = std::make_shared<std::vector<MainPage>>();
  const auto live = std::exchange(ShellServices::shared().showMainWindow, [shown](MainPage page) { shown->push_back(page); });
  Toast::hide();
  AppDelegate().applicationShouldHandleReopen();
  ShellServices::shared().showMainWindow = live;
  EXPECT_TRUE(shown->empty());
  EXPECT_TRUE(OnboardingWindowController::shared().window()->isVisible());
  EXPECT_NE(shownToastTitle(), QStringLiteral("Not available yet"));
  OnboardingWindowController::shared().window()->hide();
}

TEST_F(StartupWiringTest, ARecognisedOutcomeOpensDeliverysRecognisedTextWindow) {
  auto opened = std::make_shared<int>(0);
  const auto live = std::exchange(DeliveryHooks::shared().showRecognizedText,
                                  [opened](const QImage&, const std::optional<QString>&) { ++*opened; });
  dispatchOutcome(SessionOutcome::Recognized{QImage(4, 4, QImage::Format_RGB32), std::nullopt});
  DeliveryHooks::shared().showRecognizedText = live;
  EXPECT_EQ(*opened, 1);
}

TEST_F(StartupWiringTest, AGuideFileHandedToTheApplicationOpensInTheGuideEditor) {
  TutorialDocument guide;
  guide.title = QStringLiteral("Handed over");
  openFile(QStringLiteral("handed.orbeniguide"), QByteArray::fromStdString(*guide.encoded()));
  ASSERT_TRUE(processEventsUntil([&] { return TutorialEditorWindow::editor(guide.id) != nullptr; }));
  TutorialEditorWindow* editor = TutorialEditorWindow::editor(guide.id);
  EXPECT_EQ(editor->windowTitle(), QStringLiteral("Handed over"));
  EXPECT_TRUE(AppWindows::shared().regular()) << "shown as a work window";
  editor->close();
}

TEST_F(StartupWiringTest, TheTrayOffersThePreviousAreaOnceThereIsOne) {
  const auto& has = ShellServices::shared().hasPreviousCaptureArea;
  ASSERT_TRUE(has);
  EXPECT_FALSE(has());
  CaptureOptions(AppSettings::shared()).setLastCaptureArea(QRectF(10, 10, 200, 100));
  EXPECT_TRUE(has());
}

TEST_F(StartupWiringTest, ACaptureTheHistoryRefusedOpensUnsavedInTheEditor) {
  QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::darkCyan);
  const auto document = CaptureDocument::make(image, QSizeF(40, 30), {}, QStringLiteral("Refused"), CaptureKind::area,
                                              std::nullopt);
  ASSERT_TRUE(document);
  ASSERT_FALSE(DeliveryHooks::shared().showEditor(document->id));
  DeliveryHooks::shared().openUnsaved(*document);
  EXPECT_TRUE(DeliveryHooks::shared().showEditor(document->id));
  // Nothing is lost: closing it asks first.
  EXPECT_TRUE(ProjectEditorController::hasUnsavedChanges());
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
