#pragma once

#include <QImage>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace pictavo {

class PinWindowController;

// The one registry of the pins of this process: creates them, keeps them in creation order, hides, shows,
// closes and unlocks them together and announces every change with "Orbeni.PinsChanged". Pins live in memory
// only. Main thread only.
class PinManager {
 public:
  static inline const QString pinsChanged = QStringLiteral("Orbeni.PinsChanged");

  static PinManager& shared();

  const std::vector<PinWindowController*>& controllers() const { return controllers_; }
  bool pinsHidden() const { return pinsHidden_; }

  // Creates and shows a pin of `image` (its size in points `points`) in `rect`; a null id: not from history.
  PinWindowController* pin(const QImage& image, QSizeF points, const QUuid& documentID, const QRectF& rect);
  void pinClipboard();
  // A pin whose window has closed leaves the list.
  void remove(PinWindowController* controller);
  void setHidden(bool hidden);
  void toggleHidden() { setHidden(!pinsHidden_); }
  void closeAll();
  void unlockAll();
  int lockedCount() const;
  QSet<QUuid> pinnedDocumentIDs() const;
  // The X11 window ids of the pins on screen, for captures that keep pins.
  std::set<std::uint32_t> windowNumbers() const;

  void pinsDidChange();
  // Coalesces changes into one announcement 0.15 s later.
  void schedulePinsDidChange();
  std::function<void(int count)> onPinCountChanged;

  // Calls `moved` on each pointer motion anywhere on screen until the handle is dropped. Tests replace it;
  // the default watches XInput 2 raw motion on the root window.
  using PointerWatch = std::function<std::shared_ptr<void>(std::function<void()> moved)>;
  static void setPointerWatch(PointerWatch watch);
  bool watchesPointer() const { return bool(lockMonitor_); }
  void lockedPointerMoved();

 private:
  PinManager() = default;
  void updateLockMonitors();
  void announceAfterRemoval();

  std::vector<PinWindowController*> controllers_;
  std::shared_ptr<void> lockMonitor_;
  bool pinsHidden_ = false;
  bool changePending_ = false;
};

}  // namespace pictavo
