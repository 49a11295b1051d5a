#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

#include <functional>

namespace pictavo {

// The video editor window's content view: paints the editor background and offers key presses to the editor first.
class VideoEditorRootView : public QWidget {
  Q_OBJECT

 public:
  explicit VideoEditorRootView(QWidget* parent = nullptr);
  // True when the editor handled the key; otherwise the key goes on to the parent.
  std::function<bool(QKeyEvent*)> onKey;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

// A filled area of the editor with optional hairlines along its bottom, leading and top edges.
class VideoEditorPane : public QWidget {
  Q_OBJECT

 public:
  VideoEditorPane(const QColor& fill, bool bottomLine, bool leadingLine, bool topLine, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor fill_;
  bool bottomLine_;
  bool leadingLine_;
  bool topLine_;
};

// A one-point hairline across the layout it sits in.
class VideoEditorDivider : public QWidget {
  Q_OBJECT

 public:
  explicit VideoEditorDivider(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The round play and pause button; the editor sets isPlaying whenever playback starts or stops.
class VideoPlayButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit VideoPlayButton(QWidget* parent = nullptr);
  bool isPlaying() const { return isPlaying_; }
  void setPlaying(bool playing);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool isPlaying_ = false;
};

}  // namespace pictavo
