#pragma once

#include "foundation/widgets/timing/main_timers.h"

#include <QRectF>
#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace pictavo {

class RecordingChromeWindow;

// The dark card near the bottom of the recorded area that shows the keys pressed while recording: plain
// typing joins into one growing text, a combination replaces it, and the card fades out 1.4 s after the last
// key. It is captured with the picture. Main thread only.
class RecordingKeystrokeHUD {
 public:
  static constexpr double windowHeight = 100;
  static constexpr double cardHeight = 52;
  static constexpr double cardBottom = 24;  // from the window's bottom
  static constexpr int joinLimit = 23;      // a longer shown text is not joined

  explicit RecordingKeystrokeHUD(const QRectF& area);
  ~RecordingKeystrokeHUD();
  RecordingKeystrokeHUD(const RecordingKeystrokeHUD&) = delete;
  RecordingKeystrokeHUD& operator=(const RecordingKeystrokeHUD&) = delete;

  // Places the window for the area, its card at least 12 points above the pill's card top (screen y) when
  // there is a pill.
  void position(const QRectF& area, std::optional<double> pillTop = std::nullopt);
  // Shows `text`; `plain` says the press was typing (no Ctrl, Alt or Super, and a one-character text).
  void show(const QString& text, bool plain);
  void hide();
  void close();

  std::optional<QString> text() const { return text_; }
  bool isShowing() const { return isShowing_; }
  RecordingChromeWindow* window() const { return window_.get(); }
  // The card's rectangle in the window (Qt coordinates).
  QRectF cardRect() const;

  // The text after a key: joined to the shown one while typing goes on, else the key alone.
  static QString nextText(const std::optional<QString>& shown, bool lastWasPlain, const QString& text, bool plain);
  // The window's width for an area's width.
  static double windowWidth(double areaWidth);
  // The card's width for the text's fitting width in a window of width `w`.
  static double cardWidth(double fittingWidth, double w);

 private:
  class Card;

  std::unique_ptr<RecordingChromeWindow> window_;
  Card* card_ = nullptr;  // owned by the window
  MainTimers::Handle hideWork_;
  MainTimers::Handle fadeWork_;
  bool lastWasPlain_ = false;
  bool isShowing_ = false;
  std::optional<QString> text_;
};

}  // namespace pictavo
