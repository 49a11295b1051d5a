#include "capture/delivery/quickpanel/quick_capture_panel.h"

#include "capture/delivery/quickpanel/active_window.h"
#include "capture/delivery/quickpanel/quick_compact_row.h"
#include "capture/delivery/quickpanel/quick_look_window.h"
#include "capture/delivery/quickpanel/quick_panel_window.h"
#include "capture/delivery/quickpanel/quick_root_view.h"
#include "capture/store/capture_store.h"
#include "platform/sound/alert_sound.h"

#include <QApplication>
#include <QTimer>

namespace pictavo {

void QuickCapturePanel::updateHoverKeys() {
  QWidget* active = QApplication::activeWindow();
  const bool wanted = hovered_ && !menuOpen_ && !quickLookID_ && !sharingID_ && (!active || active == window_) &&
                      !slidingOut_ && !list_.isEmpty() && window_ && window_->isVisible();
  const bool answer = deleting_.has_value();
  if (wanted == hoverKeysOn_ && (!wanted || answer == hoverKeysAnswer_)) return;
  hoverKeys_.unregisterAll();
  hoverKeysOn_ = wanted;
  hoverKeysAnswer_ = wanted && answer;
  if (!wanted) {
    pointerPoll_->stop();
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  for (const auto& [key, combo] : quickHoverKeyCombos)
    hoverKeys_.register_(combo, [this, alive, key = key] {
      if (alive.lock()) handleHoverKey(key);
    });
  if (hoverKeysAnswer_)
    for (const KeyCombo& combo : quickAnswerCombos)
      hoverKeys_.register_(combo, [this, alive] {
        if (alive.lock()) confirmDelete();
      });
  pointerPoll_->start();
}

std::optional<QUuid> QuickCapturePanel::hoveredCardID() const {
  if (window_) {
    const QPoint local = root_->mapFromGlobal(pointer());
    for (const auto& [id, shown] : rows_)
      if (shown->isVisible() && shown->geometry().contains(local)) return id;
  }
  return newestID();
}

void QuickCapturePanel::handleHoverKey(QuickHoverKey key) {
  // A global key also fires just after the pointer left: check again where it is.
  if (!pointerInsideWindow()) return setHovered(false);
  if (!deleting_ && key == QuickHoverKey::restore) {
    restoreRecentlyClosed();
    return;
  }
  if (deleting_ && key != QuickHoverKey::delete_) {
    dismissDeleteQuestion();
    layout(false);
    restartCountdown();
    if (key == QuickHoverKey::restore) {
      restoreRecentlyClosed();
      return;
    }
    if (key == QuickHoverKey::escape) return;
  }
  const auto id = hoveredCardID();
  if (!id) return;
  const bool recording = isRecording(*id);
  switch (key) {
    case QuickHoverKey::copy: return copy(id);
    case QuickHoverKey::copyText: return recording ? platform::alertSound() : copyText(*id);
    case QuickHoverKey::save: return save(id);
    case QuickHoverKey::saveAs: return saveAs(*id);
    case QuickHoverKey::edit: return edit(id);
    case QuickHoverKey::pin: return recording ? platform::alertSound() : pin(id);
    case QuickHoverKey::close:
    case QuickHoverKey::escape: return close(*id);
    case QuickHoverKey::quickLook: return quickLook(*id);
    case QuickHoverKey::restore: return;
    case QuickHoverKey::recognize: return recording ? platform::alertSound() : recognize(id);
    case QuickHoverKey::beautify: return recording ? platform::alertSound() : edit(id, EditorPane::beautify);
    case QuickHoverKey::copyLink: return copyLink(id);
    case QuickHoverKey::delete_: return askDelete(*id);
  }
}

void QuickCapturePanel::quickLook(const QUuid& id) {
  if (quickLookID_ && lookWindow_ && lookWindow_->isVisible()) {
    lookWindow_->close();
    return;
  }
  windowBeforeQuickLook_ = ActiveWindow::current();
  quickLookID_ = id;
  updateHoverKeys();
  pauseCountdown();
  window_->setTakesKey(true);
  if (!lookWindow_) {
    lookWindow_ = new QuickLookWindow();
    connect(lookWindow_, &QuickLookWindow::closed, this, [this] { endQuickLook(); });
  }
  // The metadata is read once: the file's name comes from the same entry.
  const auto entry = store_.entry(id);
  const QuickCaptureItem* shown = list_.item(id);
  std::optional<QString> title = shown ? std::optional(shown->title) : entry ? std::optional(entry->title) : std::nullopt;
  const bool movie = shown ? shown->isRecording : entry && entry->isRecording();
  lookWindow_->showItem(QuickLookItem{entry ? store_.fileURL(*entry) : store_.imageURL(id), title}, movie);
}

void QuickCapturePanel::endQuickLook() {
  if (!quickLookID_) return;
  quickLookID_.reset();
  window_->setTakesKey(false);
  if (windowBeforeQuickLook_) ActiveWindow::activate(*windowBeforeQuickLook_);
  windowBeforeQuickLook_.reset();
  setHovered(pointerInsideWindow());
}

}  // namespace pictavo
