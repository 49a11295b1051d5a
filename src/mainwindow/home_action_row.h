#pragma once

#include "mainui/clickable_card.h"
#include "mainui/grid_sizing.h"

class QBoxLayout;
class QSpacerItem;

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
  // Whether the shortcut sits under the texts at `width`: Linux key names are long, and a title word cut in
  // two, or a subtitle cut short, reads worse than a shortcut on a line of its own.
  bool stacksAccessory(double width) const;

  Label* titleLabel() const { return titleLabel_; }
  Label* subtitleLabel() const { return subtitleLabel_; }
  QWidget* accessory() const { return accessory_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  double besideTextWidth(double width) const;
  void placeAccessory(bool stacked);

  Label* titleLabel_;
  Label* subtitleLabel_;
  QWidget* accessory_;
  QBoxLayout* row_;
  QBoxLayout* texts_;
  QSpacerItem* accessoryGap_;
  double longestTitleWord_ = 0;
  bool stacked_ = false;
};

}  // namespace pictavo
