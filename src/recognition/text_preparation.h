#pragma once

#include <QImage>

namespace pictavo {

// How an image is prepared for the text recogniser, which reads dark text: text too small to read is scaled
// up by an integer factor, light text on dark is inverted.
struct TextPreparation {
  int scale = 1;
  bool invert = false;

  // Measured on an 8-bit grey image: the median height of the runs of rows that hold ink gives the line
  // height, and about 0.6 of it the capital height.
  static TextPreparation measure(const QImage& grey);
  // A grey image (alpha over white), inverted and scaled as `preparation` says.
  static QImage greyImage(const QImage& image);
  QImage apply(const QImage& grey) const;
};

}  // namespace pictavo
