#pragma once

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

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

// A text window's lines on backgrounds of their own colour: line i on 70 + 36 (i mod 6), 70 + 36 (i div 6 mod 6),
// 70 + 26 (i div 36), and from line 288 on, past the last blue, 83 + 26 (i div 36 − 8) (the scripts that draw them
// write the same rule). The line a colour is, if any.
inline std::optional<int> colouredLine(QRgb colour) {
  const int r = qRed(colour) - 70, g = qGreen(colour) - 70, b = qBlue(colour) - 70;
  if (r < 0 || g < 0 || b < 0 || r % 36 || g % 36 || r / 36 > 5 || g / 36 > 5) return std::nullopt;
  if (b % 26 == 13) return r / 36 + 6 * (g / 36) + 36 * (8 + b / 26);
  if (b % 26) return std::nullopt;
  return r / 36 + 6 * (g / 36) + 36 * (b / 26);
}

// Whether the rows of `picture` at column `x` (right of the text) show lines 0 to `count` − 1 once each, in
// order and whole (`lineHeight` rows each), with no other row between them; what the window draws around its
// text may come before and after.
inline ::testing::AssertionResult holdsEveryLine(const QImage& picture, int x, int count, int lineHeight) {
  std::vector<std::pair<std::optional<int>, int>> runs;  // line (none: another colour), rows
  for (int y = 0; y < picture.height(); ++y) {
    const std::optional<int> line = colouredLine(picture.pixel(x, y));
    if (runs.empty() || runs.back().first != line) runs.push_back({line, 0});
    ++runs.back().second;
  }
  while (!runs.empty() && !runs.front().first) runs.erase(runs.begin());
  while (!runs.empty() && !runs.back().first) runs.pop_back();
  std::string wrong;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const auto& [line, rows] = runs[i];
    if ((line != int(i) || rows != lineHeight) && std::count(wrong.begin(), wrong.end(), ';') < 6) {
      wrong += " row run " + std::to_string(i) + ": " + (line ? "line " + std::to_string(*line) : "another colour") +
               " over " + std::to_string(rows) + " rows;";
    }
  }
  if (int(runs.size()) != count) wrong += " " + std::to_string(runs.size()) + " runs for " + std::to_string(count) + " lines";
  if (wrong.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong;
}

inline QImage transposed(const QImage& image) {
  QImage out(image.height(), image.width(), image.format());
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) out.setPixel(y, x, image.pixel(x, y));
  return out;
}

}  // namespace pictavo::testsupport
