#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <vector>

class QSpacerItem;
class QVBoxLayout;

namespace pictavo {

class Label;
class OBButton;
class ProgressLine;

// The sheet an editor hangs on its window while an export runs: what is written, the progress with the time
// left, and Cancel; at the end a summary with Show in Folder, Copy and Done. It knows nothing of exports: its
// owner feeds it fractions and sets the handlers.
class VideoExportSheet : public QWidget {
  Q_OBJECT

 public:
  using Clock = std::chrono::steady_clock;

  VideoExportSheet(const QString& heading, const QString& fileName, QWidget* parent = nullptr);

  std::function<void()> onCancel;
  std::function<void()> onReveal;
  std::function<void()> onCopy;
  std::function<void()> onDone;

  bool isFinished() const { return finished_; }
  // Shows the fraction (not finite counts as 0, clamped to 0...1) and the estimate from the time since start.
  void updateTimeLeft(double fraction);
  // Switches to the finished state, for good.
  void finish(const QString& title, const QString& detail);
  // Moves the origin of the estimate (the sheet's making).
  void setStarted(Clock::time_point started) { started_ = started; }

  static QString percentText(double fraction);
  // What the time-left line says at `fraction` after `elapsed` seconds.
  static QString timeLeftText(double fraction, double elapsed);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  bool finished_ = false;
  // The success mark is drawn in its room of the head row: a picture, not an element a screen reader meets.
  QPixmap mark_;
  QSpacerItem* markRoom_ = nullptr;
  // The gaps that change with the state: the progress rows' and the summary's.
  QSpacerItem* beforePercent_ = nullptr;
  QSpacerItem* afterPercent_ = nullptr;
  QSpacerItem* afterDetail_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  Label* heading_ = nullptr;
  Label* fileName_ = nullptr;
  ProgressLine* progressLine_ = nullptr;
  Label* percent_ = nullptr;
  Label* remaining_ = nullptr;
  Label* detail_ = nullptr;
  OBButton* cancelButton_ = nullptr;
  OBButton* revealButton_ = nullptr;
  OBButton* copyButton_ = nullptr;
  OBButton* doneButton_ = nullptr;
  std::vector<QWidget*> progressViews_;
  std::vector<QWidget*> finishedViews_;
  Clock::time_point started_ = Clock::now();
};

}  // namespace pictavo
