#pragma once

#include "mainui/pressable_view.h"

#include <functional>
#include <optional>

namespace pictavo {
class Label;
class SymbolView;
}

namespace pictavo::MainUI {

// A sidebar row: optional symbol, title, optional trailing text (a count), hover and selected fills.
class NavRow : public PressableView {
  Q_OBJECT

 public:
  NavRow(const std::optional<QString>& symbol, const QString& title, int height, QWidget* parent = nullptr);

  std::function<void()> onClick;
  bool isSelected() const { return isSelected_; }
  // The owner calls applyState() after changing it.
  void setSelected(bool selected) { isSelected_ = selected; }
  const std::optional<QString>& trailingText() const { return trailingText_; }
  void setTrailingText(const std::optional<QString>& text);
  bool hovering() const { return hovering_; }
  const QString& title() const { return title_; }
  Label* label() const { return label_; }
  Label* trailing() const { return trailing_; }
  SymbolView* icon() const { return icon_; }

  void applyState();
  void activate() override;
  // The fill drawn now: selection wins over hover; none when neither.
  std::optional<QColor> currentFill() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool isSelected_ = false;
  std::optional<QString> trailingText_;
  bool hovering_ = false;
  QString title_;
  std::optional<QString> symbol_;
  SymbolView* icon_ = nullptr;
  Label* label_;
  Label* trailing_;
};

}  // namespace pictavo::MainUI
