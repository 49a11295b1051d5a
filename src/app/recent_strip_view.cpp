#include "app/recent_strip_view.h"

#include "app/shell_text.h"
#include "capture/delivery/quick_drag.h"
#include "capture/store/capture_store.h"
#include "foundation/clipboard/leaving_drag.h"
#include "foundation/settings/app_settings.h"
#include "capture/store/thumbnail_loader.h"
#include "foundation/format/format.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/symbols/symbol_image.h"

#include <QDrag>
#include <QLabel>
#include <QLineF>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolTip>
#include <QUrl>

#include <algorithm>

namespace pictavo {
namespace {

constexpr double cellTop = RecentStripView::height - 26 - 62;  // y = 26 from the bottom, 62 high
constexpr double cellWidth = (RecentStripView::width - 20 - 14 - 16) / 3.0;

std::optional<QString> badgeText(const CaptureEntry& entry) {
  if (entry.kind == CaptureKind::scrolling) return shellText("Long");
  if (entry.isRecording()) return entry.duration ? Format::duration(*entry.duration) : entry.mediaTypeLabel();
  return std::nullopt;
}

QLabel* stripLabel(QWidget* parent, const QString& text, double size, double weight, QRect frame) {
  auto* label = new QLabel(text, parent);
  label->setFont(Theme::font(size, weight));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Theme::textSecondary().resolve(effectiveAppearance(parent)));
  label->setPalette(palette);
  label->setGeometry(frame);
  return label;
}

}  // namespace

RecentStripView::RecentStripView(std::vector<CaptureEntry> entries, CaptureStore& store,
                                 std::function<void(const QUuid&)> onSelect, std::function<void()> onShowAll,
                                 QWidget* parent)
    : QWidget(parent), entries_(std::move(entries)), store_(store), onSelect_(std::move(onSelect)),
      onShowAll_(std::move(onShowAll)) {
  if (entries_.size() > 3) entries_.resize(3);
  setFixedSize(width, height);
  setMouseTracking(true);
  setAccessibleName(shellText("Recent captures"));
  for (const CaptureEntry& entry : entries_)
    images_.push_back(ThumbnailLoader::shared().thumbnail(store_.thumbnailURL(entry.id), entry.updatedAt));

  stripLabel(this, shellText("Recent"), 12, Theme::FontWeight::semibold, QRect(20, height - 98 - 16, 160, 16));
  showAll_ = new QPushButton(shellText("All History"), this);
  showAll_->setFlat(true);
  showAll_->setFont(Theme::font(12, Theme::FontWeight::semibold));
  showAll_->setCursor(Qt::PointingHandCursor);
  showAll_->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; }")
                              .arg(Theme::accentText().resolve(effectiveAppearance(this)).name()));
  showAll_->adjustSize();
  showAll_->move(width - 14 - showAll_->width(), height - 96 - showAll_->height());
  setIdentifier(showAll_, QStringLiteral("menu.allHistory"));
  connect(showAll_, &QPushButton::clicked, this, [this] {
    if (onShowAll_) onShowAll_();
  });
  // With nothing to show, the cells' place says what the window takes instead.
  if (entries_.empty()) {
    setAccessibleDescription(dropHint());
    return;
  }
  QLabel* hint = stripLabel(this, QString(), 11, Theme::FontWeight::regular, QRect(20, height - 4 - 15, width - 34, 15));
  // A recording among the cells goes out as its movie, not a PNG.
  const bool pictures = std::ranges::none_of(entries_, [](const CaptureEntry& entry) { return entry.isRecording(); });
  hint->setText(hint->fontMetrics().elidedText(pictures ? shellText("Click to open in the editor, drag out to deliver "
                                                                    "the PNG")
                                                        : shellText("Click to open in the editor, drag out to deliver"),
                                               Qt::ElideRight, width - 34));
  hint->setObjectName(QStringLiteral("menu.recent.hint"));
}

QString RecentStripView::dropHint() { return shellText("Drop pictures or projects here to open them"); }

QRectF RecentStripView::cellRect(int index) { return {20 + index * (cellWidth + 8), cellTop, cellWidth, 62}; }

std::optional<int> RecentStripView::cellIndex(QPointF point) const {
  for (int i = 0; i < static_cast<int>(entries_.size()); ++i)
    if (cellRect(i).contains(point)) return i;
  return std::nullopt;
}

bool RecentStripView::startsDrag(QPointF from, QPointF to) { return QLineF(from, to).length() > 4; }

