#pragma once

#include <QWidget>

namespace pictavo {

// A row of the results list built once per rendering (codes, heading, footer). Its height is fixed when it
// is made: the content's fitting height, the top inset of 18 and the extra height.
class OCRSidebarCell : public QWidget {
  Q_OBJECT

 public:
  static constexpr int contentWidth = 340;

  OCRSidebarCell(QWidget* content, double extraHeight, QWidget* parent = nullptr);
  double rowHeight() const { return height_; }
  QWidget* content() const { return content_; }

 private:
  QWidget* content_;
  double height_;
};

}  // namespace pictavo
