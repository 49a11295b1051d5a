#include "app/guides_installation.h"

#include "app/app_quit_preparation.h"
#include "app/app_windows.h"
#include "app/permissions.h"
#include "app/shell_services.h"
#include "app/shell_text.h"
#include "capture/engine/capture_exclusion.h"
#include "capture/engine/capture_platform.h"
#include "capture/delivery/capture_actions.h"
#include "editor/window/project_editor_controller.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/settings/app_settings.h"
#include "guides/editor/tutorial_editor_window.h"
#include "guides/recorder/clicked_element_lookup.h"
#include "guides/recorder/step_recorder.h"
#include "guides/tutorial_library.h"
#include "mainwindow/main_window_services.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/log/log.h"
#include "platform/x11/raw_input_reader.h"
#include "platform/x11/secure_input_monitor.h"
#include "recording/interface/coordinator/recording_coordinator.h"


#include <QThreadPool>

namespace pictavo {
namespace {

// The accessibility bus of the running step recording, for the titles of its steps.
std::weak_ptr<SecureInputMonitor>& stepElementBus() {
  static std::weak_ptr<SecureInputMonitor> bus;
  return bus;
}

// The X modifier state as the recorder names the keys.
Qt::KeyboardModifiers modifiersOf(std::uint16_t mask) {
  Qt::KeyboardModifiers modifiers;
  if (mask & 1) modifiers |= Qt::ShiftModifier;     // ShiftMask
  if (mask & 4) modifiers |= Qt::ControlModifier;   // ControlMask
  if (mask & 8) modifiers |= Qt::AltModifier;       // Mod1Mask
  if (mask & 64) modifiers |= Qt::MetaModifier;     // Mod4Mask: Super
  return modifiers;
}

// The session's mouse buttons from the process's one raw input reader, handed to the main thread, each with
// the pointer (root pixels) and modifiers as the reader read it. The accessibility bus listens as long.
std::shared_ptr<void> watchClicks(std::function<void(const StepMouseEvent&)> handler) {
  auto subscription = x11::RawInputReader::subscribe([handler](const x11::RawInputReader::Button& button) {
    if (button.button != 1 && button.button != 3) return;
    MainQueue::async([handler, button] {
      handler({button.pressed, button.button, button.pixel, button.onOwnWindow, button.time, modifiersOf(button.keyMask)});
    });
  });
  if (!subscription) return nullptr;
  struct Watch {
    x11::RawInputReader::Subscription clicks;
    std::shared_ptr<SecureInputMonitor> bus;
  };
  auto watch = std::make_shared<Watch>(Watch{std::move(subscription), SecureInputMonitor::start()});
  stepElementBus() = watch->bus;
  return watch;
}

// Wayland hands no application the clicks made in other applications' windows: says so when it doesn't.
bool clicksAreShared() {
  if (!Permissions::isUnavailable(Permission::inputMonitoring)) return true;
  Log(QStringLiteral("Guides")).info(QStringLiteral("step recording refused: this desktop shares no clicks"));
  Notice notice;
  notice.style = Notice::Style::error;
  notice.title = shellText("Step recording is not available on Wayland");
  notice.message =
      shellText("Step recording needs the clicks of the whole screen, which this desktop doesn't share with applications.");
  notice.key = QStringLiteral("guides.clicksNotShared");
  showNotice(notice);
  return false;
}

void installStepRecorder(ShellServices& services) {
  StepRecorder::Hooks& hooks = StepRecorder::shared().hooks;
  hooks.watchClicks = watchClicks;
  hooks.display = [] { return CapturePlatform::displayServer(); };
  hooks.describeElement = [](QPoint pixel, std::optional<std::uint32_t> process,
                              std::function<void(std::optional<QString>, std::optional<QString>)> done) {
    const std::shared_ptr<SecureInputMonitor> bus = stepElementBus().lock();
    return bus && describeClickedElement(*bus, pixel, process, [done](std::optional<QString> label, std::optional<QString> noun) {
             MainQueue::async([done, label, noun] { done(label, noun); });
           });
  };
  hooks.ownWindows = [] {
    std::vector<std::uint32_t> numbers;
    for (const CaptureExclusion::OwnWindow& window : CaptureExclusion::ownWindows()) numbers.push_back(window.number);
    return numbers;
  };
  hooks.canRecordScreen = [] { return Permissions::isGranted(Permission::screenRecording); };
  hooks.showsCursor = [] { return AppSettings::shared().showCursor(); };
  hooks.isQuitting = [] { return AppQuitPreparation::isQuitting(); };
  hooks.openGuide = [](const TutorialDocument& guide) { TutorialEditorWindow::open(guide, true); };
  hooks.showUnsavedGuide = [](const TutorialDocument& guide) {
    if (TutorialEditorWindow* editor = TutorialEditorWindow::open(guide, true)) editor->markChanged();
  };
  TutorialEditorWindow::hooks().isRecording = [] { return StepRecorder::shared().isRecording(); };
  TutorialEditorWindow::hooks().continueRecording = [](const TutorialDocument& guide) {
    if (!clicksAreShared()) return false;
    StepRecorder::shared().start(guide);
    return StepRecorder::shared().isRecording();
  };
  TutorialEditorWindow::hooks().isBeingRecorded = [](const QUuid& id) {
    const StepRecorder& recorder = StepRecorder::shared();
    return recorder.isRecording() && recorder.guide().id == id;
  };

  // A screen recording that ends while steps are recorded hands the tray back to the step recording.
  RecordingCoordinator::shared().hooks.otherActivity = [] { return StepRecorder::shared().activity(); };

  services.startStepRecording = [] {
    if (clicksAreShared()) StepRecorder::shared().start();
  };
  services.toggleStepRecordingPause = [] { StepRecorder::shared().togglePause(); };
  services.finishStepRecording = [] { StepRecorder::shared().stop(); };
}

}  // namespace

void installGuides(ShellServices& services) {
  // What a write cut short by a kill left in the guides folder (a guide imported halfway is as large as the
  // guide) goes at every launch, not only before the next save. It may run beside this run's first saves, so
  // it takes only what was written before the launch: one instance runs per user.
  QThreadPool::globalInstance()->start(
      [folder = TutorialLibrary::directory(), launched = std::filesystem::file_time_type::clock::now()] {
        TutorialLibrary::sweepLeftovers(folder, launched);
      });
  TutorialEditorWindow::hooks().showWindow = [](QWidget* window) { WorkWindowController(window).showWindow(); };
  TutorialEditorWindow::hooks().showImageEditor = [](const QUuid& id) {
    return ProjectEditorController::showEditor(id) != nullptr;
  };
  TutorialEditorWindow::hooks().openImageEditor = [](const CaptureDocument& document, const QString& saveTitle,
                                                     TutorialEditorWindow::ScreenshotWriteBack writeBack) {
    ProjectEditorController::open(document, saveTitle, std::move(writeBack));
  };
  TutorialEditorWindow::hooks().revealFile = [](const std::filesystem::path& file) { CaptureActions::revealFile(file); };
  installStepRecorder(services);

  MainWindowServices& main = MainWindowServices::shared();
  // Off the main thread, after the saves queued before it, so a listing never shows a guide half saved.
  main.tutorialSummaries = [](const std::filesystem::path& folder) {
    std::vector<MainWindowServices::Tutorial> list;
    TutorialLibrary::saveQueue().sync([&] {
      for (const TutorialSummary& summary : TutorialLibrary::summaries(folder)) {
        list.push_back({summary.id, summary.title, int(summary.stepCount), summary.createdAt, summary.updatedAt,
                        TutorialLibrary::thumbnailURL(summary.id, folder)});
      }
    });
    return list;
  };
  main.openTutorial = [](const std::filesystem::path& folder, const QUuid& id) {
    TutorialEditorWindow::openInBackground(id, folder);
  };
  main.deleteTutorial = [](const std::filesystem::path& folder, const QUuid& id) {
    if (auto deleted = TutorialLibrary::delete_(id, folder); !deleted) CaptureUI::present(deleted.error());
  };
  main.openGuideFile = [] { TutorialEditorWindow::openGuideFile(); };

  services.openGuide = [](const QString& path) {
    TutorialEditorWindow::openFileInBackground(path.toStdString(), TutorialLibrary::directory());
  };
}

void finishStepsForQuit(std::function<void(bool)> reply) { StepRecorder::shared().prepareForQuit(std::move(reply)); }

void saveGuidesForQuit(std::function<void(bool)> reply) { TutorialEditorWindow::saveAll(std::move(reply)); }

bool guideEditorsSaved() { return !TutorialEditorWindow::hasUnsavedEditors(); }

}  // namespace pictavo
