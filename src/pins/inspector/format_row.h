#pragma once

#include <QAbstractButton>
#include <QString>

namespace pictavo {

// One clickable row of the inspector's colour read-out: the format's name on the left, the colour in that
// format on the right; the default format is filled with the accent.
class FormatRow : public QAbstractButton {
  Q_OBJECT

 public:
  explicit FormatRow(int format, QWidget* parent = nullptr);

  int format() const { return format_; }
  const QString& value() const { return value_; }
  bool isDefault() const { return isDefault_; }
  // Each redraws only when it changes the row.
  void setValue(const QString& value);
  void setDefault(bool isDefault);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int format_;
  QString value_;
  bool isDefault_ = false;
};

}  // namespace pictavo
