#include "recognition/terminal_cell_reading.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace pictavo {

TerminalCellReading::TerminalCellReading(TerminalCells cells, int mostPages)
    : cells_(std::move(cells)), mostPages_(std::max(1, mostPages)) {
  votes_.resize(cells_.pictures.size());
  runs_.resize(std::size_t(cells_.rows));
  readings_.resize(std::size_t(cells_.rows));
  read_.resize(std::size_t(cells_.rows));
  texts_.resize(std::size_t(cells_.rows));
  for (int r = 0; r < cells_.rows; ++r) {
    const std::vector<int>& row = cells_.cells[std::size_t(r)];
    for (int c = 0; c < cells_.columns;) {
      if (row[std::size_t(c)] == TerminalCells::blank) {
        ++c;
        continue;
      }
      int end = c;
      while (end < cells_.columns && row[std::size_t(end)] != TerminalCells::blank) ++end;
      runs_[std::size_t(r)].push_back({c, end - c});
      c = end;
    }
    readings_[std::size_t(r)].resize(runs_[std::size_t(r)].size());
    if (!runs_[std::size_t(r)].empty() || cells_.cutAtSide[std::size_t(r)]) rows_.push_back(r);
  }
}

bool TerminalCellReading::RunReading::isAligned(int length) const {
  if (int(cells.size()) != length) return false;
  for (int k = 0; k < length; ++k)
    if (cells[std::size_t(k)] != k) return false;
  return true;
}

std::vector<std::vector<TerminalCellReading::Piece>> TerminalCellReading::layout() const {
  const int h = cells_.height;
  const int above = cells_.origin.y() - cells_.content.top();
  const int belowTop = cells_.origin.y() + cells_.rows * h;
  const int below = cells_.content.bottom() + 1 - belowTop;
  // A cut line costs the model about as much as two whole ones (it tries hard at what it cannot read): the pages
  // share that out, so that the one holding it is done no later than the others.
  const int strips = 2 * (int(cells_.cutAbove) + int(cells_.cutBelow));
  const int lines = int(rows_.size()), units = lines + strips;
  const int count = std::clamp(units / fewestPageLines, 1, mostPages_);
  const int first = cells_.cutAbove ? 2 : 0;
  std::vector<std::vector<Piece>> laidOut(static_cast<std::size_t>(count));
  for (int p = 0; p < count; ++p) {
    std::vector<Piece>& page = laidOut[std::size_t(p)];
    // A blank cell's height above and below, or the line an edge of the area cut through where it stood.
    int y = h;
    if (p == 0 && cells_.cutAbove) page.push_back({0, above, cells_.content.top(), -1}), y = above;
    const int from = std::max(0, p * units / count - first), to = std::min(lines, (p + 1) * units / count - first);
    for (int k = from; k < to; ++k, y += h)
      page.push_back({y, h, cells_.origin.y() + rows_[std::size_t(k)] * h, rows_[std::size_t(k)]});
    if (p + 1 == count && cells_.cutBelow) page.push_back({y, below, belowTop, -1});
  }
  std::erase_if(laidOut, [](const std::vector<Piece>& page) { return page.empty(); });
  return laidOut;
}

std::vector<QImage> TerminalCellReading::pages() const {
  std::vector<QImage> pictures;
  const int left = cells_.content.left(), width = cells_.content.width();
  for (const std::vector<Piece>& pieces : layout()) {
    const Piece& last = pieces.back();
    QImage page(width + 2 * cells_.pitch, last.pageTop + last.height + (last.row >= 0 ? cells_.height : 0),
                QImage::Format_ARGB32);
    page.fill(cells_.blankPicture.pixel(0, 0));
    // The content's whole width: a character the area's side cut through is read beside its line.
    for (const Piece& piece : pieces)
      for (int y = 0; y < piece.height; ++y)
        std::memcpy(page.scanLine(piece.pageTop + y) + std::size_t(cells_.pitch) * 4,
                    cells_.pixels.constScanLine(piece.imageTop + y) + std::size_t(left) * 4, std::size_t(width) * 4);
    pictures.push_back(std::move(page));
  }
  return pictures;
}

