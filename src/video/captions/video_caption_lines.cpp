#include "video/captions/video_caption_lines.h"

#include "captions/caption_text.h"
#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/stack_view.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/surfaces/themed_scroll_bars.h"
#include "video/inspector/video_inspector.h"
#include "video/timeline/video_editor_format.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <map>

namespace pictavo {
namespace {

constexpr int removeSide = 20;

// The list font, made once for the row heights and the cells.
const QFont& listFont() {
  static const QFont font = Theme::font(12);
  return font;
}

QString lineTime(double start) { return VideoEditorFormat::rulerTime(start, 0.1); }

// Row measuring a slice per turn of the event loop: input and painting go on between slices.
constexpr std::chrono::milliseconds measureBudget{6};
// The first lines, whose most common height every row starts with.
constexpr std::size_t sampledLines = 64;

const SharedCaptionLines& noLines() {
  static const SharedCaptionLines none = std::make_shared<const std::vector<CaptionLine>>();
  return none;
}

int rowHeight(const QFontMetrics& metrics, const CaptionLine& line, int textWidth) {
  const QRect box = metrics.boundingRect(QRect(0, 0, textWidth, 1000), Qt::TextWordWrap, line.text());
  return std::max(box.height() + 12, VideoCaptionLines::defaultRowHeight);
}

}  // namespace

// The in-place editor of a line's words: Return commits, Escape puts the words back and stops.
class CaptionLineEditor final : public QPlainTextEdit {
 public:
  std::function<void()> onCommit;
  std::function<void()> onCancel;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(event->modifiers() & Qt::ShiftModifier)) {
      if (onCommit) onCommit();
      return;
    }
    if (event->key() == Qt::Key_Escape) {
      if (onCancel) onCancel();
      return;
    }
    QPlainTextEdit::keyPressEvent(event);
  }
};

class VideoCaptionLines::Model final : public QAbstractTableModel {
 public:
  explicit Model(VideoCaptionLines& owner) : QAbstractTableModel(&owner), owner_(owner) {}
  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : int(owner_.lines().size());
  }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 1; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= int(owner_.lines().size())) return {};
    const CaptionLine& line = owner_.lines()[std::size_t(index.row())];
    const bool cut = index.row() < int(owner_.cut_.size()) && owner_.cut_[std::size_t(index.row())];
    switch (role) {
      case Qt::DisplayRole:
      case Qt::EditRole: return line.text();
      case Qt::ToolTipRole:
        return cut ? QVariant(L10n::localized(QStringLiteral("The video leaves this line out: its sound is cut or sped up.")))
                   : QVariant();
      case Qt::AccessibleTextRole: return VideoEditorFormat::time(line.start, 1) + QStringLiteral(", ") + line.text();
      case Qt::UserRole: return cut;
      default: return {};
    }
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
  }
  void reset() {
    beginResetModel();
    endResetModel();
  }
  void rowsChanged(int first, int last) { Q_EMIT dataChanged(index(first, 0), index(last, 0)); }

 private:
  VideoCaptionLines& owner_;
};

class VideoCaptionLines::Delegate final : public QStyledItemDelegate {
 public:
  explicit Delegate(VideoCaptionLines& owner) : QStyledItemDelegate(&owner), owner_(owner) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int row = index.row();
    if (row >= int(owner_.lines().size())) return;
    const CaptionLine& line = owner_.lines()[std::size_t(row)];
    painter->save();
    if (index.data(Qt::UserRole).toBool()) painter->setOpacity(0.45);
    const QRect cell = option.rect;
    const Appearance appearance = effectiveAppearance(option.widget);
    // The line chosen or being spoken, in the theme's selection colour, under which both texts read.
    if (option.state & QStyle::State_Selected) painter->fillRect(cell, Theme::accentSoft().resolve(appearance));
    painter->setFont(Theme::monoFont(11));
    painter->setPen(Theme::textSecondary().resolve(appearance));
    painter->drawText(QRect(cell.left() + 8, cell.top() + 7, 48, 16), Qt::AlignLeft | Qt::AlignTop,
                      lineTime(line.start));
    painter->setFont(listFont());
    painter->setPen(Theme::textPrimary().resolve(appearance));
    painter->drawText(textRect(cell), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, line.text());
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    const int row = index.row();
    return {0, row < int(owner_.heights_.size()) ? owner_.heights_[std::size_t(row)] : defaultRowHeight};
  }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    auto* editor = new CaptionLineEditor;
    editor->setParent(parent);
    editor->setObjectName(QStringLiteral("video.captions.lineEditor"));
    editor->setAccessibleName(L10n::localized(QStringLiteral("Caption Words")));
    editor->setFont(listFont());
    editor->setFrameShape(QFrame::NoFrame);
    editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    auto* self = const_cast<Delegate*>(this);
    QPointer<CaptionLineEditor> weak = editor;
    editor->onCommit = [self, weak] {
      if (!weak) return;
      Q_EMIT self->commitData(weak);
      Q_EMIT self->closeEditor(weak, QAbstractItemDelegate::NoHint);
    };
    editor->onCancel = [self, weak, index] {
      if (!weak) return;
      weak->setPlainText(index.data(Qt::EditRole).toString());
      Q_EMIT self->closeEditor(weak, QAbstractItemDelegate::RevertModelCache);
    };
    return editor;
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* text = static_cast<QPlainTextEdit*>(editor);
    if (text->document()->isModified()) return;
    text->setPlainText(index.data(Qt::EditRole).toString());
    text->moveCursor(QTextCursor::End);
  }

  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    owner_.finishEditing(index.row(), static_cast<QPlainTextEdit*>(editor)->toPlainText());
  }

  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
    editor->setGeometry(textRect(option.rect).adjusted(-4, -4, 0, 2));
  }

  static QRect textRect(const QRect& cell) {
    const int left = cell.left() + 8 + 48 + 6;
    return {left, cell.top() + 6, std::max(1, removeRectIn(cell).left() - 4 - left), std::max(1, cell.height() - 10)};
  }
  static QRect removeRectIn(const QRect& cell) {
    return {cell.right() - 6 - removeSide + 1, cell.top() + 4, removeSide, removeSide};
  }

 private:
  VideoCaptionLines& owner_;
};

