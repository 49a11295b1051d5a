#include "app/pin_installation.h"

#include "app/shell_services.h"
#include "capture/delivery/delivery_hooks.h"
#include "capture/engine/capture_exclusion.h"
#include "capture/overlay/toolbar/screen_color_sampler.h"
#include "pins/pin_manager.h"
#include "pins/pin_window_controller.h"
#include "pins/screen_color_picker.h"

namespace pictavo {

void installPins(ShellServices& services) {
  DeliveryHooks::shared().pin = [](const QImage& image, QSizeF points, const QUuid& documentID, const QRectF& frame) {
    PinManager::shared().pin(image, points, documentID, frame);
  };
  services.pinClipboard = [] { PinManager::shared().pinClipboard(); };
  services.togglePinsHidden = [] { PinManager::shared().toggleHidden(); };
  services.setPinsHidden = [](bool hidden) { PinManager::shared().setHidden(hidden); };
  services.pinsHidden = [] { return PinManager::shared().pinsHidden(); };
  services.pinCount = [] { return int(PinManager::shared().controllers().size()); };
  services.lockedPinCount = [] { return PinManager::shared().lockedCount(); };
  services.closeAllPins = [] { PinManager::shared().closeAll(); };
  services.unlockAllPins = [] { PinManager::shared().unlockAll(); };
  ScreenColorSampler::install(ScreenColorPicker::pick);
  CaptureExclusion::setPinProvider([] { return PinManager::shared().windowNumbers(); });
}

}  // namespace pictavo