void RecentStripView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Appearance appearance = effectiveAppearance(this);
  if (entries_.empty()) return paintDropHint(painter, appearance);
  for (int i = 0; i < static_cast<int>(entries_.size()); ++i) {
    const QRectF cell = cellRect(i);
    QPainterPath rounded;
    rounded.addRoundedRect(cell, 7, 7);
    painter.fillPath(rounded, Theme::fillSubtle().resolve(appearance));
    painter.save();
    painter.setClipPath(rounded);
    if (const std::optional<QImage>& image = images_[i]; image && !image->isNull()) {
      const QSizeF size = image->deviceIndependentSize();
      const double scale = std::max(cell.width() / size.width(), cell.height() / size.height());
      const QSizeF drawn = size * scale;
      const double x = cell.center().x() - drawn.width() / 2;
      // A long scrolling capture shows its top.
      const double y = entries_[i].kind == CaptureKind::scrolling ? cell.top() : cell.center().y() - drawn.height() / 2;
      painter.drawImage(QRectF(QPointF(x, y), drawn), *image);
    }
    if (const std::optional<QString> badge = badgeText(entries_[i])) {
      const QFont font = Theme::font(11, Theme::FontWeight::semibold);
      const QSizeF text = QFontMetricsF(font).size(Qt::TextSingleLine, *badge);
      const QRectF box(cell.left() + 5, cell.bottom() - 5 - (text.height() + 2), text.width() + 10, text.height() + 2);
      QPainterPath badgePath;
      badgePath.addRoundedRect(box, 4, 4);
      painter.fillPath(badgePath, QColor::fromRgbF(0.09f, 0.09f, 0.09f, 0.82f));
      painter.setFont(font);
      painter.setPen(Qt::white);
      painter.drawText(box.adjusted(5, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, *badge);
    }
    painter.restore();
    const bool hovered = hovered_ == i;
    painter.setPen(QPen(hovered ? Theme::accentAdaptive().resolve(appearance) : Theme::separator().resolve(appearance),
                        hovered ? 2 : 1));
    painter.drawPath(rounded);
  }
}

void RecentStripView::paintDropHint(QPainter& painter, const Appearance& appearance) {
  const QRectF area(cellRect(0).topLeft(), cellRect(2).bottomRight());
  QPen dashed(Theme::separator().resolve(appearance), 1.5, Qt::DashLine);
  painter.setPen(dashed);
  painter.drawRoundedRect(area.adjusted(0.75, 0.75, -0.75, -0.75), 7, 7);
  painter.setPen(Theme::textSecondary().resolve(appearance));
  painter.setFont(Theme::font(12, Theme::FontWeight::medium));
  painter.drawText(area.adjusted(8, 0, -8, 0), Qt::AlignCenter | Qt::TextWordWrap, dropHint());
}

void RecentStripView::setHovered(std::optional<int> index) {
  if (hovered_ == index) return;
  hovered_ = index;
  setToolTip(index ? entries_[*index].title : QString());
  update();
}

void RecentStripView::mouseMoveEvent(QMouseEvent* event) {
  const QPointF point = event->position();
  if (mouseDownPoint_ && (event->buttons() & Qt::LeftButton)) {
    const std::optional<int> pressed = cellIndex(*mouseDownPoint_);
    if (pressed && startsDrag(*mouseDownPoint_, point)) {
      mouseDownPoint_.reset();
      startDrag(*pressed);
    }
    return;
  }
  setHovered(cellIndex(point));
}

void RecentStripView::leaveEvent(QEvent*) { setHovered(std::nullopt); }

void RecentStripView::mousePressEvent(QMouseEvent* event) { mouseDownPoint_ = event->position(); }

void RecentStripView::mouseReleaseEvent(QMouseEvent* event) {
  const bool clicked = mouseDownPoint_.has_value();
  mouseDownPoint_.reset();
  if (!clicked) return;
  if (const std::optional<int> index = cellIndex(event->position()); index && onSelect_)
    onSelect_(entries_[*index].id);
}

QMimeData* RecentStripView::dragData(int index) const {
  return QuickDrag::pasteboardWriter(entries_[index].id, store_, AppSettings::shared()).release();
}

void RecentStripView::startDrag(int index) {
  QMimeData* data = dragData(index);
  if (!data) return;  // the capture's file could not be written for the drag
  // Copied out of the application, never into one of its own windows.
  LeavingDrag::mark(*data);
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  if (const std::optional<QImage>& image = images_[index]; image && !image->isNull()) {
    drag->setPixmap(QPixmap::fromImage(image->scaled(cellRect(index).size().toSize(), Qt::KeepAspectRatio,
                                                     Qt::SmoothTransformation)));
  } else if (const std::optional<SymbolImage> photo = symbolImage(QStringLiteral("photo"), 24)) {
    drag->setPixmap(QPixmap::fromImage(photo->rendered(palette().color(QPalette::WindowText))));
  }
  const Qt::DropAction ended = drag->exec(Qt::CopyAction);
  if (onDragEnded) onDragEnded(ended);
}

}  // namespace pictavo
