#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace pictavo {

// A dark rounded one-line label next to the selection: an optional symbol, an optional semibold title, a
// monospaced detail and an optional hint after a middle dot. Never takes the mouse.
class OverlayChip : public QWidget {
  Q_OBJECT

 public:
  struct Content {
    std::optional<QString> symbol;
    std::optional<QString> title;
    QString detail;
    std::optional<QString> hint;
    bool operator==(const Content&) const = default;
  };

  static constexpr int height = 26;
  static constexpr double padding = 8;

  explicit OverlayChip(QWidget* parent = nullptr);

  const Content& content() const { return content_; }
  // Redraws only when the content differs.
  void setContent(const Content& content);
  int redrawRequests() const { return redrawRequests_; }

  // The chip's width for `content` with `trailingPadding` at its end.
  static double width(const Content& content, double trailingPadding = padding);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Content content_;
  int redrawRequests_ = 0;
};

}  // namespace pictavo
