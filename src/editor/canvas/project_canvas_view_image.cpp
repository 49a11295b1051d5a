// Commands on the capture as a whole: turn, resize, export scale, crop, background, window shadow, title.
#include "annotate/beautify_renderer.h"
#include "capture/store/capture_work.h"
#include "editor/canvas/project_canvas_view.h"
#include "foundation/format/rounding.h"
#include "foundation/l10n/l10n.h"
#include "foundation/settings/setting_key.h"
#include "foundation/widgets/feedback/toast.h"

#include <cmath>

namespace pictavo {

namespace {
const QString warningSymbol = QStringLiteral("exclamationmark.triangle");
}  // namespace

QSizeF ProjectCanvasView::imagePixelSize() const {
  if (const auto image = currentBaseImage()) return QSizeF(image->size());
  return document_.logicalSize;
}

void ProjectCanvasView::turnImage(ImageTurn turn) {
  if (isTurning_) return;
  const auto image = currentBaseImage();
  if (!image) return;
  finishTextEditing();
  isTurning_ = true;
  const int revision = baseRevision_;
  std::weak_ptr<bool> alive = alive_;
  using Result = std::optional<CaptureDocument::Prepared>;
  CaptureWork::perform<Result>(
      L10n::localized(QStringLiteral("Turning the image…")), double(image->width()) * image->height(), false,
      [image = *image, turn] { return CaptureDocument::turnImage(image, turn); },
      [this, alive, revision, turn](Result result) {
        if (!alive.lock()) return;
        isTurning_ = false;
        if (baseRevision_ != revision) return;
        if (!result) {
          Toast::show(L10n::localized(QStringLiteral("The image couldn't be turned")), std::nullopt, warningSymbol);
          return;
        }
        const EditState before = snapshot();
        const std::optional<int> selected = selectedID_ ? indexOf(*selectedID_) : std::nullopt;
        document_.turned(turn, result->first, result->second);
        if (selected && *selected < int(document_.annotations.size())) {
          selectedID_.reset();
          setSelectedID(document_.annotations[*selected].id);
        }
        bumpRevision();
        reloadBaseImage(result->first);
        recordEdit(before, ImageTurns::title(turn));
      });
}

void ProjectCanvasView::resizeImage(QSizeF pixelSize) {
  if (isTurning_) return;
  const auto image = currentBaseImage();
  if (!image) return;
  const QSizeF old(image->size());
  if (pixelSize == old) return;
  finishTextEditing();
  isTurning_ = true;
  const int revision = baseRevision_;
  std::weak_ptr<bool> alive = alive_;
  using Result = std::optional<CaptureDocument::Prepared>;
  const double pixels = std::max(old.width() * old.height(), pixelSize.width() * pixelSize.height());
  CaptureWork::perform<Result>(
      L10n::localized(QStringLiteral("Resizing the image…")), pixels, false,
      [image = *image, pixelSize] { return CaptureDocument::resizeImage(image, pixelSize); },
      [this, alive, revision, old](Result result) {
        if (!alive.lock()) return;
        isTurning_ = false;
        if (baseRevision_ != revision) return;
        if (!result) {
          Toast::show(L10n::localized(QStringLiteral("The image couldn't be resized")), std::nullopt, warningSymbol);
          return;
        }
        const EditState before = snapshot();
        document_.resized(result->first, result->second, old);
        bumpRevision();
        reloadBaseImage(result->first);
        recordEdit(before, L10n::localized(QStringLiteral("Resize")));
      });
}

void ProjectCanvasView::setOutputScale(std::optional<double> scale) {
  if (scale) {
    if (std::abs(*scale - 1) <= 0.0005) {
      scale.reset();
    } else {
      scale = std::clamp(*scale, CaptureDocument::minOutputScale, CaptureDocument::maxOutputScale);
    }
  }
  if (scale == document_.outputScale) return;
  const EditState before = snapshot();
  document_.outputScale = scale;
  recordEdit(before, L10n::localized(QStringLiteral("Image Size")));
}

void ProjectCanvasView::setCropRatio(CropRatio ratio) {
  const bool changed = ratio != cropRatio_;
  cropRatio_ = ratio;
  if (changed && onStateChange) onStateChange();
  const auto a = aspect(ratio, document_.logicalSize);
  if (!a) return;
  const QRectF whole(QPointF(0, 0), document_.logicalSize);
  const QRectF base = document_.crop ? document_.crop->intersected(whole) : whole;
  double w, h;
  if (*a < base.width() / base.height()) {
    h = std::floor(base.height());
    w = std::floor(*a * base.height());
  } else {
    w = std::floor(base.width());
    h = std::floor(base.width() / *a);
  }
  const QPointF c = base.center();
  setCrop(QRectF(roundAway(c.x() - w / 2), roundAway(c.y() - h / 2), w, h));
}

void ProjectCanvasView::setCrop(std::optional<QRectF> crop) {
  const QRectF whole(QPointF(0, 0), document_.logicalSize);
  if (crop) {
    const QRectF integral = QRectF(crop->normalized().intersected(whole).toAlignedRect()).intersected(whole);
    crop = integral.width() < 2 || integral.height() < 2 || integral == whole ? std::nullopt
                                                                               : std::optional(integral);
  }
  if (crop == document_.crop) return;
  const EditState before = snapshot();
  document_.crop = crop;
  recordEdit(before, L10n::localized(QStringLiteral("Crop")));
}

void ProjectCanvasView::applyBeautify(std::optional<BeautifyStyle> style, bool merge) {
  if (style == document_.beautify) return;
  if (merge && coalescing_) {
    document_.beautify = style;
    relayout();
    if (onChange) onChange();
  } else {
    const EditState before = snapshot();
    document_.beautify = style;
    recordEdit(before, L10n::localized(QStringLiteral("Background")));
    if (!merge) return;
  }
  startCoalescing();
}

void ProjectCanvasView::setWindowShadow(bool shown) {
  if (!document_.windowShadow || document_.windowShadow->shown == shown) return;
  finishTextEditing();
  const EditState before = snapshot();
  document_.windowShadow->shown = shown;
  recordEdit(before, L10n::localized(QStringLiteral("Window Shadow")));
}

bool ProjectCanvasView::autoBalance(const BeautifyStyle& style) {
  if (!base_) return false;
  std::vector<QRectF> rects;
  for (const AnnotationItem& item : document_.annotations) rects.push_back(item.bounds());
  const auto suggestion = BeautifyRenderer::autoBalance(*base_, document_.crop, rects, document_.logicalSize);
  const EditState before = snapshot();
  BeautifyStyle balanced = style;
  balanced.enabled = true;
  balanced.alignment = 4;
  document_.beautify = balanced;
  if (suggestion) {
    document_.crop = *suggestion == QRectF(QPointF(0, 0), document_.logicalSize) ? std::nullopt
                                                                                 : std::optional(*suggestion);
  }
  if (document_.crop != before.crop || document_.beautify != before.beautify)
    recordEdit(before, L10n::localized(QStringLiteral("Auto Balance")));
  return suggestion.has_value();
}

void ProjectCanvasView::setTitle(const QString& title, bool notify) {
  // Cut by characters: a cut inside an emoji would leave half of it.
  const QString trimmed = SettingReadRules::firstCharacters(title.trimmed(), 500);
  if (trimmed.isEmpty() || trimmed == document_.title) return;
  document_.title = trimmed;
  if (notify && onChange) onChange();
}

}  // namespace pictavo
