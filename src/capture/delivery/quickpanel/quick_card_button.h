#pragma once

#include <QAbstractButton>
#include <QPointer>

#include <optional>

namespace pictavo {

class CaptureDragView;
class QuickVideoCard;

// The round and square buttons over the quick panel's cards. A press that moves more than 4 points drags
// the card's capture out instead of pressing the button.
class QuickCardButton : public QAbstractButton {
  Q_OBJECT

 public:
  enum class Kind { circle, square, primary, plain, darkCircle };
  static constexpr double dragDistance = 4;

  QuickCardButton(Kind kind, std::optional<QString> symbol, QWidget* parent = nullptr);

  Kind kind() const { return kind_; }
  const std::optional<QString>& symbol() const { return symbol_; }
  QPointer<CaptureDragView> dragSource;
  QPointer<QuickVideoCard> videoDragSource;

  struct Look {
    QColor fill;
    QColor content;
    double radius;
    double symbolSize;
  };
  static Look look(Kind kind, bool highlighted, QSizeF size);
  bool isHovering() const { return hovering_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  Kind kind_;
  bool hovering_ = false;
  std::optional<QString> symbol_;
  std::optional<QPointF> press_;
};

}  // namespace pictavo
