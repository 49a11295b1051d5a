#include "library/library_table_view.h"

#include "capture/delivery/capture_actions.h"
#include "capture/store/thumbnail_loader.h"
#include "foundation/format/format.h"
#include "foundation/l10n/l10n.h"
#include "foundation/raw_value.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/surfaces/themed_scroll_bars.h"
#include "library/library_check_mark.h"
#include "library/library_list_model.h"
#include "mainui/action_menu.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <unordered_map>

namespace pictavo {

using LVC = LibraryViewController;

namespace {

// A cell's text shortened to its width, kept by font and width: a row painted again (a small scroll, hover,
// selection, a grab) does not measure and shorten its texts again. Interface thread only.
QString elided(const QFont& font, const QString& text, int width) {
  static std::unordered_map<QString, QString> shortened;
  QString key = font.key();
  key += QLatin1Char('\n') + QString::number(width) + QLatin1Char('\n') + text;
  if (const auto found = shortened.find(key); found != shortened.end()) return found->second;
  if (shortened.size() >= 4096) shortened.clear();
  return shortened.emplace(std::move(key), QFontMetrics(font).elidedText(text, Qt::ElideRight, width)).first->second;
}

constexpr int listThumbnailPixels = 96;

LVC::ListColumn listColumnAt(int column) { return allCases<LVC::ListColumn>()[column]; }

// Paints the name, text and group cells; selection and row lines are the view's.
class ListHeaderView : public QHeaderView {
 public:
  explicit ListHeaderView(LibraryTableView* table) : QHeaderView(Qt::Horizontal, table), table_(table) {
    setSectionsClickable(true);
    setHighlightSections(false);
    setFixedHeight(34);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  }

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
    const Appearance appearance = effectiveAppearance(this);
    painter->save();
    painter->fillRect(rect, Theme::surface().resolve(appearance));
    painter->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), Theme::border().resolve(appearance));
    const LVC::ListColumn column = listColumnAt(logicalIndex);
    const int inset = column == LVC::ListColumn::name ? 14 : 6;
    const QFont font = Theme::font(12, Theme::FontWeight::medium);
    painter->setFont(font);
    painter->setPen(Theme::textTertiary().resolve(appearance));
    const QString title = LVC::title(column);
    const int titleWidth = int(std::ceil(QFontMetricsF(font).horizontalAdvance(title)));
    painter->drawText(rect.adjusted(inset, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, title);
    const auto& indicator = table_->sortIndicator();
    if (indicator && indicator->key == rawValue(column)) {
      // The arrow sits right after the title.
      const QRectF box(rect.left() + inset + titleWidth, rect.top(), 20, rect.height());
      const QPointF c = box.center();
      QPainterPath arrow;
      if (indicator->ascending) {
        arrow.moveTo(c.x() - 3.5, c.y() + 2);
        arrow.lineTo(c.x(), c.y() - 2);
        arrow.lineTo(c.x() + 3.5, c.y() + 2);
      } else {
        arrow.moveTo(c.x() - 3.5, c.y() - 2);
        arrow.lineTo(c.x(), c.y() + 2);
        arrow.lineTo(c.x() + 3.5, c.y() - 2);
      }
      painter->setRenderHint(QPainter::Antialiasing);
      painter->setPen(QPen(Theme::textTertiary().resolve(appearance), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      painter->drawPath(arrow);
    }
    painter->restore();
  }

 private:
  LibraryTableView* table_;
};

}  // namespace

class LibraryListDelegate : public QStyledItemDelegate {
 public:
  explicit LibraryListDelegate(LibraryTableView* table) : QStyledItemDelegate(table), table_(table) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const LibraryListModel* model = table_->listModel();
    const Appearance appearance = effectiveAppearance(table_);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (model->isHeader(index.row())) {
      painter->setFont(Theme::font(12, Theme::FontWeight::semibold));
      painter->setPen(Theme::textTertiary().resolve(appearance));
      painter->drawText(option.rect.adjusted(14, 0, -8, -7), Qt::AlignLeft | Qt::AlignBottom,
                        model->headerTitle(index.row()));
      painter->restore();
      return;
    }
    const auto entry = model->entry(index.row());
    if (!entry) {
      painter->restore();
      return;
    }
    const LVC::ListColumn column = listColumnAt(index.column());
    if (column == LVC::ListColumn::name) {
      paintName(*painter, option.rect, *entry, index.row(), appearance);
    } else {
      painter->setFont(column == LVC::ListColumn::type ? Theme::font(12) : Theme::digitsFont(12));
      painter->setPen(Theme::textTertiary().resolve(appearance));
      painter->drawText(option.rect.adjusted(6, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter,
                        elided(painter->font(), model->text(*entry, column), option.rect.width() - 12));
    }
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    return {100, table_->listModel()->isHeader(index.row()) ? LibraryListModel::headerRowHeight
                                                            : LibraryListModel::entryRowHeight};
  }

