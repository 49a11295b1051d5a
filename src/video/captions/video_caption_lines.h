#pragma once

#include "captions/caption_line.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QTimer;

namespace pictavo {

class Label;
class OBButton;
class StackView;
class SymbolButton;

// The caption lines list's table: Delete removes the selected line, Return edits it; other keys go on to the
// editor (Space plays).
class VideoCaptionTable : public QTableView {
  Q_OBJECT

 public:
  explicit VideoCaptionTable(QWidget* parent = nullptr);

  std::function<void(int)> onDelete;
  std::function<void(int)> onEdit;
  bool isEditing() const { return state() == EditingState; }
  // The scroll range follows rows resized in this turn, not only in the next.
  using QTableView::updateGeometries;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// The lower section of the Captions pane: the lines with their start times, editable in place, the playhead's line
// selected, cut lines dimmed.
class VideoCaptionLines : public QWidget {
  Q_OBJECT

 public:
  static constexpr int defaultRowHeight = 28;
  static constexpr int textInset = 92;  // the time column, the remove button and the margins

  explicit VideoCaptionLines(QWidget* parent = nullptr);

  std::function<void(int)> onSelectLine;
  std::function<void(int, const QString&)> onText;
  std::function<void(int)> onRemoveLine;
  std::function<void()> onRemoveAll;

  // New lines reset the selection and are measured, the rows in view first and the rest a slice per turn of
  // the event loop; new cut flags alone only repaint the rows.
  void setLines(const SharedCaptionLines& lines, const std::vector<bool>& cut);
  // Selects the playhead's line, quietly; not while a line is being edited.
  void setCurrentLine(std::optional<int> line);
  // Scrolls to a line and starts editing its words.
  void revealLine(int line);
  void updateRowHeights();
  Label* count() const { return count_; }

  const std::vector<CaptionLine>& lines() const { return *lines_; }
  const std::vector<bool>& cut() const { return cut_; }
  const std::vector<int>& heights() const { return heights_; }
  // Rows are still being measured; until then they have the height most lines have.
  bool isMeasuring() const;
  std::optional<int> currentLine() const { return currentLine_; }
  VideoCaptionTable* table() const { return table_; }
  int listHeight() const;
  bool isEditing() const;
  // Where the remove button of a row goes, in the table's viewport.
  QRect removeRect(int row) const;
  // The remove buttons of the rows in view, the first for row `firstButtonRow()`.
  const std::vector<SymbolButton*>& removeButtons() const { return removeButtons_; }
  int firstButtonRow() const { return firstButtonRow_; }
  Label* rowsNote() const { return rowsNote_; }

  // For the delegate.
  void finishEditing(int row, const QString& text);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Model;
  class Delegate;
  int textWidth() const;
  // Measures rows for about `budget`, those in view first, then on from `nextToMeasure_`.
  void measureSlice(std::chrono::nanoseconds budget);
  void fitListHeight();
  // The first and last row in view; none (0, -1) without lines.
  std::pair<int, int> rowsInView() const;
  void placeRemoveButtons();

  // Never null: no lines are an empty list.
  SharedCaptionLines lines_;
  std::vector<bool> cut_;
  std::vector<int> heights_;
  // Which rows `heights_` has measured at `measuredWidth_`; the others carry the header's default height.
  std::vector<bool> measured_;
  std::size_t nextToMeasure_ = 0;
  int measuredWidth_ = 0;
  QTimer* measuring_;
  std::optional<int> currentLine_;
  bool following_ = false;
  Label* count_;
  VideoCaptionTable* table_;
  Model* model_;
  Label* rowsNote_;
  // Buttons only for the rows in view, in the table's viewport: a long recording has tens of thousands of lines.
  std::vector<SymbolButton*> removeButtons_;
  int firstButtonRow_ = 0;
};

}  // namespace pictavo
