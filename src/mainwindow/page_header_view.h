#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <functional>

namespace pictavo {

class Label;
class StackView;

// The header of the pins and guides pages: a large title with its buttons beside it when they fit and below
// it when not, and a wrapping subtitle under both. It places its parts itself and asks for the height it needs.
class PageHeaderView : public QWidget {
  Q_OBJECT

 public:
  struct Frames {
    QRectF title;
    QRectF actions;
    QRectF subtitle;
    double height = 0;
  };
  // Where the parts go at `width`; `subtitleHeight` answers the subtitle's height at a width.
  static Frames layoutFor(double width, QSizeF title, QSizeF actions, const std::function<double(double)>& subtitleHeight);

  PageHeaderView(const QString& title, const QString& subtitle, const QList<QWidget*>& actions,
                 QWidget* parent = nullptr);

  Label* titleLabel() const { return title_; }
  StackView* actions() const { return actions_; }
  Label* subtitleLabel() const { return subtitle_; }
  // The height found by the last layout.
  double height() const { return height_; }
  // Places the parts at the current width; pages call it after showing or hiding a button.
  void relayout();

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  Frames framesFor(double width) const;

  Label* title_;
  StackView* actions_;
  Label* subtitle_;
  double height_ = 0;
};

}  // namespace pictavo