 private:
  void paintName(QPainter& painter, const QRect& rect, const CaptureEntry& entry, int row,
                 const Appearance& appearance) const {
    int x = rect.left() + 14;
    const int midY = rect.center().y();
    if (table_->showsCheckMarks()) {
      const bool checked = table_->selectionModel()->isRowSelected(row, QModelIndex());
      const QRect box(x, midY - 9, 18, 18);
      painter.setPen(checked ? Qt::NoPen : QPen(QColor::fromRgbF(0, 0, 0, 0.4), 1.5));
      painter.setBrush(checked ? Theme::accent().resolve(appearance) : QColor::fromRgbF(1, 1, 1, 0.88));
      painter.drawEllipse(QRectF(box).adjusted(1, 1, -1, -1));
      if (checked) {
        const auto tick = LibraryCheckMark::tickPoints(QSizeF(18, 18));
        QPainterPath path;
        path.moveTo(box.left() + tick[0].x(), box.bottom() + 1 - tick[0].y());
        for (int i = 1; i < 3; ++i) path.lineTo(box.left() + tick[i].x(), box.bottom() + 1 - tick[i].y());
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
      }
      x += 18 + 10;
    }
    const QRect thumb(x, midY - 16, 48, 32);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(thumb), 5, 5);
    painter.fillPath(clip, Theme::surfaceMuted().resolve(appearance));
    const QImage image = table_->thumbnailFor(entry, row);
    if (!image.isNull()) {
      painter.save();
      painter.setClipPath(clip);
      const QSizeF scaled = QSizeF(image.size()).scaled(QSizeF(thumb.size()), Qt::KeepAspectRatioByExpanding);
      painter.drawImage(QRectF(thumb.center().x() + 0.5 - scaled.width() / 2, thumb.center().y() + 0.5 - scaled.height() / 2,
                               scaled.width(), scaled.height()),
                        image);
      painter.restore();
    }
    x += 48 + 10;
    const int textWidth = rect.right() - 8 - x;
    QStringList detail;
    if (entry.isRecording()) detail << CaptureActions::summaryText(entry, false);
    if (entry.sourceApp && !entry.sourceApp->isEmpty()) detail << *entry.sourceApp;
    if (entry.frameCount && *entry.frameCount > 1)
      detail << L10n::localized(QStringLiteral("%d frames"), {int(*entry.frameCount)});
    if (entry.hasAnnotations()) detail << L10n::localized(QStringLiteral("Annotated"));
    if (entry.qrCount && *entry.qrCount >= 1) detail << L10n::localized(QStringLiteral("QR Code"));
    if (table_->listModel()->isPinned(entry.id)) detail << L10n::localized(QStringLiteral("Pinned"));
    const QFont titleFont = Theme::font(13, Theme::FontWeight::semibold);
    const QFont detailFont = Theme::font(11);
    const int titleHeight = QFontMetrics(titleFont).height();
    const int detailHeight = detail.isEmpty() ? 0 : QFontMetrics(detailFont).height() + 1;
    int y = midY - (titleHeight + detailHeight) / 2;
    painter.setFont(titleFont);
    painter.setPen(Theme::textPrimary().resolve(appearance));
    painter.drawText(QRect(x, y, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     elided(titleFont, entry.title, textWidth));
    if (!detail.isEmpty()) {
      painter.setFont(detailFont);
      painter.setPen(Theme::textTertiary().resolve(appearance));
      painter.drawText(QRect(x, y + titleHeight + 1, textWidth, detailHeight), Qt::AlignLeft | Qt::AlignVCenter,
                       elided(detailFont, detail.join(QStringLiteral(" · ")), textWidth));
    }
  }