void TerminalCellReading::learn(int page, const std::vector<TextObservation>& lines) {
  const std::vector<Piece> pieces = layout()[std::size_t(page)];
  const Piece& last = pieces.back();
  const double width = cells_.content.width() + 2 * cells_.pitch;
  const double height = last.pageTop + last.height + (last.row >= 0 ? cells_.height : 0);
  const auto pieceAt = [&](double y) {
    return std::ranges::find_if(
        pieces, [&](const Piece& piece) { return y >= piece.pageTop && y < piece.pageTop + piece.height; });
  };
  // The page's x of a cell's left, less the image's.
  const double shift = cells_.content.left() - cells_.pitch;
  for (const TextObservation& line : lines) {
    const QRectF box(line.box.left() * width, (1 - line.box.bottom()) * height, line.box.width() * width,
                     line.box.height() * height);
    const auto piece = pieceAt(box.center().y());
    if (piece == pieces.end()) continue;
    const QRectF inImage = box.translated(shift, piece->imageTop - piece->pageTop);
    if (piece->row < 0) {
      strips_.push_back({line.text, inImage});
      continue;
    }
    QRectF& kept = read_[std::size_t(piece->row)];
    kept = kept.isNull() ? inImage : kept.united(inImage);
    texts_[std::size_t(piece->row)] << line.text;
    const std::vector<Run>& runs = runs_[std::size_t(piece->row)];
    for (std::size_t j = 0; j < line.characterBoxes.size() && qsizetype(j) < line.text.size(); ++j) {
      const auto& mark = line.characterBoxes[j];
      if (!mark) continue;
      const double x = mark->center().x() * width + shift;
      const int column = int(std::floor((x - cells_.origin.x()) / cells_.pitch));
      const auto run =
          std::ranges::find_if(runs, [&](const Run& r) { return column >= r.column && column < r.column + r.length; });
      if (run == runs.end() || pieceAt((1 - mark->center().y()) * height) != piece) continue;
      RunReading& reading = readings_[std::size_t(piece->row)][std::size_t(run - runs.begin())];
      reading.marks << QString(line.text[qsizetype(j)]);
      reading.cells.push_back(column - run->column);
    }
  }
  for (const Piece& piece : pieces) {
    if (piece.row < 0) continue;
    const std::vector<Run>& runs = runs_[std::size_t(piece.row)];
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const RunReading& reading = readings_[std::size_t(piece.row)][i];
      if (!reading.isAligned(runs[i].length)) continue;
      for (int k = 0; k < runs[i].length; ++k)
        votes_[std::size_t(cells_.cells[std::size_t(piece.row)][std::size_t(runs[i].column + k)])].push_back(
            reading.marks[k]);
    }
  }
}

std::optional<QString> TerminalCellReading::character(int picture) const {
  std::map<QString, int> counted;
  for (const QString& mark : votes_[std::size_t(picture)]) ++counted[mark];
  const auto most = std::ranges::max_element(counted, {}, [](const auto& entry) { return entry.second; });
  if (most == counted.end() || most->first.trimmed().isEmpty()) return std::nullopt;
  if (3 * most->second < 2 * int(votes_[std::size_t(picture)].size())) return std::nullopt;
  return most->first;
}

QString TerminalCellReading::mended(int r) const {
  QStringList words;
  const std::vector<Run>& runs = runs_[std::size_t(r)];
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const RunReading& reading = readings_[std::size_t(r)][i];
    if (!reading.isAligned(runs[i].length)) {
      if (!reading.marks.isEmpty()) words << reading.marks.join(QString());
      continue;
    }
    QString word;
    for (int k = 0; k < runs[i].length; ++k) {
      const std::optional<QString> known = character(cells_.cells[std::size_t(r)][std::size_t(runs[i].column + k)]);
      word += known ? *known : reading.marks[k];
    }
    words << word;
  }
  return words.join(QLatin1Char(' '));
}

std::vector<TerminalCellReading::Line> TerminalCellReading::lines() const {
  std::vector<Line> found = strips_;
  for (int r : rows_) {
    // What the model left out (a line it took for marks) stays out.
    if (read_[std::size_t(r)].isNull()) continue;
    // A character the area's side cut through lies in no cell: such a line is the model's as it read it.
    const QString text = cells_.cutAtSide[std::size_t(r)] ? texts_[std::size_t(r)].join(QLatin1Char(' ')) : mended(r);
    if (!text.isEmpty()) found.push_back({text, read_[std::size_t(r)]});
  }
  return found;
}

}  // namespace pictavo
