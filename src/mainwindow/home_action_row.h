#pragma once

#include "mainwindow/kit/clickable_card.h"
#include "mainwindow/kit/grid_sizing.h"

namespace pictavo {

class Label;

// A compact action row of the home page's groups and of the What's New card: icon, title over subtitle, and
// the shortcut at the trailing edge. It shows a background only under the pointer.
class HomeActionRow : public MainUI::ClickableCard, public GridSizing {
  Q_OBJECT

 public:
  static constexpr double minimumHeight = 52;

  HomeActionRow(const QString& symbol, const QString& title, const QString& subtitle, QWidget* accessory,
                QWidget* parent = nullptr);

  double preferredHeight(double width) const override;
  // The width the two labels wrap at in a row `width` wide.
  double textWidth(double width) const;

  Label* titleLabel() const { return titleLabel_; }
  Label* subtitleLabel() const { return subtitleLabel_; }
  QWidget* accessory() const { return accessory_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  Label* titleLabel_;
  Label* subtitleLabel_;
  QWidget* accessory_;
};

}  // namespace pictavo
