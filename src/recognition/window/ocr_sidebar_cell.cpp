#include "recognition/window/ocr_sidebar_cell.h"

#include <cmath>

namespace pictavo {

OCRSidebarCell::OCRSidebarCell(QWidget* content, double extraHeight, QWidget* parent)
    : QWidget(parent), content_(content) {
  content_->setParent(this);
  content_->setFixedWidth(contentWidth);
  const int fitting = content_->hasHeightForWidth() ? content_->heightForWidth(contentWidth) : content_->sizeHint().height();
  height_ = std::ceil(double(std::max(fitting, 0))) + 18 + extraHeight;
  content_->setGeometry(20, 18, contentWidth, std::max(fitting, 0));
}

}  // namespace pictavo