  LibraryTableView* table_;
};

LibraryTableView::LibraryTableView(QWidget* parent) : QTableView(parent), model_(new LibraryListModel(this)) {
  useThemedScrollBars(this);
  setModel(model_);
  setHorizontalHeader(new ListHeaderView(this));
  setItemDelegate(new LibraryListDelegate(this));
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(LibraryListModel::entryRowHeight);
  verticalHeader()->setMinimumSectionSize(1);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setSectionsMovable(false);
  setShowGrid(false);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFrameShape(QFrame::NoFrame);
  setWordWrap(false);
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragOnly);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  // Selection is drawn as a rounded band beneath the cells, not by the style.
  QPalette palette = this->palette();
  palette.setColor(QPalette::Highlight, Qt::transparent);
  palette.setColor(QPalette::HighlightedText, palette.color(QPalette::Text));
  setPalette(palette);
  setObjectName(QStringLiteral("library.list"));
  setAccessibleName(L10n::localized(QStringLiteral("Captures")));
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
    const auto descriptor = descriptorForClick(indicator_, listColumnAt(section));
    if (descriptor && sortDescriptorChanged) return sortDescriptorChanged(*descriptor);
    horizontalHeader()->viewport()->update();
  });
}

LibraryTableView::~LibraryTableView() = default;

std::optional<LibraryTableView::SortDescriptor> LibraryTableView::descriptorForClick(
    const std::optional<SortDescriptor>& current, LVC::ListColumn column) {
  const QString key = rawValue(column);
  if (current && current->key == key) return SortDescriptor{key, !current->ascending};
  switch (column) {
    case LVC::ListColumn::name: return SortDescriptor{key, true};
    case LVC::ListColumn::file:
    case LVC::ListColumn::time: return SortDescriptor{key, false};
    default: return std::nullopt;
  }
}

void LibraryTableView::setSortIndicatorFor(const std::optional<SortDescriptor>& descriptor) {
  indicator_ = descriptor;
  horizontalHeader()->viewport()->update();
}

void LibraryTableView::reloadData(const std::vector<LVC::ListRow>* rows, LVC::Sort sort, const std::set<QUuid>* pinned) {
  updatingSelection_ = true;
  model_->setRows(rows, sort, pinned);
  clearSpans();
  const int count = model_->rowCount();
  for (int row = 0; row < count; ++row) {
    if (model_->isHeader(row)) {
      setSpan(row, 0, 1, model_->columnCount());
      verticalHeader()->resizeSection(row, LibraryListModel::headerRowHeight);
    }
  }
  updatingSelection_ = false;
}

bool LibraryTableView::selectable(int row) const {
  if (row < 0 || row >= model_->rowCount()) return false;
  return isSelectableRow ? isSelectableRow(row) : true;
}

void LibraryTableView::setSelectedRows(const std::vector<int>& rows) {
  updatingSelection_ = true;
  QItemSelection selection;
  for (int row : rows)
    if (row >= 0 && row < model_->rowCount())
      selection.select(model_->index(row, 0), model_->index(row, model_->columnCount() - 1));
  selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  if (!rows.empty()) selectionModel()->setCurrentIndex(model_->index(rows.front(), 0), QItemSelectionModel::NoUpdate);
  updatingSelection_ = false;
  viewport()->update();
}

