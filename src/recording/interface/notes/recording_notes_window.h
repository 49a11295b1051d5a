#pragma once

#include "recording/interface/notes/recording_notes.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QTextEdit;
class QTimer;

namespace pictavo {

class AppSettings;
class OverlayHUDButton;

// The speaker-notes panel: a small dark teleprompter the user writes into, which scrolls its text upward by
// itself while the recording runs. It is unmanaged (so it can sit above the source selection) and moves and
// resizes itself. The recording leaves it out by its window id; other programs can still see it.
// Main thread only.
class RecordingNotesWindow : public QWidget {
 public:
  static constexpr double defaultWidth = 440;
  static constexpr double defaultHeight = 220;
  static constexpr double titleHeight = 28;

  // Builds the panel with the stored notes on `screen` (model points; the primary screen when empty). It
  // shows with orderFront().
  explicit RecordingNotesWindow(AppSettings& settings, std::optional<QRectF> screen = std::nullopt);
  ~RecordingNotesWindow() override;

  // Where the panel opens: the stored frame when enough of it lies on a screen, else centred 16 points below
  // the top of `visible`.
  static QRectF initialFrame(const std::optional<QRectF>& stored, const QRectF& visible,
                             const std::vector<QRectF>& screens);

  bool isScrolling() const { return scrolling_; }
  void setScrolling(bool scrolling);
  void scrollToTop();
  // Stops scrolling, saves, hides and deletes the panel later; the owner drops it.
  void stopScrolling();
  bool isKey() const;
  // Shown above the others; `level` 1001 while the source is chosen, 25 while recording.
  void orderFront(int level);
  int level() const { return level_; }
  unsigned long windowID() const { return static_cast<unsigned long>(winId()); }

  // The user asked to close the panel (runs later on the main queue); the panel stays until the owner acts.
  std::function<void()> onClose;
  // The user ended typing with Escape.
  std::function<void()> onDoneTyping;
  // Seconds of a steady clock; tests replace it.
  std::function<double()> now;

  const RecordingNotes& notes() const { return notes_; }
  QTextEdit* textView() const { return textView_; }
  double offset() const { return offset_; }
  void makeSmaller();
  void makeLarger();
  void scrollSlower();
  void scrollFaster();
  // One step of the timer, and the scroll it makes.
  void tick();
  void advance(double seconds);
  void save();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  enum class Drag { none, move, resize };
  void layoutContent();
  void applyFont();
  void updateControls();
  void change(const std::function<void(RecordingNotes&)>& edit);
  void textChanged();
  void restartTimer();

  AppSettings& settings_;
  RecordingNotes notes_;
  QTextEdit* textView_ = nullptr;
  QLabel* placeholder_ = nullptr;
  QLabel* hint_ = nullptr;
  QLabel* hintIcon_ = nullptr;
  QLabel* speedLabel_ = nullptr;
  OverlayHUDButton* smaller_ = nullptr;
  OverlayHUDButton* larger_ = nullptr;
  OverlayHUDButton* slower_ = nullptr;
  OverlayHUDButton* faster_ = nullptr;
  OverlayHUDButton* toTop_ = nullptr;
  OverlayHUDButton* close_ = nullptr;
  QTimer* timer_ = nullptr;
  QTimer* saveWork_ = nullptr;
  bool scrolling_ = false;
  std::optional<double> lastTick_;
  double offset_ = 0;
  int level_ = 25;
  Drag drag_ = Drag::none;
  QPoint dragStart_;
  QRect frameAtDragStart_;
};

}  // namespace pictavo
