#pragma once

#include <QAbstractButton>

namespace pictavo {

// One of the white round-cornered buttons over a hovered tile (copy, edit, pin).
class LibraryHoverButton : public QAbstractButton {
  Q_OBJECT

 public:
  LibraryHoverButton(const QString& symbol, const QString& label, QWidget* parent = nullptr);

  const QString& label() const { return label_; }
  void setLabel(const QString& label);
  QSize sizeHint() const override { return {28, 28}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString symbol_;
  QString label_;
};

}  // namespace pictavo