std::vector<int> LibraryTableView::selectedRows() const {
  std::vector<int> rows;
  for (const QModelIndex& index : selectionModel()->selectedRows()) rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

void LibraryTableView::scrollToRow(int row) {
  if (row >= 0 && row < model_->rowCount()) scrollTo(model_->index(row, 0));
}

void LibraryTableView::setShowsCheckMarks(bool shows) {
  if (shows == showsCheckMarks_) return;
  showsCheckMarks_ = shows;
  viewport()->update();
}

void LibraryTableView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  QTableView::selectionChanged(selected, deselected);
  viewport()->update();
  if (!updatingSelection_ && selectionDidChange) selectionDidChange(selectedRows());
}

QImage LibraryTableView::thumbnailFor(const CaptureEntry& entry, int row) {
  if (const auto found = thumbnails_.constFind(entry.id); found != thumbnails_.cend()) return *found;
  if (!thumbnailPath) return {};
  // Bounded while scrolling through a long history: the rows on show ask the shared loader again.
  if (thumbnails_.size() >= 2000) thumbnails_.clear();
  thumbnails_.insert(entry.id, QImage());  // asked once; the answer fills it
  QPointer<LibraryTableView> self(this);
  const QUuid id = entry.id;
  ThumbnailLoader::shared().load(thumbnailPath(id), entry.updatedAt, listThumbnailPixels,
                                 [self, id, row](std::optional<QImage> image) {
                                   if (!self || !image) return;
                                   self->thumbnails_.insert(id, *image);
                                   self->viewport()->update(self->visualRect(self->model_->index(row, 0)));
                                 });
  return thumbnails_.value(entry.id);
}

std::optional<int> LibraryTableView::floatingHeaderRow() const {
  const int first = rowAt(0);
  if (first < 0) return std::nullopt;
  // The header scrolled above the top stays painted there; a header row at the very top needs no copy.
  if (model_->isHeader(first) && rowViewportPosition(first) == 0) return std::nullopt;
  for (int row = first; row >= 0; --row)
    if (model_->isHeader(row)) return row;
  return std::nullopt;
}

void LibraryTableView::paintEvent(QPaintEvent* event) {
  {
    QPainter painter(viewport());
    const Appearance appearance = effectiveAppearance(this);
    const QColor line = Theme::border().resolve(appearance);
    const QColor surface = Theme::surface().resolve(appearance);
    const QColor selection = Theme::accentSoft().resolve(appearance);
    painter.setRenderHint(QPainter::Antialiasing);
    const int first = std::max(0, rowAt(event->rect().top()));
    int last = rowAt(event->rect().bottom());
    if (last < 0) last = model_->rowCount() - 1;
    for (int row = first; row <= last; ++row) {
      const QRect band(0, rowViewportPosition(row), viewport()->width(), rowHeight(row));
      if (model_->isHeader(row)) painter.fillRect(band, surface);
      if (selectionModel()->isRowSelected(row, QModelIndex())) {
        QPainterPath path;
        path.addRoundedRect(QRectF(band).adjusted(6, 3, -6, -3), 6, 6);
        painter.fillPath(path, selection);
      }
      painter.fillRect(QRect(0, band.bottom(), band.width(), 1), line);
    }
  }
  QTableView::paintEvent(event);
  if (const auto row = floatingHeaderRow()) {
    QPainter painter(viewport());
    const Appearance appearance = effectiveAppearance(this);
    const QRect band(0, 0, viewport()->width(), LibraryListModel::headerRowHeight);
    painter.fillRect(band, Theme::surface().resolve(appearance));
    painter.fillRect(QRect(0, band.bottom(), band.width(), 1), Theme::border().resolve(appearance));
    painter.setFont(Theme::font(12, Theme::FontWeight::semibold));
    painter.setPen(Theme::textTertiary().resolve(appearance));
    painter.drawText(band.adjusted(14, 0, -8, -7), Qt::AlignLeft | Qt::AlignBottom, model_->headerTitle(*row));
  }
}

