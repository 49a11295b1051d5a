#include "pins/pin_manager.h"

#include "capture/store/capture_work.h"
#include "capture/store/pasted_image.h"
#include "foundation/l10n/l10n.h"
#include "foundation/widgets/feedback/toast.h"
#include "pins/pin_geometry.h"
#include "pins/pin_panel.h"
#include "pins/pin_pointer_watch.h"
#include "pins/pin_window_controller.h"
#include "platform/notifications/notification_center.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace pictavo {
namespace {

PinManager::PointerWatch& pointerWatch() {
  static PinManager::PointerWatch watch = watchPointerMotion;
  return watch;
}

QRectF visibleAreaUnderPointer(QPointF pointer) {
  QScreen* found = nullptr;
  for (QScreen* screen : QGuiApplication::screens())
    if (QRectF(screen->geometry()).contains(pointer)) {
      found = screen;
      break;
    }
  if (!found) found = QGuiApplication::primaryScreen();
  return found ? QRectF(found->availableGeometry()) : QRectF();
}

}  // namespace

PinManager& PinManager::shared() {
  static PinManager manager;
  return manager;
}

void PinManager::setPointerWatch(PointerWatch watch) { pointerWatch() = watch ? std::move(watch) : watchPointerMotion; }

PinWindowController* PinManager::pin(const QImage& image, QSizeF points, const QUuid& documentID, const QRectF& rect) {
  if (pinsHidden_) setHidden(false);
  auto* controller = new PinWindowController(image, points, documentID, rect);
  controllers_.push_back(controller);
  controller->showWindow();
  pinsDidChange();
  return controller;
}

namespace {

// Pins what the walk of the clipboard finds.
void pinClipboardPicture(PinManager& manager, std::function<PastedImage::ClipboardPicture()> walk) {
  using Pasted = std::optional<SizedImage>;
  // Decoded on the capture-work queue (a picture may be 100 megapixels); the pin is made on the answer.
  CaptureWork::perform<Pasted>(
      L10n::localized(QStringLiteral("Opening picture…")), 0, true,
      [walk = std::move(walk)]() -> Pasted {
        PastedImage::ClipboardPicture found = walk();
        // A named file wins, even when it fails: the picture data beside it is not used.
        if (!found.files.isEmpty())
          return PastedImage::image(std::filesystem::path(found.files.front().toLocalFile().toStdString()));
        return std::move(found.picture);
      },
      [&manager](Pasted pasted) {
        if (!pasted || pasted->size.width() < 2 || pasted->size.height() < 2) {
          Toast::show(L10n::localized(QStringLiteral("No image on the clipboard")), std::nullopt,
                      QStringLiteral("doc.on.clipboard"));
          return;
        }
        const QPointF pointer = QCursor::pos();
        const QRectF frame = PinGeometry::clipboardFrame(pasted->size, pointer, visibleAreaUnderPointer(pointer));
        manager.pin(pasted->bitmap, pasted->size, QUuid(), frame);
      });
}

}  // namespace

void PinManager::pinClipboard() {
  PastedImage::readClipboardThen(
      [this](std::function<PastedImage::ClipboardPicture()> walk) { pinClipboardPicture(*this, std::move(walk)); });
}

void PinManager::remove(PinWindowController* controller) {
  const auto found = std::find(controllers_.begin(), controllers_.end(), controller);
  if (found == controllers_.end()) return;
  controllers_.erase(found);
  controller->deleteLater();
  if (controllers_.empty()) pinsHidden_ = false;
  pinsDidChange();
}

void PinManager::setHidden(bool hidden) {
  if (controllers_.empty()) {
    Toast::show(L10n::localized(QStringLiteral("Nothing is pinned")), std::nullopt, QStringLiteral("pin"));
    return;
  }
  if (hidden == pinsHidden_) return;
  pinsHidden_ = hidden;
  for (PinWindowController* controller : controllers_) controller->setHiddenByManager(hidden);
  pinsDidChange();
  if (hidden)
    Toast::show(L10n::localized(QStringLiteral("Pins hidden")),
                L10n::localized(QStringLiteral("Show All Pins in the tray brings them back.")),
                QStringLiteral("eye.slash"));
}

void PinManager::closeAll() {
  const std::vector<PinWindowController*> closing = controllers_;
  for (PinWindowController* controller : closing) {
    controller->closeWindow();
    controllers_.erase(std::remove(controllers_.begin(), controllers_.end(), controller), controllers_.end());
    controller->deleteLater();
    if (controllers_.empty()) pinsHidden_ = false;
    pinsDidChange();
  }
}

void PinManager::unlockAll() {
  for (PinWindowController* controller : std::vector(controllers_)) {
    if (!controller->isLocked()) continue;
    controller->applyLock(false);
    pinsDidChange();
  }
}

int PinManager::lockedCount() const {
  return int(std::count_if(controllers_.begin(), controllers_.end(), [](auto* c) { return c->isLocked(); }));
}

QSet<QUuid> PinManager::pinnedDocumentIDs() const {
  QSet<QUuid> ids;
  for (const PinWindowController* controller : controllers_)
    if (!controller->documentID().isNull()) ids.insert(controller->documentID());
  return ids;
}

std::set<std::uint32_t> PinManager::windowNumbers() const {
  std::set<std::uint32_t> numbers;
  for (const PinWindowController* controller : controllers_)
    if (controller->window()->isVisible()) numbers.insert(std::uint32_t(controller->window()->winId()));
  return numbers;
}

void PinManager::pinsDidChange() {
  changePending_ = false;
  if (onPinCountChanged) onPinCountChanged(int(controllers_.size()));
  updateLockMonitors();
  NotificationCenter::defaultCenter().post(pinsChanged);
}

void PinManager::schedulePinsDidChange() {
  if (changePending_) return;
  changePending_ = true;
  QTimer::singleShot(150, qApp, [this] {
    if (changePending_) pinsDidChange();
  });
}

void PinManager::updateLockMonitors() {
  if (lockedCount() > 0 && !pinsHidden_) {
    if (!lockMonitor_) lockMonitor_ = pointerWatch()([this] { lockedPointerMoved(); });
    return;
  }
  lockMonitor_.reset();
}

void PinManager::lockedPointerMoved() {
  const QPointF pointer = QCursor::pos();
  for (PinWindowController* controller : std::vector(controllers_))
    if (controller->isLocked() && !controller->isHidden()) controller->refreshLockHint(pointer);
}

}  // namespace pictavo
