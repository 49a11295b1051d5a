#pragma once

#include <QAbstractButton>

namespace pictavo {

// The row that counts the captures pushed out of the panel and opens the history.
class QuickMoreRow : public QAbstractButton {
  Q_OBJECT

 public:
  static constexpr double cornerRadius = 9;

  explicit QuickMoreRow(QWidget* parent = nullptr);

  int count() const { return count_; }
  void setCount(int count);
  bool isHovered() const { return hovered_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  int count_ = 0;
  bool hovered_ = false;
};

}  // namespace pictavo
