#include "guides/tutorial_export.h"

#include "foundation/theme/color_code.h"
#include "foundation/theme/theme.h"
#include "platform/json/json_qt.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <cmath>
#include <unistd.h>

namespace pictavo::TutorialExport {
namespace {

constexpr double pageMargin = 32;
constexpr double slotGap = 20;
constexpr double bodySize = 12;

// Rectangles here are in PDF points with the origin at the page's bottom left; the painter's y runs down.
struct PdfPage {
  QPainter& painter;
  QSizeF size;

  QRectF toPainter(const QRectF& r) const { return QRectF(r.x(), size.height() - r.y() - r.height(), r.width(), r.height()); }
  QRectF content() const { return QRectF(pageMargin, pageMargin, size.width() - 64, size.height() - 80); }
};

QFont helvetica(bool bold, double size) {
  QFont font(QStringLiteral("Helvetica"));
  font.setPixelSize(int(std::lround(size)));
  font.setBold(bold);
  return font;
}

QColor textGray() { return QColor::fromRgbF(0.09f, 0.09f, 0.09f); }

// Lays `text` into `rect` line by line; what did not fit is returned. Fails when not one line fits.
std::expected<QString, CaptureError> drawPDFText(PdfPage& page, const QString& text, bool bold, const QRectF& rect,
                                                 double size) {
  if (text.isEmpty() || rect.height() < size) return text;
  QString laid = text;
  // QTextLayout breaks lines only at its own separator; the replacement keeps every index.
  for (QChar& c : laid) {
    if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2028) || c == QChar(0x2029) || c == QChar(0x85))
      c = QChar::LineSeparator;
  }
  QTextLayout layout(laid, helvetica(bold, size));
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  std::vector<QTextLine> lines;
  double y = 0;
  qsizetype shown = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(rect.width());
    if (y + line.height() > rect.height()) break;
    line.setPosition(QPointF(0, y));
    y += line.height();
    shown = line.textStart() + line.textLength();
    lines.push_back(line);
  }
  layout.endLayout();
  if (shown == 0) return std::unexpected(CaptureError::imageUnavailable());
  const QRectF target = page.toPainter(rect);
  page.painter.setPen(textGray());
  for (const QTextLine& line : lines) line.draw(&page.painter, target.topLeft());
  return text.mid(shown);
}

void drawDecoration(PdfPage& page, const QString& title, int number, const TutorialExportOptions& options) {
  QPainter& painter = page.painter;
  const QSizeF size = page.size;
  painter.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
  const QFont header = Theme::font(10);
  painter.setFont(header);
  painter.setPen(ColorCode::fromRgb(0x696969));
  const QRectF headerRect = page.toPainter(QRectF(pageMargin, size.height() - 34, size.width() - 64, 16));
  const QString text = singleLine(title) + QStringLiteral(" \u00B7 ") + QString::number(number);
  painter.drawText(headerRect, Qt::AlignLeft | Qt::AlignTop,
                   QFontMetricsF(header).elidedText(text, Qt::ElideRight, headerRect.width()));
  if (!options.footer) return;
  const QFont footer = Theme::font(9);
  painter.setFont(footer);
  painter.setPen(ColorCode::fromRgb(0x9F9F9F));
  const double width = QFontMetricsF(footer).horizontalAdvance(options.footerText);
  painter.drawText(QPointF((size.width() - width) / 2, size.height() - 12), options.footerText);
}

struct StepLayout {
  double headingSize;
  double noteHeight;
};

