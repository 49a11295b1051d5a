#pragma once

#include "foundation/theme/theme.h"
#include "mainui/pressable_view.h"

#include <functional>

namespace pictavo::MainUI {

// A card drawn entirely in code: a rounded fill with a hairline (optionally dashed) border that highlights
// under the pointer and calls back when clicked or pressed from the keyboard.
class ClickableCard : public PressableView {
  Q_OBJECT

 public:
  explicit ClickableCard(QWidget* parent = nullptr);

  std::function<void(ClickableCard*)> onClick;

  const ThemeColor& fill() const { return fill_; }
  void setFill(const ThemeColor& fill);
  const ThemeColor& hoverFill() const { return hoverFill_; }
  void setHoverFill(const ThemeColor& fill) { hoverFill_ = fill; }
  const ThemeColor& border() const { return border_; }
  void setBorder(const ThemeColor& border);
  bool dashed() const { return dashed_; }
  void setDashed(bool dashed);
  double radius() const { return radius_; }
  void setRadius(double radius);
  bool isCardEnabled() const { return isEnabled_; }
  void setCardEnabled(bool enabled) { isEnabled_ = enabled; }
  bool hovering() const { return hovering_; }

  // The fill drawn now.
  QColor currentFill() const;
  void activate() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  ThemeColor fill_ = Theme::controlSurface();
  ThemeColor hoverFill_ = Theme::controlSurfaceHover();
  ThemeColor border_ = Theme::separator();
  bool dashed_ = false;
  double radius_ = 12;
  bool isEnabled_ = true;
  bool hovering_ = false;
};

}  // namespace pictavo::MainUI
