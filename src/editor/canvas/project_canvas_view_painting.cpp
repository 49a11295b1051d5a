// Painting: framing, the visible part of the image from the best level, annotations, and the crop overlay.
#include "editor/canvas/annotation_text_view.h"
#include "editor/canvas/canvas_colors.h"
#include "editor/canvas/project_canvas_view.h"
#include "foundation/format/format.h"
#include "foundation/theme/theme.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pictavo {

namespace {

QColor themed(const ThemeColor& color) { return QColor(color); }

QPen cosmeticPen(const QColor& color, double width) {
  QPen pen(color, width);
  pen.setJoinStyle(Qt::MiterJoin);
  return pen;
}

}  // namespace

CanvasScene ProjectCanvasView::scene() {
  CanvasScene scene;
  scene.frameSize = frameSize_;
  scene.magnification = magnification_;
  scene.imageRect = imageRect();
  scene.imageOffset = imageOffset();
  scene.style = shownStyle();
  scene.window = document_.windowRect();
  scene.logicalSize = document_.logicalSize;
  if (const QImage* image = displayImage(magnification_ * devicePixelRatioF())) scene.image = *image;
  scene.assets = currentAssets();
  return scene;
}

// The annotation a gesture moves or resizes: drawn as it goes, apart from the settled picture.
std::optional<QUuid> ProjectCanvasView::liveID() const {
  if (const auto* moving = std::get_if<Drag::Moving>(&drag_)) return moving->original.id;
  if (std::holds_alternative<Drag::Resizing>(drag_)) return selectedID_;
  return std::nullopt;
}

void ProjectCanvasView::paintEvent(QPaintEvent* event) {
  const CanvasScene shown = scene();
  const QRectF dirty = shown.viewRect(event->rect());
  const QRectF imageDirty = dirty.translated(-shown.imageOffset);
  // Annotations whose grown bounds meet the dirty area (a spotlight dims everything, so it needs all).
  bool spotlight = false;
  for (const AnnotationItem& item : document_.annotations)
    if (item.tool == AnnotationTool::spotlight && item.id != editingID_) spotlight = true;
  double cost = current_ ? CanvasPainting::cost(*current_) : 0;
  for (const AnnotationItem& item : document_.annotations)
    if (item.id != editingID_ && (spotlight || annotationCache_.meets(item, imageDirty))) cost += CanvasPainting::cost(item);
  QPainter painter(this);
  if (cost <= paintBudget_) {
    std::vector<AnnotationItem> items;
    items.reserve(document_.annotations.size() + 1);
    for (const AnnotationItem& item : document_.annotations)
      if (item.id != editingID_ && (spotlight || annotationCache_.meets(item, imageDirty))) items.push_back(item);
    if (current_) items.push_back(*current_);
    shown.paint(painter, dirty, items);
  } else {
    paintFromLayer(painter, event->rect(), shown);
  }
  const double m = magnification_;
  QTransform view;
  view.scale(m, -m);
  view.translate(0, -frameSize_.height());
  painter.setTransform(view, true);
  painter.setRenderHint(QPainter::Antialiasing);
  if (isCropping_) paintCropOverlay(painter);
  if (const auto* box = std::get_if<Drag::TextBox>(&drag_); box && box->box) {
    QPen pen = cosmeticPen(CanvasColors::selection(), 1.5 / m);
    pen.setDashPattern({4 / m / (1.5 / m), 3 / m / (1.5 / m)});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(imageToView(*box->box));
  }
  if (textEditor_ && !editorFrame_.isEmpty()) {
    painter.setPen(cosmeticPen(CanvasColors::selection(), 1.5 / m));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(editorFrame_.adjusted(-3, -3, 3, 3));
  }
}

// A costly area: the held picture, what changed since and what is being edited over it, each of those only
// when cheap; what is stale is drawn next on the layer's worker.
void ProjectCanvasView::paintFromLayer(QPainter& painter, const QRect& area, const CanvasScene& shown) {
  const CanvasLayer::Key key{size(), magnification_, devicePixelRatioF()};
  if (!(layer_.key() == key) || !layer_.rect().contains(area)) {
    // The visible part and a quarter of it around, so that a short scroll finds its pixels held.
    QRect wanted = visibleRegion().boundingRect().united(area);
    wanted = wanted.adjusted(-wanted.width() / 4, -wanted.height() / 4, wanted.width() / 4, wanted.height() / 4)
                 .intersected(rect());
    layer_.hold(key, wanted.united(area), [shown](QPainter& p, const QRect& part) {
      shown.paint(p, shown.viewRect(part), {}, CanvasScene::Part::picture);
    });
  }
  const QRect held = layer_.rect();
  const double density = key.density;
  painter.drawImage(QRectF(area), layer_.image(),
                    QRectF(QPointF(area.topLeft() - held.topLeft()) * density, QSizeF(area.size()) * density));
  // Each drawn here only when cheap on its own: a costly one waits for the worker.
  const double cheap = std::max(paintBudget_, defaultPaintBudget);
  std::vector<AnnotationItem> over;
  const int installed = layer_.lastInstalledJob();
  const std::optional<QUuid> live = liveID();
  for (const auto& [id, job] : provisional_) {
    if (job < installed || id == editingID_ || id == live) continue;
    if (const auto index = indexOf(id); index && CanvasPainting::cost(document_.annotations[*index]) <= cheap)
      over.push_back(document_.annotations[*index]);
  }
  if (live) {
    if (const auto index = indexOf(*live); index && CanvasPainting::cost(document_.annotations[*index]) <= cheap)
      over.push_back(document_.annotations[*index]);
  }
  if (current_ && CanvasPainting::cost(*current_) <= cheap) over.push_back(*current_);
  if (!over.empty()) shown.paint(painter, shown.viewRect(area), over, CanvasScene::Part::annotations);
  layer_.renderStale([this](const QRect& stale) { return layerPainting(stale); });
}

