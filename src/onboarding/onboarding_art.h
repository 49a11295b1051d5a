#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>

#include <optional>
#include <vector>

class QPainter;
class QPainterPath;

namespace pictavo {

class ThemeColor;
struct Appearance;

// The setup guide's pictures, drawn in code in Qt's top-left coordinates. Tour pictures are drawn on a
// design canvas fitted into the view; the welcome and menu-bar pictures in the view's own points.
class OnboardingArt : public QWidget {
  Q_OBJECT

 public:
  enum class Kind { welcome, capture, annotate, text, record, pin, history, phone, menuBar };

  OnboardingArt(Kind kind, std::optional<double> width, double height, QWidget* parent = nullptr);

  Kind kind() const { return kind_; }
  // The design canvas of the tour picture drawn last; empty before one is drawn and for the other kinds.
  QRectF canvas() const { return canvas_; }

  // The fit of a tour picture's canvas into a view: scale and offsets.
  struct Fit {
    double scale;
    double tx;
    double ty;
  };
  static Fit fit(QSizeF view, double designWidth);

  // Draws the picture of `kind` into `size` with `painter`, as the view does.
  void paint(QPainter& painter, QSizeF size);

  static const std::vector<QColor>& gradientColors();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  friend struct OnboardingArtPainter;
  Kind kind_;
  QRectF canvas_;
};

// The drawing elements the pictures share; one per picture draw.
struct OnboardingArtPainter {
  QPainter& painter;
  const Appearance& appearance;
  QRectF canvas;

  QColor color(const ThemeColor& color, std::optional<double> alpha = std::nullopt) const;
  static QPainterPath rounded(const QRectF& rect, double radius);
  // A linear gradient inside `path`, `angle` degrees counter-clockwise from +x in the current coordinates.
  void gradient(const QPainterPath& path, const QColor& start, const QColor& end, double angle) const;
  void gradientBlock(const QRectF& rect, double radius, double angle) const;
  void tintedBackdrop(const ThemeColor& tint) const;
  // A filled shape with a drop shadow falling `drop` points down.
  void shadowed(const QPainterPath& path, const QColor& fill, double blur, double drop, double alpha) const;
  void windowCard(const QRectF& rect, double radius, double blur = 5, double drop = 1.5, double alpha = 0.14) const;
  void textBar(double x, double y, double width, double height, const QColor& color) const;
  void textBars(QPointF first, double pitch, double height, std::initializer_list<double> widths,
                const QColor& color) const;
  void symbol(const QString& name, double pointSize, double weight, const QColor& color, QPointF centre) const;
  void selectionFrame(const QRectF& rect, const std::vector<double>& dash, double handleSize, double lineWidth) const;
  void crosshair(QPointF centre, double arm) const;
  void fillEllipse(const QRectF& rect, const QColor& color) const;
  void stroke(const QPainterPath& path, const QColor& color, double width) const;

  void drawWelcome(QSizeF size) const;
  void drawMenuBar(QSizeF size) const;
  void drawCapture() const;
  void drawAnnotate() const;
  void drawText() const;
  void drawRecord() const;
  void drawPin() const;
  void drawHistory() const;
  void drawPhone() const;
};

}  // namespace pictavo
