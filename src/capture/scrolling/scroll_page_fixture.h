#pragma once

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace pictavo::testsupport {

// A long page of lines of coloured words on white, never repeating, with an optional sticky header band.
inline QImage scrollPage(int width, int height, quint32 seed = 7) {
  QImage page(width, height, QImage::Format_ARGB32_Premultiplied);
  page.fill(Qt::white);
  QPainter painter(&page);
  QRandomGenerator random(seed);
  // Lines at uneven distances, as headings and paragraphs give: a fixed pitch would let sampled rows alias.
  for (int y = 4; y + 14 < height; y += 16 + int(random.bounded(9))) {
    int x = 6 + int(random.bounded(20));
    while (x < width - 10) {
      const int word = 12 + int(random.bounded(60));
      const int lineHeight = 8 + int(random.bounded(7));
      painter.fillRect(QRect(x, y, std::min(word, width - 6 - x), lineHeight),
                       QColor::fromHsv(int(random.bounded(360)), 90 + int(random.bounded(160)), 60 + int(random.bounded(160))));
      x += word + 6 + int(random.bounded(10));
    }
  }
  return page;
}

// What a viewport of `length` rows shows of `page` scrolled by `offset`, with the first `header` rows of
// `headerSource` pinned at the top.
inline QImage viewport(const QImage& page, int offset, int length, const QImage& headerSource = {}, int header = 0) {
  QImage frame = page.copy(0, offset, page.width(), length);
  if (header > 0) {
    QPainter painter(&frame);
    painter.drawImage(QPoint(0, 0), headerSource, QRect(0, 0, page.width(), header));
  }
  return frame;
}

// The page as one long picture: header, then the page from below the header to `end`.
inline QImage wholePage(const QImage& page, int end, const QImage& headerSource = {}, int header = 0) {
  return viewport(page, 0, end, headerSource, header);
}

// Pixel for pixel, whatever the format or colour space; says where the first difference is.
inline ::testing::AssertionResult samePicture(const QImage& actual, const QImage& expected) {
  if (actual.size() != expected.size()) {
    return ::testing::AssertionFailure() << "size " << actual.width() << " x " << actual.height() << ", expected "
                                         << expected.width() << " x " << expected.height();
  }
  const QImage a = actual.convertToFormat(QImage::Format_ARGB32);
  const QImage b = expected.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.pixel(x, y) != b.pixel(x, y)) return ::testing::AssertionFailure() << "first difference at " << x << ", " << y;
    }
  }
  return ::testing::AssertionSuccess();
}

inline QImage transposed(const QImage& image) {
  QImage out(image.height(), image.width(), image.format());
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) out.setPixel(y, x, image.pixel(x, y));
  return out;
}

}  // namespace pictavo::testsupport