void LibraryTableView::moveSelection(int step, bool extend) {
  const auto rows = selectedRows();
  int row = step > 0 ? (rows.empty() ? -1 : rows.back()) : (rows.empty() ? model_->rowCount() : rows.front());
  do {
    row += step;
    if (row < 0 || row >= model_->rowCount()) return;
  } while (!selectable(row));
  const QModelIndex index = model_->index(row, 0);
  const auto flags = QItemSelectionModel::Rows |
                     (extend ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect);
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  selectionModel()->select(index, flags);
  scrollTo(index);
}

void LibraryTableView::keyPressEvent(QKeyEvent* event) {
  if (answerItemKey(*event)) return;
  const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
  switch (event->key()) {
    case Qt::Key_Down:
      moveSelection(1, modifiers & Qt::ShiftModifier);
      return;
    case Qt::Key_Up:
      moveSelection(-1, modifiers & Qt::ShiftModifier);
      return;
    default: break;
  }
  QTableView::keyPressEvent(event);
}

void LibraryTableView::keyboardSearch(const QString& search) {
  if (!typedTimer_.isValid() || typedTimer_.elapsed() > 1000) typed_.clear();
  typedTimer_.restart();
  typed_ += search;
  // Only the name column is searched, whichever column is current.
  const int count = model_->rowCount();
  const auto rows = selectedRows();
  const int start = rows.empty() ? 0 : rows.front();
  for (int offset = 0; offset < count; ++offset) {
    const int row = (start + offset) % count;
    const auto entry = model_->entry(row);
    if (entry && entry->title.startsWith(typed_, Qt::CaseInsensitive)) {
      selectionModel()->setCurrentIndex(model_->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      scrollTo(model_->index(row, 0));
      return;
    }
  }
}

void LibraryTableView::mousePressEvent(QMouseEvent* event) {
  const int row = rowAt(event->position().toPoint().y());
  // Clicking a day header leaves the selection as it was.
  if (row >= 0 && !selectable(row)) return;
  if (togglesOnClick && event->button() == Qt::LeftButton &&
      !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))) {
    QMouseEvent toggled(event->type(), event->position(), event->globalPosition(), event->button(), event->buttons(),
                        event->modifiers() | Qt::ControlModifier);
    QTableView::mousePressEvent(&toggled);
    return;
  }
  QTableView::mousePressEvent(event);
}

void LibraryTableView::mouseMoveEvent(QMouseEvent* event) {
  if (togglesOnClick && !(event->buttons() & Qt::LeftButton)) return;
  QTableView::mouseMoveEvent(event);
}

void LibraryTableView::mouseDoubleClickEvent(QMouseEvent* event) {
  const int row = rowAt(event->position().toPoint().y());
  if (row >= 0 && openClickedRow) openClickedRow(row);
}

void LibraryTableView::contextMenuEvent(QContextMenuEvent* event) {
  const int row = rowAt(event->pos().y());
  if (row < 0 || !selectable(row)) return;
  if (!selectionModel()->isRowSelected(row, QModelIndex())) {
    const auto flags = QItemSelectionModel::Rows |
                       (togglesOnClick ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect);
    selectionModel()->select(model_->index(row, 0), flags);
  }
  QMenu* menu = menuProvider ? menuProvider() : nullptr;
  if (!menu) return;
  MainUI::popUpMenu(menu, this, event->globalPos());
}

void LibraryTableView::startDrag(Qt::DropActions) {
  if (!pasteboardWriter) return;
  const auto rows = selectedRows();
  if (rows.empty()) return;
  if (auto data = pasteboardWriter(rows)) beginDrag(std::move(data));
}

void LibraryTableView::beginDrag(std::unique_ptr<QMimeData> data) {
  auto* drag = new QDrag(this);
  drag->setMimeData(data.release());
  drag->exec(Qt::CopyAction, Qt::CopyAction);
}

}  // namespace pictavo
