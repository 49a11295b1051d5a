#pragma once

#include "mainui/clickable_card.h"
#include "mainui/grid_sizing.h"

class QBoxLayout;

namespace pictavo {

class Label;

// The large capture card of the home page: icon, title with the shortcut beside it, and a subtitle. The
// primary card is filled with the accent and casts an accent shadow.
class HomeActionCard : public MainUI::ClickableCard, public GridSizing {
  Q_OBJECT

 public:
  HomeActionCard(const QString& symbol, const QString& title, const QString& subtitle, QWidget* accessory, bool primary,
                 QWidget* parent = nullptr);

  double preferredHeight(double width) const override;

  Label* titleLabel() const { return titleLabel_; }
  Label* subtitleLabel() const { return subtitleLabel_; }
  QWidget* accessory() const { return accessory_; }
  bool primary() const { return primary_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Whether the title holds one line beside the shortcut at `width`; else the shortcut goes under it, so that a
  // word never wraps beside it ("Full / Screen").
  bool titleFitsBeside(double width) const;
  // The width of the title row and the subtitle in a card `width` wide.
  double textWidth(double width) const;

  QBoxLayout* top_;
  Label* titleLabel_;
  Label* subtitleLabel_;
  QWidget* accessory_;
  bool primary_;
};

// The text an accessory reads as: a key cap's keys, a chip's or a label's text; none for anything else.
QString accessoryText(const QWidget* accessory);
// Whether `label` shows its whole text wrapped at `width`, within its line limit.
bool showsWholeText(const Label* label, double width);

}  // namespace pictavo
