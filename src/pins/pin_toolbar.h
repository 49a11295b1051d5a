#pragma once

#include "pins/pin_hud_surface.h"

#include <QPointer>

class QLabel;
class QSlider;

namespace pictavo {

class PinWindowController;
class SymbolButton;

// Zoom, opacity, lock, copy, recognise and close controls that hang below an unlocked pin.
class PinToolbar : public PinHUDSurface {
 public:
  explicit PinToolbar(PinWindowController* owner);

  // Brings the read-outs and button states up to date with the owner.
  void refresh();

  QLabel* zoomLabel() const { return zoomLabel_; }
  QLabel* opacityLabel() const { return opacityLabel_; }
  QSlider* slider() const { return slider_; }
  SymbolButton* lockButton() const { return lockButton_; }
  SymbolButton* zoomOutButton() const { return zoomOutButton_; }
  SymbolButton* zoomInButton() const { return zoomInButton_; }

 private:
  QPointer<PinWindowController> owner_;
  QLabel* zoomLabel_;
  QLabel* opacityLabel_;
  QSlider* slider_;
  SymbolButton* lockButton_ = nullptr;
  SymbolButton* zoomOutButton_ = nullptr;
  SymbolButton* zoomInButton_ = nullptr;
};

// A whole per cent, halves away from zero: "67%".
QString pinPercentText(double value);

}  // namespace pictavo
