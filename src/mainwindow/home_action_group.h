#pragma once

#include "mainui/grid_sizing.h"

#include <QList>
#include <QWidget>

namespace pictavo {

class CardView;
class Label;

// A titled group of the home page: the upper-case heading over a card that stacks its rows, placed by frames.
class HomeActionGroup : public QWidget, public GridSizing {
  Q_OBJECT

 public:
  // The hairline between the recording card and the rows below it.
  class Divider : public QWidget, public GridSizing {
   public:
    explicit Divider(QWidget* parent = nullptr);
    double preferredHeight(double) const override { return 1; }

   protected:
    void paintEvent(QPaintEvent* event) override;
  };

  // Every item must adopt GridSizing.
  HomeActionGroup(const QString& title, const QList<QWidget*>& items, QWidget* parent = nullptr);

  double preferredHeight(double width) const override;
  double contentHeight(double width) const;
  double headerHeight() const;

  Label* header() const { return header_; }
  CardView* card() const { return card_; }
  const QList<QWidget*>& items() const { return items_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  Label* header_;
  CardView* card_;
  QList<QWidget*> items_;
};

}  // namespace pictavo
