#pragma once

#include <QAbstractButton>
#include <QString>

#include <functional>
#include <optional>

class QPainter;

namespace pictavo {

// A square swatch of the beautify pane whose face a closure paints (a wallpaper, a picture, the desktop
// picture) or that shows a symbol. Whoever sets the chosen state redraws it.
class EditorBackgroundSwatch final : public QAbstractButton {
  Q_OBJECT

 public:
  // Paints the face into the given rectangle (widget coordinates, y down), already clipped to it.
  using Painter = std::function<void(QPainter&, const QRectF&)>;

  EditorBackgroundSwatch(const QString& label, Painter painter, int side, QWidget* parent = nullptr);

  bool isChosen() const { return chosen_; }
  void setChosen(bool chosen);
  const Painter& painter() const { return painter_; }
  void setPainter(Painter painter);
  const std::optional<QString>& symbol() const { return symbol_; }
  void setSymbol(const std::optional<QString>& symbol);

  // The face: the bounds inset by 3.5 when chosen, else 2.
  QRectF faceRect() const;
  QSize sizeHint() const override { return {side_, side_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool chosen_ = false;
  Painter painter_;
  std::optional<QString> symbol_;
  int side_;
};

}  // namespace pictavo
