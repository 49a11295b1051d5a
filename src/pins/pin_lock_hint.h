#pragma once

#include "pins/pin_hud_surface.h"

#include <QPointer>

namespace pictavo {

class PinWindowController;

// The capsule over a locked pin that says clicks pass through and offers to unlock it.
class PinLockHint : public PinHUDSurface {
 public:
  explicit PinLockHint(PinWindowController* owner);

 private:
  QPointer<PinWindowController> owner_;
};

}  // namespace pictavo