VideoCaptionTable::VideoCaptionTable(QWidget* parent) : QTableView(parent) { useThemedScrollBars(this); }

void VideoCaptionTable::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers held = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (held) {
    QTableView::keyPressEvent(event);
    return;
  }
  const QModelIndexList selected = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
  const int row = selected.isEmpty() ? -1 : selected.front().row();
  const int key = event->key();
  if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && row >= 0) {
    if (onDelete) onDelete(row);
    return;
  }
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && row >= 0) {
    if (onEdit) onEdit(row);
    return;
  }
  if (key == Qt::Key_Home || key == Qt::Key_PageUp || key == Qt::Key_End || key == Qt::Key_PageDown ||
      key == Qt::Key_Down || key == Qt::Key_Up) {
    QTableView::keyPressEvent(event);
    return;
  }
  // The editor's own keys (Space plays) belong to the windows around the list.
  event->ignore();
}

VideoCaptionLines::VideoCaptionLines(QWidget* parent) : QWidget(parent), lines_(noLines()) {
  QPointer<VideoCaptionLines> weak = this;
  Label* title = VideoInspector::heading(L10n::localized(QStringLiteral("Lines")));
  count_ = makeLabel(QString(), 12, Theme::textSecondary());
  count_->setFont(Theme::monoFont(12));
  count_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setIdentifier(count_, QStringLiteral("video.captions.count"));
  StackView* header = hStack({title, new Spacer, count_}, 8);
  table_ = new VideoCaptionTable;
  model_ = new Model(*this);
  table_->setModel(model_);
  table_->setItemDelegate(new Delegate(*this));
  table_->horizontalHeader()->hide();
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->verticalHeader()->setMinimumSectionSize(defaultRowHeight);
  table_->setShowGrid(false);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked);
  table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  table_->setFocusPolicy(Qt::StrongFocus);
  table_->setFrameShape(QFrame::NoFrame);
  // The rows draw their own selection: the style's would lie under their text in the desktop's colour.
  table_->setStyleSheet(QStringLiteral(
      "QTableView { background: #20232A; border-radius: 8px; selection-background-color: transparent; }"));
  setIdentifier(table_, QStringLiteral("video.captions.lines"));
  table_->setAccessibleName(L10n::localized(QStringLiteral("Caption Lines")));
  table_->setFixedHeight(264);
  // The rows' remove buttons move with the rows.
  table_->viewport()->installEventFilter(this);
  measuring_ = new QTimer(this);
  measuring_->setSingleShot(true);
  measuring_->setInterval(0);
  connect(measuring_, &QTimer::timeout, this, [weak] {
    if (weak) weak->measureSlice(measureBudget);
  });
  connect(table_->verticalScrollBar(), &QScrollBar::valueChanged, this, [weak] {
    if (weak) weak->placeRemoveButtons();
  });
  table_->onDelete = [weak](int row) {
    if (weak && weak->onRemoveLine) weak->onRemoveLine(row);
  };
  table_->onEdit = [weak](int row) {
    if (weak) weak->revealLine(row);
  };
  connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [weak] {
    if (!weak || weak->following_) return;
    const QModelIndexList rows = weak->table_->selectionModel()->selectedRows();
    if (rows.isEmpty()) return;
    weak->currentLine_ = rows.front().row();
    if (weak->onSelectLine) weak->onSelectLine(rows.front().row());
  });
  Label* note = VideoInspector::note(L10n::localized(QStringLiteral(
      "Click a line to go to it, and click it again to change its words. Lines the video cuts are dimmed.")));
  setIdentifier(note, QStringLiteral("video.captions.linesNote"));
  // Shown while a line holds as many rows as a line may: words typed past them are left out.
  rowsNote_ = VideoInspector::note(L10n::localized(
      QStringLiteral("A line shows at most %d rows; words after them are left out."), {CaptionText::mostRows}));
  setIdentifier(rowsNote_, QStringLiteral("video.captions.rowsNote"));
  rowsNote_->hide();
  OBButton* removeAll = VideoInspector::textButton(QStringLiteral("Remove Captions"), OBButton::Style::link,
                                                   OBButton::Size::regular, std::nullopt,
                                                   QStringLiteral("video.captions.removeAll"), QString(), [weak] {
                                                     if (weak && weak->onRemoveAll) weak->onRemoveAll();
                                                   });
  StackView* stack = VideoInspector::column({header, table_, note, rowsNote_, removeAll}, {removeAll}, 8);
  stack->setCustomSpacing(10, note);
  pinEdges(stack, this);
}

