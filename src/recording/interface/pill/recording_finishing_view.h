#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace pictavo {

class RecordingHUDCard;
class RecordingFinishingRing;

// The card shown after a recording stops while the movie is written or a GIF is made: a small ring, "Saving
// recording…" or "Making GIF…", and for a GIF the percentage done. Without a progress the ring turns (or,
// with reduced motion, breathes); with one it fills. It takes no clicks.
class RecordingFinishingView : public QWidget {
  Q_OBJECT

 public:
  explicit RecordingFinishingView(QWidget* parent = nullptr);

  const std::optional<double>& progress() const { return progress_; }
  // The value already held does nothing; the layout is redone only between absent and present.
  void setProgress(const std::optional<double>& progress);

  // In the view's coordinates (Qt's, y down).
  QRect cardFrame() const;
  void animateIn();
  // Runs after every layout.
  std::function<void()> onResize;

  RecordingHUDCard* card() const { return card_; }
  QString labelText() const;
  // Empty while the progress is absent.
  QString percentText() const;
  bool percentShown() const;
  // The ring's arc: the share of a turn drawn, and whether it turns or breathes.
  double arcStrokeEnd() const;
  bool isSpinning() const;
  bool isBreathing() const;
  int layouts() const { return layouts_; }

  // The percentage in the user's locale for a share already clamped to 0...1.
  static QString percentString(double share);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void refresh(bool relayout);
  void applyShape();

  RecordingHUDCard* card_;
  RecordingFinishingRing* ring_;
  QLabel* label_;
  QLabel* percent_;
  std::optional<double> progress_;
  int layouts_ = 0;
};

}  // namespace pictavo
