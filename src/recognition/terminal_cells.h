#pragma once

#include <QImage>
#include <QRect>

#include <optional>
#include <vector>

namespace pictavo {

struct TextPreparation;

// A terminal's page of a bitmap font cut into its character cells, each told by its exact pixels: the font draws
// every cell of one character alike, so two cells of the same pixels hold the same character.
struct TerminalCells {
  static constexpr int blank = -1;

  // What was looked at (a window's frame left out), and the whole cells in it, in the image's pixels: `columns` ×
  // `rows` of `pitch` × `height`, the first at `origin`.
  QRect content;
  QPoint origin;
  int pitch = 0;
  int height = 0;
  int columns = 0;
  int rows = 0;
  // Each whole row's cells, by picture (the same number for the same pixels), `blank` where nothing is drawn.
  std::vector<std::vector<int>> cells;
  // Rows that hold ink beside their whole cells (a character the area's side cut through).
  std::vector<bool> cutAtSide;
  // Ink in the rows above the first whole row, or below the last: a line the area's edge cut through.
  bool cutAbove = false;
  bool cutBelow = false;
  // The image, as 32-bit pixels; the picture of each cell number, and a blank cell's.
  QImage pixels;
  std::vector<QImage> pictures;
  QImage blankPicture;

  QRect cell(int row, int column) const;
  QRect row(int index) const;

  // The cells of `image`'s text inside `preparation.content`, found from its pixels alone: the font leaves a column
  // and a row of every cell blank, so blank columns and rows repeat at the cell's pitch through the whole page. None
  // when no such grid holds (a proportional font, a line drawn across, bold strokes into the blank column).
  static std::optional<TerminalCells> of(const QImage& image, const QImage& grey, const TextPreparation& preparation);
};

}  // namespace pictavo
