#pragma once

#include <QAbstractButton>
#include <QPointer>

#include <optional>

namespace pictavo {

class QuickVideoCard;

// The titled tools along the bottom of the recording card; a press that moves drags the recording out.
class QuickToolButton : public QAbstractButton {
  Q_OBJECT

 public:
  QuickToolButton(std::optional<QString> symbol, std::optional<QString> glyph, QWidget* parent = nullptr);

  const std::optional<QString>& symbol() const { return symbol_; }
  const std::optional<QString>& glyph() const { return glyph_; }
  QPointer<QuickVideoCard> dragSource;
  bool isHovering() const { return hovering_; }
  bool showsTitle() const { return showsTitle_; }
  void setShowsTitle(bool shows);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::optional<QString> symbol_;
  std::optional<QString> glyph_;
  bool hovering_ = false;
  bool showsTitle_ = true;
  std::optional<QPointF> press_;
};

}  // namespace pictavo
