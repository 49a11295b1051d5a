#pragma once

#include "foundation/theme/theme_color.h"
#include "mainui/pressable_view.h"

#include <functional>

namespace pictavo {

class Label;
namespace MainUI {
class Dot;
}

// A row of the settings sidebar: a tinted symbol tile, the section's title and a dot while the section needs
// attention. Up and Down ask the owner to move the selection.
class SettingsSectionRow : public MainUI::PressableView {
  Q_OBJECT

 public:
  SettingsSectionRow(const QString& symbol, const QString& title, const ThemeColor& color, QWidget* parent = nullptr);

  std::function<void()> onClick;
  std::function<void(int step)> onMove;

  bool isSelected() const { return selected_; }
  void setSelected(bool selected);
  bool needsAttention() const { return needsAttention_; }
  void setNeedsAttention(bool needsAttention);
  const QString& title() const { return title_; }

  void activate() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString title_;
  Label* label_;
  MainUI::Dot* dot_;
  bool selected_ = false;
  bool needsAttention_ = false;
  bool hovering_ = false;
};

}  // namespace pictavo