int VideoCaptionLines::listHeight() const { return table_->height(); }

int VideoCaptionLines::textWidth() const {
  const int tableWidth = table_->viewport()->width();
  return table_->isVisible() && tableWidth > 0 ? std::max(tableWidth - textInset, 60) - 4 : 180;
}

bool VideoCaptionLines::isMeasuring() const { return nextToMeasure_ < lines().size(); }

void VideoCaptionLines::measureSlice(std::chrono::nanoseconds budget) {
  // Hidden rows are measured once shown, at the width they are shown at.
  if (!table_->isVisible()) {
    measuring_->stop();
    fitListHeight();
    placeRemoveButtons();
    return;
  }
  QElapsedTimer clock;
  clock.start();
  const QFontMetrics metrics(listFont());
  // A header that may repaint places each resized row on screen, which costs a walk over all the rows before it.
  QHeaderView* rows = table_->verticalHeader();
  rows->setUpdatesEnabled(false);
  const auto measureRow = [&](std::size_t row) {
    measured_[row] = true;
    const int height = rowHeight(metrics, lines()[row], measuredWidth_);
    if (height == heights_[row]) return;
    heights_[row] = height;
    table_->setRowHeight(int(row), height);
  };
  const auto [first, last] = rowsInView();
  const int firstTop = lines().empty() ? 0 : table_->rowViewportPosition(first);
  for (int row = first; row <= last; ++row)
    if (!measured_[std::size_t(row)]) measureRow(std::size_t(row));
  for (int counted = 1; nextToMeasure_ < lines().size(); ++counted) {
    if (!measured_[nextToMeasure_]) measureRow(nextToMeasure_);
    ++nextToMeasure_;
    if (counted % 32 == 0 && clock.nsecsElapsed() >= budget.count()) break;
  }
  rows->setUpdatesEnabled(true);
  // Rows above the view that change height would slide the lines under the user's eyes: the first row in view
  // stays where it was.
  if (const int moved = lines().empty() ? 0 : table_->rowViewportPosition(first) - firstTop; moved != 0) {
    table_->updateGeometries();
    table_->verticalScrollBar()->setValue(table_->verticalScrollBar()->value() + moved);
  }
  fitListHeight();
  placeRemoveButtons();
  if (isMeasuring())
    measuring_->start();
  else
    measuring_->stop();
}

void VideoCaptionLines::fitListHeight() {
  int total = 2;
  for (std::size_t row = 0; row < heights_.size() && total < 264; ++row) total += heights_[row];
  table_->setFixedHeight(lines().empty() ? 56 : std::clamp(total, 56, 264));
}

