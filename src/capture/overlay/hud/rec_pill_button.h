#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

namespace pictavo {

class SymbolImage;

// The capsule (or rounded) button of the dark heads-up panels: a title with an optional symbol before it, in
// one of four colour schemes. It hovers with a fade and shrinks a little while pressed.
class RecPillButton : public QAbstractButton {
  Q_OBJECT
  Q_PROPERTY(double pressScale READ pressScale WRITE setPressScale)

 public:
  enum class Kind { plain, primary, outline, warningOutline };

  RecPillButton(const QString& title, Kind kind, const std::optional<QString>& symbolName, double height,
                QWidget* parent = nullptr);

  Kind kind() const { return kind_; }
  QString title() const { return text(); }
  void setTitle(const QString& title);
  const std::optional<QString>& symbolName() const { return symbolName_; }
  void setSymbolName(const std::optional<QString>& name);
  // True: a capsule; false: a rounded rectangle of radius 10.
  bool pill() const { return pill_; }
  void setPill(bool pill);
  double buttonHeight() const { return height_; }
  bool hovering() const { return hovering_; }

  double pressScale() const { return pressScale_; }
  void setPressScale(double scale);

  // The metrics that both measuring and drawing use.
  QFont titleFont() const;
  std::optional<SymbolImage> symbol() const;
  double contentWidth() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  double cornerRadius() const;

  struct Colors {
    std::optional<QColor> fill;
    std::optional<QColor> outline;
    QColor content;
  };
  // What a state draws; `active` is highlighted, or hovering while enabled.
  static Colors colors(Kind kind, bool highlighted, bool hovering, bool enabled);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void metricsChanged();

  Kind kind_;
  std::optional<QString> symbolName_;
  bool pill_ = true;
  double height_;
  bool hovering_ = false;
  double pressScale_ = 1;
};

}  // namespace pictavo
