#pragma once

#include "capture/store/capture_entry.h"

#include <QPoint>
#include <QWidget>

#include <vector>

namespace pictavo {

class CaptureStore;
class RecentStripView;

// The window of the recent-captures strip, opened from the tray menu: it closes after a choice or a
// delivered drag and takes dropped picture, project and guide files. Main thread only.
class RecentStripPopup : public QWidget {
  Q_OBJECT

 public:
  // The three newest captures of the shared history, shown near `anchor`.
  static RecentStripPopup* open(QPoint anchor);
  RecentStripPopup(std::vector<CaptureEntry> entries, CaptureStore& store);

  RecentStripView* strip() const { return strip_; }
  bool isHighlighted() const { return highlighted_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void setHighlighted(bool on);
  void keepFrameOnScreen();

  RecentStripView* strip_ = nullptr;
  bool highlighted_ = false;
  bool painted_ = false;
};

}  // namespace pictavo
