#include "app/editor_installation.h"

#include "app/app_quit_preparation.h"
#include "app/app_windows.h"
#include "app/guides_installation.h"
#include "app/phone_installation.h"
#include "app/recording_session_launch.h"
#include "app/scrolling_installation.h"
#include "app/shell_services.h"
#include "app/shell_text.h"
#include "capture/delivery/delivery_hooks.h"
#include "capture/delivery/quickpanel/quick_capture_panel.h"
#include "capture/session/screenshot_coordinator.h"
#include "capture/session/session_services.h"
#include "capture/store/capture_store.h"
#include "editor/window/editor_hooks.h"
#include "editor/window/project_editor_controller.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/widgets/feedback/notice_center.h"

namespace pictavo {
namespace {

// A fresh capture not yet in the history opens as unsaved, so that closing it asks first.
void openDocument(const CaptureDocument& document, std::optional<EditorInspectorTab> tab = std::nullopt) {
  if (!CaptureStore::shared().entry(document.id)) {
    ProjectEditorController::openUnsaved(document);
    if (tab) ProjectEditorController::open(document, *tab);
    return;
  }
  if (tab) return ProjectEditorController::open(document, *tab);
  ProjectEditorController::open(document);
}

}  // namespace

void installEditor(ShellServices& services) {
  EditorHooks& hooks = EditorHooks::shared();
  hooks.showWindow = [](QWidget* window) { WorkWindowController(window).showWindow(); };
  hooks.registerHidden = [](QWidget* window) { AppWindows::shared().registerHidden(window); };
  hooks.registerWindow = [](QWidget* window) { AppWindows::shared().registerWindow(window); };
  hooks.notAvailable = notAvailable;
  // The editor's "Insert Screenshot" runs an area capture on the overlay and takes its document back.
  hooks.captureForInsertion = [](std::function<void(EditorHooks::InsertionResult)> done) {
    return ScreenshotCoordinator::shared().captureForInsertion(
        [done = std::move(done)](std::expected<std::optional<CaptureDocument>, CaptureError> taken) {
          if (taken) return done(*taken);
          done(std::unexpected(toPlatformError(taken.error())));
        });
  };

  services.openEditor = [](const QUuid& id) {
    // An already open editor comes to front without reading the history again.
    if (ProjectEditorController::showEditor(id)) return;
    CaptureStore::shared().loadDocument(id, [](std::expected<CaptureDocument, StoreError> loaded) {
      if (!loaded) return CaptureUI::present(loaded.error());
      ProjectEditorController::open(*loaded);
    });
  };
  services.reviewUnsavedChanges = [] { return ProjectEditorController::reviewUnsavedChanges(); };
  // A phone recording is filed before the screen recording is finished.
  const auto finishRecordings = [](std::function<void(bool)> reply) {
    finishPhoneForQuit([reply](bool phoneClean) {
      finishRecordingForQuit([reply, phoneClean](bool clean) { reply(phoneClean && clean); });
    });
  };
  static AppQuitPreparation preparation(finishRecordings, finishStepsForQuit, finishScrollingForQuit,
                                        saveGuidesForQuit, [] {
                                          return !ProjectEditorController::hasUnsavedChanges() && guideEditorsSaved();
                                        });
  preparation.askQuitAnyway = AppQuitPreparation::confirmQuitAnyway;
  preparation.showNotice = [](const Notice& notice) -> std::function<void()> {
    QPointer<HUDPanel> card = NoticeCenter::shared().show(notice);
    return [card] {
      if (card) NoticeCenter::shared().dismiss(card);
    };
  };
  services.prepareForQuit = [](std::function<void(bool)> reply) { preparation.prepare(std::move(reply)); };
}

void installEditorOpeners() {
  DeliveryHooks& delivery = DeliveryHooks::shared();
  delivery.openEditor = [](const CaptureDocument& document) { openDocument(document); };
  // A capture the history refused stays open as unsaved work instead of being written to the same full disk.
  delivery.openUnsaved = [](const CaptureDocument& document) { ProjectEditorController::openUnsaved(document); };
  delivery.showEditor = [](const QUuid& id) { return ProjectEditorController::showEditor(id) != nullptr; };
  QuickCapturePanel::shared().hooks.openEditor = [](const CaptureDocument& document,
                                                    std::optional<QuickCapturePanel::EditorPane> pane) {
    openDocument(document, pane ? std::optional(EditorInspectorTab::beautify) : std::nullopt);
  };
  SessionServices::shared().openBeautify = [](const CaptureDocument& document) {
    openDocument(document, EditorInspectorTab::beautify);
  };
}

}  // namespace pictavo
