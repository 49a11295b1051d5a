#pragma once

#include <QImage>
#include <QString>
#include <QUuid>

#include <functional>

class QWidget;

namespace pictavo {

// What a pin hands to subsystems built elsewhere; the application fills these at start-up. An empty hook
// says "Not available yet" with the feature's name.
struct PinHooks {
  static PinHooks& shared();

  std::function<void(const QImage& image, const QString& title)> recognizeText;
  // "Copy Link" (false) or "Share…" (true) of a history entry (`entryID`) or of the picture itself; the share
  // menu opens at `anchor`, the pin's window.
  std::function<void(bool shareSheet, const QUuid& entryID, const QImage& image, const QString& title, QWidget* anchor)>
      share;

  // Every seam by name, for the start-up check that each is filled or waits for a named subsystem.
  template <class V>
  void forEachHook(V&& visit) {
    visit("recognizeText", recognizeText);
    visit("share", share);
  }
};

// The toast that names a feature this build does not have.
void pinFeatureUnavailable(const QString& feature);

}  // namespace pictavo
