#include "app/interface_services.h"

#include "foundation/widgets/accessibility/accessible_ids.h"
#include "app/app_actions.h"
#include "app/hot_key_manager.h"

#include "app/assistant_toolbox_services.h"
#include "app/damaged_settings.h"
#include "app/editor_installation.h"
#include "app/guides_installation.h"
#include "app/main_window_installation.h"
#include "app/settings_installation.h"
#include "app/onboarding_installation.h"
#include "app/observability.h"
#include "app/open_image.h"
#include "app/permission_prompt.h"
#include "app/permissions.h"
#include "app/pin_installation.h"
#include "app/recognition_launch.h"
#include "app/recording_selection_launch.h"
#include "app/app_windows.h"
#include "app/phone_installation.h"
#include "app/scrolling_installation.h"
#include "app/shell_services.h"
#include "app/share_cache_installation.h"
#include "app/sharing_installation.h"
#include "app/sway_cards.h"
#include "app/video_editor_installation.h"
#include "app/video_editor_installation.h"
#include "app/video_export_installation.h"
#include "app/voice_installation.h"
#include "capture/session/model/capture_options.h"
#include "capture/session/model/window_capture.h"
#include "capture/session/screenshot_coordinator.h"
#include "capture/session/session_services.h"
#include "app/shell_settings.h"
#include "app/shell_text.h"
#include "annotate/appearance_preset.h"
#include "assistant/server/mcp_service.h"
#include "capture/delivery/capture_actions.h"
#include "capture/engine/capture_platform.h"
#include "capture/engine/recording/ffmpeg_log.h"
#include "capture/delivery/delivery_hooks.h"
#include "capture/delivery/quick_drag.h"
#include "capture/delivery/quickpanel/quick_capture_panel.h"
#include "capture/store/capture_index.h"
#include "capture/store/capture_store.h"
#include "capture/store/capture_work.h"
#include "capture/store/recording_actions.h"
#include "capture/store/step_timeline.h"
#include "foundation/clipboard/clipboard_hand_over.h"
#include "foundation/clipboard/clipboard_request.h"
#include "foundation/widgets/menus/menu_style.h"
#include "foundation/widgets/surfaces/standard_dialogs.h"
#include "foundation/clipboard/clipboard_take_back.h"
#include "foundation/image/image_encoder.h"
#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/raw_value.h"
#include "app/desktop_appearance_watch.h"
#include "foundation/widgets/feedback/capture_ui_presenter.h"
#include "foundation/widgets/feedback/notice_center.h"
#include "foundation/widgets/feedback/toast.h"
#include "imagelib/bridge/compressor_services.h"
#include "imagelib/bridge/image_compressor.h"
#include "imagelib/bridge/webp_encoder.h"
#include "library/library_page_services.h"
#include "media/export/recording_share_cache.h"
#include "media/scene/video_edit.h"
#include "recording/session/recording_recovery.h"
#include "recording/session/recording_services.h"
#include "recording/interface/coordinator/recording_coordinator.h"
#include "recording/interface/live/recording_live_controls.h"
#include "recording/interface/coordinator/recording_session_chrome.h"
#include "pins/inspector/pixel_inspector_window.h"
#include "pins/pin_hooks.h"
#include "platform/wayland/wayland_clipboard.h"
#include "recognition/window/ocr_window_controller.h"

#include <QClipboard>

#include <cerrno>
#include <QFileDialog>
#include <QPointer>
#include <QWidget>

