#pragma once

#include <QAbstractButton>

namespace pictavo {

// A capsule chip for one filter: accent-filled while chosen.
class LibraryFilterChip : public QAbstractButton {
  Q_OBJECT

 public:
  explicit LibraryFilterChip(const QString& title, QWidget* parent = nullptr);

  bool isChosen() const { return isChosen_; }
  // Re-measures (the chosen font is wider) and redraws.
  void setChosen(bool chosen);
  bool hovering() const { return hovering_; }
  QFont chipFont() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool isChosen_ = false;
  bool hovering_ = false;
};

}  // namespace pictavo
