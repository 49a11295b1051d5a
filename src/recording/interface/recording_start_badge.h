#pragma once

#include <QAbstractButton>
#include <QSize>
#include <QWidget>

#include <functional>

namespace pictavo {

class RecordingBarButton;

// The invisible button over the badge's detail line that opens the window-size menu.
class RecordingSizeButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit RecordingSizeButton(QWidget* parent = nullptr);
  std::function<void()> onHover;
  bool hovering() const { return hovering_; }

 protected:
  void paintEvent(QPaintEvent*) override {}
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void setHovering(bool hovering);
  bool hovering_ = false;
};

// The red "Start Recording" button with a detail line under it (name and pixel size) that can open the
// window-size menu. It keeps a 24-point margin for the button's glow and sizes itself.
class RecordingStartBadge : public QWidget {
  Q_OBJECT

 public:
  static constexpr int margin = 24;

  explicit RecordingStartBadge(QWidget* parent = nullptr);

  RecordingBarButton* button() const { return button_; }
  RecordingSizeButton* sizeButton() const { return sizeButton_; }
  const QString& detail() const { return detail_; }
  bool offersSizes() const { return offersSizes_; }
  QSize pillSize() const { return size() - QSize(2 * margin, 2 * margin); }

  void configure(const QString& detail, bool offersSizes);
  void pop();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double detailWidth() const;

  RecordingBarButton* button_;
  RecordingSizeButton* sizeButton_;
  QString detail_;
  bool offersSizes_ = false;
};

// A small dark label with one line: pixel sizes while dragging, short notes.
class RecordingSizeChip : public QWidget {
  Q_OBJECT

 public:
  explicit RecordingSizeChip(QWidget* parent = nullptr);
  const QString& text() const { return text_; }
  void setText(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
};

}  // namespace pictavo
