#pragma once

#include <QUuid>
#include <QWidget>

namespace pictavo {

class Label;
class OBButton;

// The inline question that covers a card before its capture is deleted.
class QuickDeleteQuestion : public QWidget {
  Q_OBJECT

 public:
  QuickDeleteQuestion(const QString& question, QWidget* parent = nullptr);

  OBButton* deleteButton() const { return deleteButton_; }
  OBButton* cancelButton() const { return cancelButton_; }
  Label* label() const { return label_; }
  // Over the large card: label above the buttons; over a row: side by side.
  void arrange(bool vertical, double cornerRadius);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  Label* label_;
  OBButton* deleteButton_;
  OBButton* cancelButton_;
  bool vertical_ = true;
  double radius_ = 12;
};

}  // namespace pictavo
