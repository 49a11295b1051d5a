#pragma once

#include <QWidget>

namespace pictavo {

// The dark text badge over a thumbnail ("GIF", "Long", a duration).
class LibraryThumbBadge : public QWidget {
  Q_OBJECT

 public:
  explicit LibraryThumbBadge(QWidget* parent = nullptr);

  static const QFont& badgeFont();
  // Width for a text measuring `textWidth`: rounded up, plus 12.
  static int widthFor(double textWidth);

  const QString& text() const { return text_; }
  // Hidden without text; an unchanged text neither re-measures nor redraws.
  void setText(const QString& text);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  QSize size_{12, 18};
};

}  // namespace pictavo
