#include "capture/store/pdf/pdf_first_page.h"

#include <poppler-qt6.h>

#include <algorithm>
#include <cmath>
#include <memory>

// Typed as pictavo::PdfFirstPage, found by its unmangled name.
extern "C" std::optional<pictavo::SizedImage> pictavo_pdf_first_page(const QByteArray& pdf) {
  std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(pdf);
  if (!document || document->isLocked() || document->numPages() < 1) return std::nullopt;
  std::unique_ptr<Poppler::Page> page = document->page(0);
  if (!page) return std::nullopt;
  const QSizeF points = page->pageSizeF();
  const double w = points.width(), h = points.height();
  if (!std::isfinite(w) || !std::isfinite(h) || w < 1 || h < 1 || w > 1'000'000 || h > 1'000'000)
    return std::nullopt;
  const double d = std::min({16384.0 / std::max(w, h), std::sqrt(16'000'000.0 / (w * h)), 2.0});
  const int pixelWidth = std::max(1, int(std::round(w * d)));
  const int pixelHeight = std::max(1, int(std::round(h * d)));
  document->setRenderHint(Poppler::Document::Antialiasing);
  document->setRenderHint(Poppler::Document::TextAntialiasing);
  const QImage rendered = page->renderToImage(72.0 * d, 72.0 * d, 0, 0, pixelWidth, pixelHeight);
  if (rendered.isNull()) return std::nullopt;
  return pictavo::SizedImage{rendered, QSizeF(w, h)};
}
