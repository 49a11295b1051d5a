#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace pictavo {

class OverlayHUDButton;

// The floating capsule that says what keys and the mouse do in the current overlay state. Apart from its
// close button it takes no clicks: they reach the canvas beneath.
class OverlayHintBar : public QWidget {
  Q_OBJECT

 public:
  struct Item {
    enum class Kind { text, key, separator };
    Kind kind = Kind::text;
    QString first;   // the text, or the key cap
    QString second;  // the label after a key cap

    static Item text(const QString& text) { return {Kind::text, text, {}}; }
    static Item key(const QString& cap, const QString& label) { return {Kind::key, cap, label}; }
    static Item separator() { return {Kind::separator, {}, {}}; }
    bool operator==(const Item&) const = default;
  };

  explicit OverlayHintBar(QWidget* parent = nullptr);

  const std::vector<Item>& items() const { return items_; }
  // Sizes the bar to its items (height 36) and places the close button at its right end.
  void setItems(std::vector<Item> items);
  double preferredWidth() const;
  OverlayHUDButton* closeButton() const { return closeButton_; }

  // The close button was pressed; the owner hides the bar.
  std::function<void()> onClose;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double itemWidth(const Item& item) const;
  void updateAccessibilityLabel();

  std::vector<Item> items_;
  OverlayHUDButton* closeButton_;
};

}  // namespace pictavo
