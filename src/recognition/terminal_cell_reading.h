#pragma once

#include "recognition/terminal_cells.h"
#include "recognition/vision_engine.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pictavo {

// A terminal's page read by its cells. The model reads every line; each cell picture's character is what most of its
// readings say (a page of 1,300 characters holds some 70 pictures, most read many times), and a character the model
// misread where its picture has such a reading is mended. A word whose characters the model did not place one to a
// cell, in order, is kept as the model read it and tells nothing of its pictures.
class TerminalCellReading {
 public:
  // The rows are cut into `pages()` of `fewestPageLines` lines or more, at most `mostPages`, read side by side.
  TerminalCellReading(TerminalCells cells, int mostPages);
  static constexpr int fewestPageLines = 3;

  // The rows' cells, a blank cell's width beside them; the first holds the line the area's top cut through above its
  // rows, the last the one its bottom cut through below, where they stood.
  std::vector<QImage> pages() const;
  // The model's reading of `pages()[page]`.
  void learn(int page, const std::vector<TextObservation>& lines);

  struct Line {
    QString text;
    QRectF box;  // the image's pixels
  };
  // The lines the model read and kept, mended.
  std::vector<Line> lines() const;

  const TerminalCells& cells() const { return cells_; }
  // A picture's character: what at least two thirds of its readings say; none without one.
  std::optional<QString> character(int picture) const;

 private:
  struct Run {
    int column, length;
  };
  // The characters the model read in a run of drawn cells, in its order, and the cell each lies in.
  struct RunReading {
    QStringList marks;
    std::vector<int> cells;
    bool isAligned(int length) const;
  };
  // Part of a page: a row of cells, or a cut line's strip (`row` -1), `height` rows of the image from `imageTop`.
  struct Piece {
    int pageTop;
    int height;
    int imageTop;
    int row;
  };
  std::vector<std::vector<Piece>> layout() const;
  QString mended(int row) const;

  TerminalCells cells_;
  int mostPages_;
  std::vector<int> rows_;                          // the rows that hold ink in whole cells
  std::vector<std::vector<Run>> runs_;             // per row
  std::vector<std::vector<RunReading>> readings_;  // per row and run
  std::vector<QRectF> read_;                       // per row: the box of what the model kept of it
  std::vector<QStringList> texts_;                 // per row: the model's own lines
  std::vector<std::vector<QString>> votes_;        // per picture
  std::vector<Line> strips_;
};

}  // namespace pictavo
