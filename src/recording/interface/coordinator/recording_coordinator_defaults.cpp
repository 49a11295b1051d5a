#include "recording/interface/coordinator/recording_coordinator.h"

#include "capture/session/screenshot_coordinator.h"
#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/accessibility/announcement.h"
#include "foundation/widgets/feedback/notice_center.h"
#include "foundation/widgets/feedback/toast.h"
#include "platform/sound/alert_sound.h"
#include "recording/interface/notes/recording_notes.h"
#include "recording/interface/recording_access.h"
#include "recording/interface/recording_selection_overlay.h"
#include "recording/interface/recording_selection_view.h"
#include "recording/interface/recording_setup_bar.h"

#include <QApplication>

namespace pictavo {
namespace {

QString defaultsText(const char* text) { return L10n::localized(QString::fromUtf8(text)); }

bool openOverlay(const RecordingOptions& options, const std::optional<RecordingLastSource>& lastSource,
                 RecordingCoordinator::Hooks::SelectionCallbacks callbacks) {
  auto& overlay = RecordingSelectionOverlay::shared();
  RecordingSelectionOverlay::Setup setup;
  setup.options = options;
  const auto& keys = RecordingAccess::canListenToKeys();
  setup.keystrokesAllowed = !keys || keys();
  setup.lastSource = lastSource;
  // The view is gone once the overlay answers, so the source to remember is read as it starts.
  auto source = std::make_shared<std::optional<RecordingLastSource>>();
  overlay.onStart = [start = callbacks.start, source](const RecordingTarget& target) { start(target, *source); };
  overlay.onCancel = callbacks.cancel;
  overlay.onChange = callbacks.change;
  overlay.begin(setup);
  RecordingSelectionView* view = overlay.view();
  if (!overlay.isOpen() || !view) return false;
  view->onStart = [view, source, inner = view->onStart](const RecordingTarget& target) {
    *source = view->lastSource();
    if (inner) inner(target);
  };
  view->onSelectionChange = callbacks.selectionChanged;
  view->onRecordSteps = callbacks.recordSteps;
  if (RecordingSetupBar* bar = view->setupBar()) {
    bar->onOpenSettings = callbacks.openSettings;
    bar->setOpensEditor(AppSettings::shared().recordingOpensEditor());
    bar->setShowsNotes(RecordingNotes::stored(AppSettings::shared()).isShown);
    bar->onToggleEditor = callbacks.toggleEditor;
    bar->onToggleNotes = callbacks.toggleNotes;
    // The explanation is a notice: it needs the screen the full-screen selection covers, so the selection ends
    // first, and with access granted meanwhile nothing more is said.
    bar->onAllowKeystrokes = [cancel = callbacks.cancel] {
      RecordingSelectionOverlay::shared().close();
      if (cancel) cancel();
      const auto& keys = RecordingAccess::canListenToKeys();
      if (keys && keys()) return;
      if (const auto& explain = RecordingAccess::explainInputAccess()) explain();
    };
  }
  view->onSwitchMode = [cancel = callbacks.cancel](CaptureMode mode) {
    RecordingSelectionOverlay::shared().close();
    if (cancel) cancel();
    ScreenshotCoordinator::shared().start(mode, std::nullopt, 0);
  };
  return true;
}

void dismissNoticeWithKey(const QString& key) {
  auto& center = NoticeCenter::shared();
  for (const auto& card : center.cards())
    if (card.key == key && card.panel) return center.dismiss(card.panel);
}

}  // namespace

RecordingCoordinator& RecordingCoordinator::shared() {
  static RecordingCoordinator* coordinator = [] {
    auto* made = new RecordingCoordinator(AppSettings::shared());
    Hooks& hooks = made->hooks;
    hooks.confirmDiscard = [](double) {
      return CaptureUI::confirm(defaultsText("Discard this recording?"),
                                defaultsText("What was recorded so far will be deleted."), defaultsText("Discard"));
    };
    hooks.confirmRestart = [](double) {
      return CaptureUI::confirm(
          defaultsText("Restart this recording?"),
          defaultsText("What was recorded so far will be deleted, and the countdown starts again."),
          defaultsText("Restart"));
    };
    hooks.announce = [](const QString& text) {
      QWidget* source = QApplication::activeWindow();
      announce(source, text, AnnouncementPriority::high);
    };
    hooks.locateWindow = RecordedWindowState::locate;
    hooks.showNotice = [](const Notice& notice) { NoticeCenter::shared().show(notice); };
    hooks.dismissNotice = dismissNoticeWithKey;
    hooks.showToast = [](const QString& title, const std::optional<QString>& detail, const QString& symbol) {
      Toast::show(title, detail, symbol);
    };
    hooks.beep = [] { platform::alertSound(); };
    hooks.screenshotActive = [] { return ScreenshotCoordinator::shared().isActive(); };
    hooks.screenshotCapturing = [] { return ScreenshotCoordinator::shared().isCapturing(); };
    hooks.screenshotHandOver = [] { ScreenshotCoordinator::shared().switchToRecording(); };
    hooks.cancelScreenshotTimer = [] { ScreenshotCoordinator::shared().cancelCountdown(); };
    hooks.openSelection = openOverlay;
    hooks.closeSelection = [] { RecordingSelectionOverlay::shared().close(); };
    hooks.startSelection = [] {
      RecordingSelectionView* view = RecordingSelectionOverlay::shared().view();
      if (!view || !view->currentTarget()) return false;
      view->start();
      return true;
    };
    hooks.selectionArea = []() -> std::optional<QRectF> {
      const RecordingSelectionView* view = RecordingSelectionOverlay::shared().view();
      if (!view) return std::nullopt;
      if (const auto target = view->currentTarget()) return target->rect;
      return view->visibleFrame();
    };
    return made;
  }();
  return *coordinator;
}

}  // namespace pictavo