std::expected<QString, CaptureError> drawPDFStep(PdfPage& page, const TutorialStep& step, int index, const QRectF& r,
                                                 const TutorialExportOptions& options,
                                                 const TutorialRenderOptions& render) {
  const StepLayout layout = options.onePerPage ? StepLayout{18, 80} : StepLayout{14, 64};
  const double headingBlock = 3.2 * layout.headingSize;
  const bool showsNote = options.includeNotes && !step.note.isEmpty();
  const double note = showsNote ? layout.noteHeight : 0;

  const auto headingRest = drawPDFText(page, exportHeading(step, index, options), true,
                                       QRectF(r.x(), r.y() + r.height() - headingBlock, r.width(), headingBlock),
                                       layout.headingSize);
  if (!headingRest) return headingRest;

  // The picture alone: its marker is drawn on the page, so that rings of a click near an edge show whole beside it.
  const auto image = step.renderedImage(index + 1, {false, false, render.markerColor});
  if (!image) return std::unexpected(image.error());
  const QSizeF imageSize = image->deviceIndependentSize();
  const QMarginsF ring = render.showMarker ? TutorialStyle::markerOverflow(step.clickPoint, imageSize) : QMarginsF();
  const QRectF area(r.x(), r.y() + note + 8, r.width(), r.height() - headingBlock - note - 16);
  const double scale = std::min(area.width() / (imageSize.width() + ring.left() + ring.right()),
                                area.height() / (imageSize.height() + ring.top() + ring.bottom()));
  const double s = std::max(scale, 0.0);
  const QSizeF drawn = imageSize * s;
  const double besideWidth = (ring.left() + ring.right()) * s;
  const QRectF placed(area.x() + (area.width() - drawn.width() - besideWidth) / 2 + ring.left() * s,
                      area.y() + area.height() - drawn.height() - ring.top() * s, drawn.width(), drawn.height());
  const QRectF target = page.toPainter(placed);
  page.painter.setRenderHint(QPainter::SmoothPixmapTransform);
  page.painter.drawImage(target, *image);
  page.painter.setPen(QPen(ColorCode::fromRgb(0xE4E4E4), 0.5));
  page.painter.setBrush(Qt::NoBrush);
  page.painter.drawRect(target.adjusted(0.25, 0.25, -0.25, -0.25));
  if (render.showMarker || render.showNumber) {
    // In the step's points, as the picture is.
    const QSizeF logical(std::max(step.logicalSize.width(), 1.0), std::max(step.logicalSize.height(), 1.0));
    page.painter.save();
    page.painter.translate(target.topLeft());
    page.painter.scale(target.width() / logical.width(), target.height() / logical.height());
    TutorialStyle::drawMarker(page.painter, QPointF(step.clickPoint.x(), logical.height() - step.clickPoint.y()),
                              index + 1, render.markerColor, render.showMarker, render.showNumber, step.isRightClick,
                              logical);
    page.painter.restore();
  }

  QStringList texts;
  if (!headingRest->isEmpty()) texts << *headingRest;
  if (showsNote) texts << step.note;
  return drawPDFText(page, texts.join(QLatin1Char('\n')), false, QRectF(r.x(), r.y(), r.width(), note), bodySize);
}

// A valid PDF without pages: a painter on a PDF writer always begins one.
QByteArray emptyPDF() {
  QByteArray bytes = "%PDF-1.4\n";
  const qsizetype catalog = bytes.size();
  bytes += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
  const qsizetype pages = bytes.size();
  bytes += "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n";
  const qsizetype xref = bytes.size();
  bytes += "xref\n0 3\n0000000000 65535 f \n";
  bytes += QString::asprintf("%010lld 00000 n \n%010lld 00000 n \n", qlonglong(catalog), qlonglong(pages)).toLatin1();
  bytes += QString::asprintf("trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n%lld\n%%%%EOF\n", qlonglong(xref)).toLatin1();
  return bytes;
}

class PdfPages {
 public:
  PdfPages(QPdfWriter& writer, QPainter& painter, QSizeF size, const TutorialDocument& guide,
           const TutorialExportOptions& options)
      : writer_(writer), page_{painter, size}, guide_(guide), options_(options) {}

  PdfPage& begin() {
    if (number_ > 0) writer_.newPage();
    ++number_;
    drawDecoration(page_, guide_.title, number_, options_);
    return page_;
  }

  std::expected<void, CaptureError> continuation(QString rest) {
    while (!rest.isEmpty()) {
      PdfPage& page = begin();
      auto next = drawPDFText(page, rest, false, page.content(), bodySize);
      if (!next) return std::unexpected(next.error());
      rest = std::move(*next);
    }
    return {};
  }

 private:
  QPdfWriter& writer_;
  PdfPage page_;
  const TutorialDocument& guide_;
  const TutorialExportOptions& options_;
  int number_ = 0;
};

std::expected<void, CaptureError> layOut(PdfPages& pages, const TutorialDocument& guide,
                                         const TutorialExportOptions& options, const TutorialRenderOptions& render) {
  const std::size_t count = guide.steps.size();
  for (std::size_t i = 0; i < count;) {
    PdfPage& page = pages.begin();
    const QRectF content = page.content();
    QString rest;
    if (options.onePerPage) {
      auto drawn = drawPDFStep(page, guide.steps[i], int(i), content, options, render);
      if (!drawn) return std::unexpected(drawn.error());
      rest = std::move(*drawn);
      i += 1;
    } else {
      const double slot = (content.height() - slotGap) / 2;
      const QRectF upper(content.x(), content.y() + slot + slotGap, content.width(), slot);
      const QRectF lower(content.x(), content.y(), content.width(), slot);
      auto drawn = drawPDFStep(page, guide.steps[i], int(i), upper, options, render);
      if (!drawn) return std::unexpected(drawn.error());
      rest = std::move(*drawn);
      if (rest.isEmpty() && i + 1 < count) {
        auto second = drawPDFStep(page, guide.steps[i + 1], int(i) + 1, lower, options, render);
        if (!second) return std::unexpected(second.error());
        rest = std::move(*second);
        i += 2;
      } else {
        i += 1;
      }
    }
    if (auto continued = pages.continuation(std::move(rest)); !continued) return continued;
  }
  return {};
}

