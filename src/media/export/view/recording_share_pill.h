#pragma once

#include "foundation/widgets/surfaces/hud_panel.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QLabel;
class QWidget;

namespace pictavo {

class Label;
class ProgressLine;

// The floating pill that says share renders are being prepared, with their mean progress and one button that
// cancels them all. It never takes focus and climbs above the other heads-up panels it would cover.
class RecordingSharePill {
 public:
  static constexpr int minimumWidth = 340;
  static constexpr int maximumWidth = 480;
  static constexpr int height = 44;
  static constexpr int bottomInset = 72;

  explicit RecordingSharePill(std::function<void()> cancel);
  ~RecordingSharePill();
  RecordingSharePill(const RecordingSharePill&) = delete;
  RecordingSharePill& operator=(const RecordingSharePill&) = delete;

  // `count` running renders at a mean progress of `fraction` (0...1): builds the panel on first use, updates its
  // texts and place and brings it to the front.
  void show(int count, double fraction);
  // Takes the pill off the screen; the next show picks the screen under the pointer again.
  void hide();
  void cancelPressed();

  // The pill's panel, made by the first show.
  HUDPanel* panel() const { return panel_; }
  // The panel while it is on screen, else null.
  HUDPanel* visiblePanel() const;
  // Its window number while it is on screen, for the capture to leave it out.
  std::optional<std::uint32_t> visibleWindow() const;

  static QString labelText(int count);
  static QString percentText(double fraction);
  // The visible progress windows: this pill and the link-sharing one.
  static QList<QWidget*> progressWindows();
  // `frame` moved up to 8 points above each occupied frame it meets, lowest first.
  static QRect place(QRect frame, const QList<QRect>& avoiding);

 private:
  void build();
  QList<QRect> occupiedFrames() const;

  QPointer<HUDPanel> panel_;
  int center_ = 0;
  Label* label_ = nullptr;
  Label* percent_ = nullptr;
  ProgressLine* bar_ = nullptr;
  std::function<void()> cancel_;
};

}  // namespace pictavo