// The job's painting, with its own copy of what it draws: the settled annotations that meet the area, strokes
// kept to what the screen can show.
CanvasLayer::Painting ProjectCanvasView::layerPainting(const QRect& area) {
  const CanvasScene shown = scene();
  const QRectF imageArea = shown.viewRect(area).translated(-shown.imageOffset);
  const std::optional<QUuid> live = liveID();
  bool spotlight = false;
  for (const AnnotationItem& item : document_.annotations)
    if (item.tool == AnnotationTool::spotlight && item.id != editingID_ && item.id != live) spotlight = true;
  std::vector<std::shared_ptr<const AnnotationItem>> items;
  for (const AnnotationItem& item : document_.annotations)
    if (item.id != editingID_ && item.id != live && (spotlight || annotationCache_.meets(item, imageArea)))
      items.push_back(annotationCache_.copy(item));
  // A tenth of a screen pixel: what the smoothed stroke moves by is then out of sight.
  const double tolerance = 0.1 / (magnification_ * devicePixelRatioF());
  return [shown, items = std::move(items), tolerance](QPainter& painter, const QRect& part) {
    std::vector<AnnotationItem> drawn;
    drawn.reserve(items.size());
    for (const auto& item : items) drawn.push_back(CanvasPainting::simplified(*item, tolerance));
    shown.paint(painter, shown.viewRect(part), drawn);
  };
}

void ProjectCanvasView::layerRendered(const QRect& area) {
  const int installed = layer_.lastInstalledJob();
  std::erase_if(provisional_, [installed](const auto& entry) { return entry.second < installed; });
  update(area);
}

bool ProjectCanvasView::isLayerSettled() const { return layer_.isSettled() && provisional_.empty(); }

void ProjectCanvasView::paintCropOverlay(QPainter& painter) {
  const double m = magnification_;
  const QRectF whole(QPointF(0, 0), document_.logicalSize);
  const QRectF c = document_.crop ? document_.crop->intersected(whole) : whole;
  QPainterPath veil;
  veil.setFillRule(Qt::OddEvenFill);
  veil.addRect(QRectF(QPointF(0, 0), frameSize_));
  veil.addRect(c);
  painter.fillPath(veil, QColor(0, 0, 0, 128));
  painter.setBrush(Qt::NoBrush);
  painter.setPen(cosmeticPen(QColor(255, 255, 255, 115), 1 / m));
  for (int k = 1; k <= 2; ++k) {
    const double x = c.left() + c.width() * k / 3, y = c.top() + c.height() * k / 3;
    painter.drawLine(QPointF(x, c.top()), QPointF(x, c.bottom()));
    painter.drawLine(QPointF(c.left(), y), QPointF(c.right(), y));
  }
  painter.setPen(cosmeticPen(themed(Theme::accent()), 2 / m));
  painter.drawRect(c);
  if (caughtGuides_.x || caughtGuides_.y) {
    QPen pen = cosmeticPen(themed(Theme::hudWarning()), 1 / m);
    pen.setDashPattern({5, 3});
    painter.setPen(pen);
    if (caughtGuides_.x) painter.drawLine(QPointF(*caughtGuides_.x, 0), QPointF(*caughtGuides_.x, whole.height()));
    if (caughtGuides_.y) painter.drawLine(QPointF(0, *caughtGuides_.y), QPointF(whole.width(), *caughtGuides_.y));
  }
  painter.setPen(cosmeticPen(themed(Theme::accent()), 1.5 / m));
  painter.setBrush(Qt::white);
  for (ResizeHandle handle : allResizeHandles) painter.drawRect(ResizeHandles::rect(handle, c, 10 / m));
  // The size label, in base-image pixels, above the crop or inside it at the top.
  const QString text = Format::pixelSize(QSizeF(c.width() * pixelScale_, c.height() * pixelScale_));
  QFont font = Theme::digitsFont(11, Theme::FontWeight::medium);
  const QFontMetricsF metrics(font);
  const double w = metrics.horizontalAdvance(text) / m, h = metrics.height() / m, p = 5 / m;
  QRectF label(c.left(), c.bottom() + 4 / m, w + 2 * p, h + p);
  if (label.bottom() > frameSize_.height()) label = QRectF(c.left() + 4 / m, c.bottom() - (h + p) - 4 / m, w + 2 * p, h + p);
  painter.setPen(Qt::NoPen);
  painter.setBrush(themed(Theme::hudBackground()));
  painter.drawRoundedRect(label, 4 / m, 4 / m);
  painter.save();
  // Text runs y-down: draw it at screen size in a frame anchored at the label's top-left.
  painter.translate(label.left() + p, label.bottom() - 2.5 / m);
  painter.scale(1 / m, -1 / m);
  painter.setFont(font);
  painter.setPen(themed(Theme::hudText()));
  painter.drawText(QPointF(0, metrics.ascent()), text);
  painter.restore();
}

}  // namespace pictavo