void VideoCaptionLines::setLines(const SharedCaptionLines& given, const std::vector<bool>& cut) {
  const SharedCaptionLines shared = given ? given : noLines();
  if (shared == lines_ || *shared == *lines_) {
    // The same lines: kept as given, so that the next look compares pointers only.
    lines_ = shared;
    if (cut == cut_) return;
    cut_ = cut;
    if (!lines().empty()) model_->rowsChanged(0, int(lines().size()) - 1);
    return;
  }
  const std::vector<CaptionLine>& lines = *shared;
  rowsNote_->setVisible(std::ranges::any_of(
      lines, [](const CaptionLine& line) { return line.rows.size() >= CaptionText::mostRows; }));
  measuredWidth_ = textWidth();
  const QFontMetrics metrics(listFont());
  std::map<int, int> sampled;
  for (std::size_t row = 0; row < std::min(lines.size(), sampledLines); ++row)
    ++sampled[rowHeight(metrics, lines[row], measuredWidth_)];
  const int common = sampled.empty() ? defaultRowHeight
                                     : std::ranges::max_element(sampled, {}, &std::pair<const int, int>::second)->first;
  currentLine_.reset();
  following_ = true;
  // A reset gives every row the header's default height at once: the default becomes the common height while
  // the model is empty (while it has rows, each of them would be resized one by one).
  lines_ = noLines();
  cut_.clear();
  model_->reset();
  table_->verticalHeader()->setDefaultSectionSize(common);
  lines_ = shared;
  cut_ = cut;
  model_->reset();
  following_ = false;
  heights_.assign(lines.size(), common);
  measured_.assign(lines.size(), false);
  nextToMeasure_ = 0;
  measureSlice(measureBudget);
}

void VideoCaptionLines::updateRowHeights() {
  const int width = textWidth();
  if (width == measuredWidth_) return;
  measuredWidth_ = width;
  measured_.assign(lines().size(), false);
  nextToMeasure_ = 0;
  measureSlice(measureBudget);
}

void VideoCaptionLines::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  updateRowHeights();
  placeRemoveButtons();
}

void VideoCaptionLines::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (isMeasuring()) measuring_->start();
}

bool VideoCaptionLines::eventFilter(QObject* watched, QEvent* event) {
  if (watched == table_->viewport() && event->type() == QEvent::Resize) placeRemoveButtons();
  return QWidget::eventFilter(watched, event);
}

std::pair<int, int> VideoCaptionLines::rowsInView() const {
  if (lines().empty()) return {0, -1};
  const int height = table_->viewport()->height();
  const int first = std::max(table_->rowAt(0), 0);
  int last = table_->rowAt(std::max(height - 1, 0));
  if (last < 0) last = std::min(int(lines().size()) - 1, first + std::max(height, 0) / defaultRowHeight);
  return {first, last};
}

void VideoCaptionLines::placeRemoveButtons() {
  // Real buttons, so that a screen reader finds "Remove Line" and Tab reaches it, but only on the rows in view.
  const auto [first, last] = rowsInView();
  const std::size_t wanted = std::size_t(std::max(last - first + 1, 0));
  while (removeButtons_.size() > wanted) {
    delete removeButtons_.back();
    removeButtons_.pop_back();
  }
  while (removeButtons_.size() < wanted) {
    const int slot = int(removeButtons_.size());
    auto* button = new SymbolButton(QStringLiteral("xmark"), L10n::localized(QStringLiteral("Remove Line")),
                                    SymbolButton::Style::plain, removeSide, table_->viewport());
    button->setObjectName(QStringLiteral("video.captions.removeLine"));
    button->setFocusPolicy(Qt::TabFocus);
    QPointer<VideoCaptionLines> weak = this;
    connect(button, &QAbstractButton::clicked, this, [weak, slot] {
      if (weak && weak->onRemoveLine) weak->onRemoveLine(weak->firstButtonRow_ + slot);
    });
    removeButtons_.push_back(button);
  }
  firstButtonRow_ = first;
  for (std::size_t slot = 0; slot < removeButtons_.size(); ++slot) {
    removeButtons_[slot]->setGeometry(removeRect(first + int(slot)));
    removeButtons_[slot]->show();
  }
}

bool VideoCaptionLines::isEditing() const { return table_->isEditing(); }

void VideoCaptionLines::setCurrentLine(std::optional<int> line) {
  if (line == currentLine_) return;
  if (isEditing()) return;
  currentLine_ = line;
  following_ = true;
  if (!line || *line < 0 || *line >= int(lines().size())) {
    table_->clearSelection();
  } else {
    table_->selectRow(*line);
    table_->scrollTo(model_->index(*line, 0));
  }
  following_ = false;
}

void VideoCaptionLines::revealLine(int line) {
  if (line < 0 || line >= int(lines().size())) return;
  const QModelIndex index = model_->index(line, 0);
  table_->scrollTo(index);
  table_->setFocus(Qt::OtherFocusReason);
  table_->edit(index);
}

QRect VideoCaptionLines::removeRect(int row) const {
  // The one column fills the viewport; the header learns a new width only after the viewport has it.
  QRect cell = table_->visualRect(model_->index(row, 0));
  cell.setRight(table_->viewport()->width() - 1);
  return Delegate::removeRectIn(cell);
}

void VideoCaptionLines::finishEditing(int row, const QString& text) {
  if (row < 0 || row >= int(lines().size())) return;
  const QString trimmed = text.trimmed();
  if (trimmed == lines()[std::size_t(row)].text()) return;
  if (onText) onText(row, trimmed);
}

}  // namespace pictavo
