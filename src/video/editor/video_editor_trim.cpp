#include "foundation/l10n/l10n.h"
#include "mainui/action_menu.h"
#include "media/scene/video_auto_edits.h"
#include "video/editor/video_editor_window_controller.h"

#include <QMenu>

#include <algorithm>

namespace pictavo {

void VideoEditorWindowController::setTrimStartAtPlayhead() {
  if (!info_) return;
  const double upper = edit_.keptRange(info_->duration).upper;
  if (currentTime_ >= upper - 0.01) edit_.end.reset();
  edit_.start = currentTime_;
  editChanged(true, true);
}

void VideoEditorWindowController::setTrimEndAtPlayhead() {
  if (!info_) return;
  if (currentTime_ <= edit_.start + 0.01) edit_.start = 0;
  edit_.end = currentTime_;
  editChanged(true, true);
}

void VideoEditorWindowController::resetTrim() {
  edit_.start = 0;
  edit_.end.reset();
  editChanged(true, true);
}

QMenu* VideoEditorWindowController::makeTrimMenu() {
  auto* menu = new MainUI::ActionMenu(QString(), window_);
  QPointer self(this);
  QAction* start = menu->add(L10n::localized(QStringLiteral("Set Start")), std::nullopt,
                             QStringLiteral("video.trim.start"), [self] {
                               if (self) self->setTrimStartAtPlayhead();
                             });
  start->setShortcut(QKeySequence(Qt::Key_I));
  QAction* end = menu->add(L10n::localized(QStringLiteral("Set End")), std::nullopt, QStringLiteral("video.trim.end"),
                           [self] {
                             if (self) self->setTrimEndAtPlayhead();
                           });
  end->setShortcut(QKeySequence(Qt::Key_O));
  menu->addSeparator();
  QAction* reset = menu->add(L10n::localized(QStringLiteral("Reset Trim")), QStringLiteral("arrow.uturn.backward"),
                             QStringLiteral("video.trim.reset"), [self] {
                               if (self) self->resetTrim();
                             });
  reset->setEnabled(edit_.start > 0 || edit_.end.has_value());
  return menu;
}

std::vector<double> VideoEditorWindowController::editPoints() const {
  std::vector<double> points{edit_.start, edit_.end.value_or(info_ ? info_->duration : 0)};
  const auto add = [&points](const auto& segments) {
    for (const auto& segment : segments) {
      points.push_back(segment.start);
      points.push_back(segment.end);
    }
  };
  if (edit_.zooms) add(*edit_.zooms);
  add(edit_.speeds);
  add(edit_.pointerHides);
  add(edit_.masks);
  add(edit_.cuts);
  std::ranges::sort(points);
  points.erase(std::unique(points.begin(), points.end()), points.end());
  return points;
}

bool VideoEditorWindowController::hasSelection() const {
  return selectedZoomID || selectedSpeedID || selectedCutID || selectedPointerHideID || selectedMaskID;
}

std::optional<QUuid> VideoEditorWindowController::existingZoomID(const std::optional<QUuid>& id) const {
  if (!id || !edit_.zooms) return std::nullopt;
  const bool exists = std::ranges::any_of(*edit_.zooms, [&](const VideoZoom& zoom) { return zoom.id == *id; });
  return exists ? id : std::nullopt;
}

bool VideoEditorWindowController::pointerIsDrawn() const {
  return pointerAvailability() == VideoLookPane::Pointer::drawable && edit_.cursor && edit_.cursor->shows;
}

std::vector<VideoSpeed> VideoEditorWindowController::typingSpeedUps() const {
  if (!info_ || !events_ || events_->typing.empty()) return {};
  return VideoAutoEdits::speedUpTyping(edit_, *events_, info_->duration);
}

}  // namespace pictavo