namespace pictavo {
namespace {

void presentPermissionPrompt(const PermissionPromptRequest& request) {
  const std::optional<Permission> permission = enumFromRaw<Permission>(request.permission);
  if (!permission) return;
  PermissionPrompt::present(*permission, request.title, request.message, request.dismissTitle, request.key,
                            ShellSettings::shared(), PermissionPrompt::system(), request.onDismiss);
}

// The compressor's "Copied" toast is the widget kit's toast.
class KitCopiedToast final : public CopiedToastPresenter {
 public:
  int show(const QString& title, const std::optional<QString>& detail, const QString& symbol, double seconds) override {
    return static_cast<int>(Toast::show(title, detail, symbol, seconds));
  }
  bool update(int toast, const std::optional<QString>& detail, double seconds) override {
    return Toast::update(toast, detail, seconds);
  }
};

void showWarningCard(const QString& title, const QString& message, const QString& key, double autoDismiss) {
  Notice card;
  card.style = Notice::Style::warning;
  card.title = title;
  card.message = message;
  card.key = key;
  if (autoDismiss > 0) card.autoDismiss = autoDismiss;
  NoticeCenter::shared().show(card);
}

std::optional<std::filesystem::path> chooseSaveDestination(const QString& suggestedName, const QString& ext,
                                                           const std::optional<std::filesystem::path>& folder) {
  const QString start = folder ? QString::fromStdString((*folder / suggestedName.toStdString()).string())
                               : suggestedName;
  const QString filter = QStringLiteral("*.%1").arg(ext);
  const QString chosen = QFileDialog::getSaveFileName(nullptr, QString(), start, filter);
  if (chosen.isEmpty()) return std::nullopt;
  return std::filesystem::path(chosen.toStdString());
}

void installRecordingPresenter() {
  RecordingPresenter& presenter = RecordingPresenter::shared();
  presenter.showToast = [](const QString& title, const std::optional<QString>& detail, const QString& symbol) {
    Toast::show(title, detail, symbol);
  };
  presenter.showWarning = showWarningCard;
  presenter.chooseDestination = chooseSaveDestination;

  // The slow-work card stays until the queue is idle again.
  static QPointer<HUDPanel> slowWorkCard;
  CaptureWork::setNoticePresenter({
      [](const QString& title) {
        Notice card;
        card.title = title;
        card.message = L10n::localized(QStringLiteral("Large screenshots take a few seconds. You can keep working."));
        card.autoDismiss = CaptureWork::noticeAutoDismiss;
        card.key = CaptureWork::noticeKey;
        slowWorkCard = NoticeCenter::shared().show(card);
      },
      [] {
        if (slowWorkCard) NoticeCenter::shared().dismiss(slowWorkCard);
      },
  });
}

// The history the shell reads (newest first) and trims.
void installHistoryServices(ShellServices& services) {
  services.historyEntries = [](std::function<void(std::optional<std::vector<HistoryEntryRef>>)> answer) {
    CaptureIndex::shared()->entries([answer = std::move(answer)](const CaptureIndex::Listing& loaded) {
      if (!loaded) return answer(std::nullopt);
      std::vector<HistoryEntryRef> entries;
      entries.reserve((*loaded)->entries.size());
      for (const CaptureEntry& entry : (*loaded)->entries) entries.push_back({entry.id, entry.createdAt});
      answer(std::move(entries));
    });
  };
  services.removeExpired = [](int days) { CaptureStore::shared().removeExpired(days); };
}

// An opened preset file: read in the background, then added to the saved looks.
void importPresetFile(const QString& path) {
  using Loaded = std::expected<AppearancePreset, AppearancePresetError>;
  CaptureWork::perform<Loaded>(
      shellText("Loading…"), 0, true, [file = std::filesystem::path(path.toStdString())] { return AppearancePreset::load(file); },
      [](Loaded loaded) {
        const Loaded installed = AppearancePreset::importLoaded(loaded, std::nullopt, AppSettings::shared());
        if (!installed) return CaptureUI::present(installed.error());
        Toast::show(shellText("Preset imported"), installed->name);
      });
}

// Delivery hands telemetry and recordings to the shell; the editor's openers are installEditorOpeners'.
void installDeliveryHooks() {
  DeliveryHooks& hooks = DeliveryHooks::shared();
  hooks.trackCompleted = [](std::optional<CaptureKind> kind) {
    Observability::shared().track(Observability::Event::captureCompleted, std::nullopt, kind);
  };
  hooks.openRecording = [](const QUuid& id) { RecordingActions::openInEditor(id, CaptureStore::shared()); };
  // A copied recording is a file in the drag folder, cloned or copied: whoever pastes it may rewrite it in place.
  RecordingHooks::copyToDragFolder() = QuickDrag::copyFileReporting;
  // The tray's latest recording opens the same way as one opened from the history.
  ShellServices::shared().openRecording = hooks.openRecording;
  // The recognised-text window is a work window: shown through the shell's registry.
  OCRWindowController::setWindowPresenter([](QWidget* window) { WorkWindowController(window).showWindow(); });
  PixelInspectorWindow::setWindowPresenter([](QWidget* window) { WorkWindowController(window).showWindow(); });
  hooks.showRecognizedText = [](const QImage& image, const std::optional<QString>& title) {
    OCRWindowController::shared().show(image, title);
  };
  PinHooks::shared().recognizeText = [](const QImage& image, const QString& title) {
    OCRWindowController::shared().show(image, title);
  };
  ShellServices& services = ShellServices::shared();
  services.sweepDragFiles = [] { QuickDrag::sweep(QDateTime::currentDateTimeUtc()); };
  services.importProject = [](const QString& path) {
    CaptureActions::importProject(path.toStdString(), CaptureStore::shared());
  };
}

// The quick panel of recent captures: delivery shows it, the shell restores and warms it up.
void installQuickPanel(ShellServices& services) {
  DeliveryHooks::shared().showQuickPanel = [](const CaptureDocument& document, bool copied,
                                              const std::optional<QImage>& preview) {
    QuickCapturePanel::shared().show(document, copied, preview);
  };
  QuickCapturePanel::Hooks& hooks = QuickCapturePanel::shared().hooks;
  hooks.openHistory = [] {
    if (const auto& show = ShellServices::shared().showMainWindow) return show(MainPage::library);
    notAvailable(shellText("History"));
  };
  services.restoreRecentlyClosed = [] { return QuickCapturePanel::shared().restoreRecentlyClosed(); };
  services.canRestoreRecentlyClosed = [] { return QuickCapturePanel::shared().canRestore(); };
  services.warmUpQuickPanel = [] { QuickCapturePanel::shared().warmUp(); };
}

void installPictureOpening(ShellServices& services) {
  services.showOpenPanel = [] { OpenImage::showOpenPanel(OpenImage::defaultStore()); };
  services.openFile = [](const QString& path) { OpenImage::openFile(QUrl::fromLocalFile(path), OpenImage::defaultStore()); };
  services.openClipboard = [] { OpenImage::openClipboard(OpenImage::defaultStore()); };
  OpenImage::installClipboardReader();
  services.canOpen = [](const QString& path) { return OpenImage::canOpen(QUrl::fromLocalFile(path)); };
  services.openPictures = [](const QList<QUrl>& urls) { return OpenImage::openPictures(urls, OpenImage::defaultStore()); };
  services.pinDocument = [](const CaptureDocument& document) {
    CaptureActions::pin(document, [](std::optional<PlatformError> error) {
      if (error) CaptureUI::present(*error);
    });
  };
}

// The screenshot session answers the shell's capture actions; what it hands on that the shell owns goes
// back through the shell's hooks, looked up when used.
void installScreenshotSession(ShellServices& services) {
  SessionServices& session = SessionServices::shared();
  session.notAvailable = notAvailable;
  session.startStepRecording = [] { ShellServices::shared().startStepRecording(); };
  session.recordsSteps = [] { return !unavailableActions().contains(AppAction::recordSteps); };
  session.showPhoneCapture = [] { ShellServices::shared().showPhoneCapture(); };
  session.openRecordingSelection = [](const ScreenInfo&) {
    if (const auto& begin = ShellServices::shared().beginRecordingSelection) return begin(false);
    notAvailable(L10n::localized(QStringLiteral("Screen recording")));
  };
  services.startCapture = [](CaptureMode mode, std::optional<AfterCapture> then, double delay) {
    if (explainUnavailableMode(mode)) return;
    ScreenshotCoordinator::shared().start(mode, then, delay);
  };
  services.capturePreviousArea = [](std::optional<AfterCapture> then, double delay) {
    ScreenshotCoordinator::shared().capturePreviousArea(then, delay);
  };
  services.warmUpCapture = [] { ScreenshotCoordinator::shared().warmUp(); };
  services.hasPreviousCaptureArea = [] { return CaptureOptions(AppSettings::shared()).lastCaptureArea().has_value(); };
}

}  // namespace

// The History page reaches the shell's capture, open panel and shortcut text through its own seam.
void installHistoryPage(ShellServices& services) {
  LibraryPageServices& page = LibraryPageServices::shared();
  page.captureNow = [] { AppActions::perform(AppAction::captureArea); };
  page.importProject = [] {
    if (const auto& open = ShellServices::shared().showOpenPanel) return open();
    notAvailable(shellText("Import…"));
  };
  page.areaShortcut = [] {
    const auto combo = HotKeyManager::shared().shortcut(AppAction::captureArea);
    return combo ? combo->displayString() : QString();
  };
  page.warmUpRecordingEditor = [] {
    if (const auto& warm = RecordingServices::editorWarmUp()) warm();
  };
  page.unavailableFilters = [] {
    std::set<LibraryViewController::Filter> filters;
    const std::set<AppAction> cannot = unavailableActions();
    if (cannot.contains(AppAction::captureWindow)) filters.insert(LibraryViewController::Filter::window);
    if (cannot.contains(AppAction::captureScrolling)) filters.insert(LibraryViewController::Filter::scrolling);
    return filters;
  };
  (void)services;
}

// A recording's countdown, frame, pill, click rings, keystroke card, camera, notes and finishing card, and the
// password check its keys go through.
void installRecordingLiveControls() {
  RecordingCoordinator& coordinator = RecordingCoordinator::shared();
  auto chrome = std::make_unique<RecordingSessionChrome>(AppSettings::shared());
  // Nothing of ours is recorded: the share renders' pill is left out like the recording's own windows.
  chrome->live().extraWindows().sharePill = &RecordingShareCache::visiblePillWindow;
  coordinator.setChrome(std::move(chrome));
  coordinator.hooks.isSecureInput = &RecordingLiveControls::isSecureInput;
}

void installInterfaceServices() {
  FFmpegLog::install();
  serveAccessibleIds();
  // A copy X refused goes to wl-copy; when wl-copy cannot take it either, nothing holds it.
  wayland::WaylandClipboard::install([] {
    Notice notice;
    notice.style = Notice::Style::error;
    notice.title = shellText("Couldn't copy to the clipboard");
    notice.message = shellText("The desktop's clipboard didn't take the copy. Copy it again from History.");
    notice.autoDismiss = 12;
    notice.key = QStringLiteral("clipboard.handOver.failed");
    NoticeCenter::shared().show(notice);
  });
  ClipboardTakeBack::setCheck(wayland::WaylandClipboard::isTakeBack);
  SwayCards::install();
  ClipboardHandOver::setHandOver(wayland::WaylandClipboard::handOver);
  // X reports a change each time the keyboard moves to another X window there; a copy would be refused as stale.
  if (wayland::WaylandClipboard::countsChanges())
    ClipboardRequest::setChangeCountSource(wayland::WaylandClipboard::changeCount);
  // The engine's steps (a grab, a cached listing) join the shortcut's and the delivery's timelines.
  CapturePlatform::setMarkers(CaptureLatency::mark, DeliveryLatency::mark);
  DesktopAppearanceWatch::shared().start();
  // Menus, drop-down lists and Qt's own dialogs take the look of the window they open over.
  MenuStyle::followOwners();
  StandardDialogs::followAppearance();
  ImageEncoder::setWebPEncoder(WebPEncoder::encodeForExport);
  static KitCopiedToast copiedToast;
  ImageCompressor::setToastPresenter(&copiedToast);
  ShellServices& services = ShellServices::shared();
  services.showNotice = [](const Notice& notice) { NoticeCenter::shared().show(notice); };
  services.showToast = [](const ToastMessage& toast) {
    Toast::show(toast.title, toast.detail.isEmpty() ? std::nullopt : std::optional<QString>(toast.detail),
                toast.symbol);
  };
  services.presentError = [](const QString& message) {
    Notice notice;
    notice.style = Notice::Style::error;
    notice.title = message;
    NoticeCenter::shared().show(notice);
  };
  observeDamagedSettings(UserDefaults::standard());
  observeDamagedHistoryItems(CaptureStore::shared());
  installHistoryServices(services);
  services.importPreset = importPresetFile;
  CaptureUI::setPresenter(widgetPresenter(presentPermissionPrompt, [](const PlatformError& error) {
    Observability::shared().report(ReportedError::from(error));
  }));
  MCPService::shared().setNoticePresenter([](const MCPService::Notice& notice) {
    showWarningCard(notice.title, notice.message, notice.key, notice.autoDismissSeconds);
  });
  installEditor(services);
  installAssistantToolbox(services);
  installRecordingPresenter();
  // The history answers the empty edit for a recording that has none.
  RecordingLibrary::setDefaultVideoEdit(VideoEdit{}.toJson());
  installShareCache();
  installVideoExport();
  installVideoEditor();
  installDeliveryHooks();
  // Window capture finds window bodies (and their shadows) with the selection model's geometry.
  WindowCapture::install();
  installRecognition();
  installPictureOpening(services);
  installPins(services);
  installVoice();
  installScreenshotSession(services);
  installScrollingCapture();
  installPhoneCapture(services);
  installTextCapture();
  installQuickPanel(services);
  installSharing();
  installEditorOpeners();
  // Only the instance holding the single-instance lock gets here, so two scans never repair one folder.
  services.checkUnfinishedRecordings = [] { RecordingRecovery::recoverAtLaunch(); };
  installHistoryPage(services);
  installMainWindow(services);
  installSettings(services);
  installOnboarding(services);
  installGuides(services);
  installRecordingSelection(services);
  installRecordingLiveControls();
}

}  // namespace pictavo
