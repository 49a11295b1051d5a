#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace pictavo {

// The dark label, optionally with a key cap, shown next to a hovered tool bar control. Never takes the mouse.
class OverlayTooltipView : public QWidget {
  Q_OBJECT

 public:
  explicit OverlayTooltipView(QWidget* parent = nullptr);

  const QString& text() const { return text_; }
  const std::optional<QString>& key() const { return key_; }
  // Sizes the view to the text and key (height 26) and shows it, fading in when it was hidden.
  void show(const QString& text, const std::optional<QString>& key);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  std::optional<QString> key_;
};

}  // namespace pictavo