// The whole PDF into `device`.
std::expected<void, CaptureError> writePDFTo(QIODevice& device, const TutorialDocument& guide,
                                             const TutorialExportOptions& options) {
  if (guide.steps.empty()) {
    const QByteArray bytes = emptyPDF();
    if (device.write(bytes) != bytes.size()) return std::unexpected(CaptureError::imageUnavailable());
    return {};
  }
  const QSizeF size = options.onePerPage ? QSizeF(842, 595) : QSizeF(595, 842);
  QPdfWriter writer(&device);
  writer.setTitle(singleLine(guide.title));
  writer.setCreator(QStringLiteral("Pictavo"));
  writer.setResolution(72);
  writer.setPageSize(QPageSize(size, QPageSize::Point));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  QPainter painter;
  if (!painter.begin(&writer)) return std::unexpected(CaptureError::imageUnavailable());
  PdfPages pages(writer, painter, size, guide, options);
  const auto laid = layOut(pages, guide, options, TutorialRenderOptions::of(options, guide.markerQColor()));
  painter.end();
  return laid;
}

std::expected<void, StoreError> writePDF(const TutorialDocument& guide, int fd, const std::filesystem::path& staged,
                                         const TutorialExportOptions& options) {
  QFile file;
  if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return std::unexpected(CaptureError::imageUnavailable());
  }
  if (auto written = writePDFTo(file, guide, options); !written) return std::unexpected(written.error());
  if (!file.flush()) return std::unexpected(PosixError{EIO, "write", staged});
  if (auto synced = FileOps::syncFile(file.handle(), staged); !synced) return std::unexpected(synced.error());
  return {};
}

// Counts what is written and keeps none of it.
class CountingDevice : public QIODevice {
 public:
  CountingDevice() { open(QIODevice::WriteOnly); }
  std::int64_t count() const { return count_; }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char*, qint64 length) override {
    count_ += length;
    return length;
  }

 private:
  std::int64_t count_ = 0;
};

}  // namespace

std::expected<void, StoreError> pdf(const TutorialDocument& guide, const std::filesystem::path& destination,
                                    const TutorialExportOptions& options) {
  const std::filesystem::path staged =
      destination.parent_path() / (".orbeni-" + json::uuidString(QUuid::createUuid()).toStdString() + ".pdf");
  const auto fd = FileOps::createExclusive(staged);
  if (!fd) return std::unexpected(CaptureError::imageUnavailable());
  auto result = writePDF(guide, *fd, staged, options);
  if (result) {
    if (auto placed = FileOps::placeOverRegularFile(staged, destination); !placed) result = std::unexpected(placed.error());
  }
  std::error_code ignored;
  std::filesystem::remove(staged, ignored);
  return result;
}

int pdfPageCount(const TutorialDocument& guide, const TutorialExportOptions& options) {
  const int steps = int(guide.steps.size());
  return options.onePerPage ? steps : (steps + 1) / 2;
}

std::expected<std::int64_t, CaptureError> encodedBytes(const TutorialDocument& guide,
                                                        TutorialExportOptions::Format format,
                                                        const TutorialExportOptions& options) {
  switch (format) {
    case TutorialExportOptions::Format::html: return htmlBytes(guide, options);
    case TutorialExportOptions::Format::markdown: return markdownBytes(guide, options);
    case TutorialExportOptions::Format::pdf: break;
  }
  CountingDevice counted;
  if (auto written = writePDFTo(counted, guide, options); !written) return std::unexpected(written.error());
  return counted.count();
}

std::int64_t estimatedBytes(const TutorialDocument& guide, TutorialExportOptions::Format format,
                            const TutorialExportOptions& options) {
  std::int64_t pictures = 0;
  for (const TutorialStep& step : guide.steps) pictures += step.imagePNG.size();
  switch (format) {
    case TutorialExportOptions::Format::html: return pictures * 4 / 3 + 4'096;
    case TutorialExportOptions::Format::markdown: return pictures + 1'024;
    case TutorialExportOptions::Format::pdf: return pictures + std::int64_t(pdfPageCount(guide, options)) * 12'000;
  }
  return pictures;
}

}  // namespace pictavo::TutorialExport
