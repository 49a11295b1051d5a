#include "capture/store/capture_renderers.h"

#include "annotate/annotation_renderer.h"
#include "annotate/beautify_renderer.h"
#include "annotate/redaction_assets.h"

#include <mutex>

namespace pictavo {
namespace {

std::mutex& renderersLock() {
  static std::mutex lock;
  return lock;
}

CaptureRenderers annotationModelRenderers() {
  CaptureRenderers renderers;
  renderers.drawAnnotations = [](QPainter& painter, const QImage& base, const std::vector<AnnotationItem>& items,
                                 const QUuid& id, QSizeF logicalSize) {
    const RenderAssets assets = RedactionAssets::makeAssets(base, items, id, logicalSize);
    AnnotationRenderer::draw(painter, items, assets, QRectF(QPointF(0, 0), logicalSize), 1);
  };
  renderers.renderBeautify = [](const QImage& content, const BeautifyStyle& style, double scale,
                                QSizeF contentSize) -> std::expected<QImage, CaptureError> {
    auto framed = BeautifyRenderer::render(content, style, scale, contentSize);
    if (!framed) return std::unexpected(CaptureError::imageUnavailable());
    return std::move(*framed);
  };
  return renderers;
}

CaptureRenderers& installedRenderers() {
  static CaptureRenderers renderers = annotationModelRenderers();
  return renderers;
}

}  // namespace

CaptureRenderers CaptureRenderers::current() {
  std::lock_guard guard(renderersLock());
  return installedRenderers();
}

void CaptureRenderers::install(CaptureRenderers renderers) {
  std::lock_guard guard(renderersLock());
  installedRenderers() =
      renderers.drawAnnotations && renderers.renderBeautify ? std::move(renderers) : annotationModelRenderers();
}

}  // namespace pictavo
