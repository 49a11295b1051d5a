#pragma once

#include <QImage>
#include <QRect>

#include <vector>

namespace pictavo {

// How an image is prepared for the text recogniser, which reads dark text: text too small to read is scaled
// up by an integer factor, light text on dark is inverted, a window's frame around it is left out.
struct TextPreparation {
  int scale = 1;
  // How many times wider, which is `scale` but for a bitmap font's letters: the text model brings each line to a height
  // of its own, so a line's width is what it walks, and letters made only taller read as well for less work.
  int columnScale = 1;
  bool invert = false;
  // What lies inside a window's frame (its sides, bottom and title bar), in the image's pixels: the frame holds no
  // text of the window's, and read it is junk.
  QRect content;
  // The usual height of a line's ink, in the image's pixels; 0 when no line was found.
  int lineHeight = 0;
  // Whether the text is a bitmap font's (a terminal's): hard edges, no smoothing.
  bool bitmap = false;

  // Measured on an 8-bit grey image: the median height of the runs of rows that hold ink gives the line
  // height, and about 0.6 of it the capital height. Lines drawn across the picture (frames, rules) are no rows of
  // text.
  // `lineHeight`, when known, is taken as it is.
  static TextPreparation measure(const QImage& grey, int lineHeight = 0);
  // The parts of a grey image between blank gutters running across it (windows side by side on a screen, then a
  // bar above a pane), each of which may need a preparation of its own; the whole image when there are none.
  static std::vector<QRect> regions(const QImage& grey);
  // At most `most` bands of the content, each of `fewestBandLines` lines or more, cut through the blank rows between
  // two lines of full height nearest to equal parts: each holds whole lines and can be read apart. The content alone
  // when it holds too few lines, or rows drawn across (a pane's border) leave none blank.
  std::vector<QRect> lineBands(const QImage& grey, int most) const;
  static constexpr int fewestBandLines = 6;
  // A grey image (alpha over white), inverted and scaled as `preparation` says.
  static QImage greyImage(const QImage& image);
  QImage apply(const QImage& grey) const;
};

}  // namespace pictavo
