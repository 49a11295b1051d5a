#include "capture/delivery/capture_print.h"

#include "capture/store/capture_error.h"
#include "capture/store/capture_document.h"
#include "capture/store/capture_store.h"
#include "capture/store/capture_work.h"
#include "capture/store/history_files.h"
#include "capture/store/store_text.h"
#include "foundation/image/pixel_budget.h"
#include "foundation/presentation/capture_ui.h"
#include "imagelib/bridge/image_compressor.h"
#include "platform/sound/alert_sound.h"

#include <QApplication>
#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>

#include <cmath>

namespace pictavo::CapturePrint {
namespace {

struct PrintJob {
  QImage image;
  QSizeF points;
  Lines lines;
};
using Prepared = std::expected<PrintJob, PlatformError>;

// Mean absolute difference of neighbours along line `i` (busyness) of a grey bitmap.
double busyness(const QImage& grey, int i, bool rows, int m) {
  double sum = 0;
  for (int j = 1; j < m; ++j) {
    const int a = rows ? grey.constScanLine(i)[j - 1] : grey.constScanLine(j - 1)[i];
    const int b = rows ? grey.constScanLine(i)[j] : grey.constScanLine(j)[i];
    sum += std::abs(a - b);
  }
  return sum / (double(m) * 255);
}

double lineDifference(const QImage& grey, int i, bool rows, int m) {
  double sum = 0;
  for (int j = 0; j < m; ++j) {
    const int a = rows ? grey.constScanLine(i)[j] : grey.constScanLine(j)[i];
    const int b = rows ? grey.constScanLine(i + 1)[j] : grey.constScanLine(j)[i + 1];
    sum += std::abs(a - b);
  }
  return sum / (double(m) * 255);
}

void beep() { platform::alertSound(); }

}  // namespace

std::vector<float> cutCosts(int width, int height, bool rows, const QImage& image) {
  const int n = rows ? height : width;
  const int m = rows ? width : height;
  if (n <= 1 || m <= 0 || image.isNull()) return {};
  QImage grey(width, height, QImage::Format_Grayscale8);
  if (grey.isNull()) return {};
  grey.fill(Qt::white);
  {
    QPainter painter(&grey);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, width, height), image);
  }
  std::vector<double> busy(n);
  for (int i = 0; i < n; ++i) busy[i] = busyness(grey, i, rows, m);
  std::vector<float> costs(n - 1, 1.0f);
  for (int i = 0; i + 1 < n; ++i)
    if (busy[i] < 0.02 && busy[i + 1] < 0.02) costs[i] = float(lineDifference(grey, i, rows, m));
  return costs;
}

Lines lines(const QImage& image) {
  return {cutCosts(std::min(image.width(), 256), std::min(image.height(), 4096), true, image),
          cutCosts(std::min(image.width(), 4096), std::min(image.height(), 256), false, image)};
}

std::vector<std::pair<double, double>> segments(const std::vector<float>& costs, double length, double page) {
  if (length <= 0 || page <= 0) return {};
  if (length <= page + 0.5) return {{0, length}};
  std::vector<std::pair<double, double>> pieces;
  const int count = int(costs.size());
  const double f = (count + 1) / length;
  // A repeated strip never reaches back to where the page began, so every page moves forward.
  const double overlap = std::min(std::max(0.02 * page, 12.0), 0.5 * page);
  double start = 0;
  while (length - start > page + 0.5) {
    const double end = start + page;
    std::optional<double> cut;
    if (count > 0) {
      const int lo = std::max(int(std::ceil((end - 0.2 * page) * f)) - 1, 0);
      const int hi = std::min(int(std::floor(end * f)) - 1, count - 1);
      for (int i = hi; i >= lo; --i) {
        if (costs[i] >= cleanCost) continue;
        int k = i;
        while (k - 1 >= lo && costs[k - 1] < cleanCost) --k;
        const double at = ((k + i) * 0.5 + 1) / f;
        if (at > start) cut = at;
        break;
      }
    }
    if (cut) {
      pieces.emplace_back(start, *cut);
      start = *cut;
    } else {
      pieces.emplace_back(start, end);
      start = end - overlap;
    }
  }
  pieces.emplace_back(start, length);
  return pieces;
}

Layout layout(const Lines& lines, QSizeF imageSize, QSizeF pageSize) {
  const double w = imageSize.width(), h = imageSize.height(), pw = pageSize.width(), ph = pageSize.height();
  if (!(w > 0) || !(h > 0) || !(pw > 0) || !(ph > 0)) return {};
  Layout result;
  result.across = w / h > 2 * pw / ph;
  const double scale = result.across ? std::min(ph / h, 1.0) : std::min(pw / w, 1.0);
  result.size = QSizeF(w * scale, h * scale);
  if (result.across) {
    for (const auto& [start, end] : segments(lines.columns, result.size.width(), pw))
      result.pages.emplace_back(start, 0, end - start, result.size.height());
  } else {
    for (const auto& [start, end] : segments(lines.rows, result.size.height(), ph))
      result.pages.emplace_back(0, start, result.size.width(), end - start);
  }
  return result;
}

QSizeF pointSize(QSize pixels, double dotsPerInch, double screenScale) {
  const double scale = dotsPerInch > 72.5 ? dotsPerInch / 72 : screenScale;
  return QSizeF(pixels) / scale;
}

void setUp(QPrinter& printer, QSizeF points) {
  printer.setPageOrientation(points.width() > points.height() ? QPageLayout::Landscape : QPageLayout::Portrait);
  printer.setPageMargins(QMarginsF(marginPoints, marginPoints, marginPoints, marginPoints), QPageLayout::Point);
}

bool printPages(QPrinter& printer, const QImage& image, QSizeF points, const Lines& lines) {
  const QSizeF page = printer.pageLayout().paintRect(QPageLayout::Point).size();
  const Layout laid = layout(lines, points, page);
  if (laid.pages.empty()) return false;
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const double device = printer.resolution() / 72.0;
  const double pixelsPerPoint = image.width() / laid.size.width();
  // Centred across the page, not down it.
  const double left = laid.across ? 0 : std::max(0.0, (page.width() - laid.size.width()) / 2);
  for (std::size_t k = 0; k < laid.pages.size(); ++k) {
    if (k > 0) printer.newPage();
    const QRectF& part = laid.pages[k];
    const QRectF source(part.x() * pixelsPerPoint, part.y() * pixelsPerPoint, part.width() * pixelsPerPoint,
                        part.height() * pixelsPerPoint);
    const QRectF target(left * device, 0, part.width() * device, part.height() * device);
    painter.drawImage(target, image, source);
  }
  return painter.end();
}

QPrintPreviewDialog* run(const QImage& image, QSizeF points, const Lines& lines, const QString& title,
                         QWidget* window) {
  auto* dialog = new QPrintPreviewDialog(window);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(title);
  QPrinter* printer = dialog->printer();
  printer->setDocName(title);
  setUp(*printer, points);
  // The preview lays the pages out again whenever the paper, orientation or scale changes in it.
  QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog,
                   [image, points, lines](QPrinter* target) { printPages(*target, image, points, lines); });
  if (window) {
    dialog->open();
  } else {
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
  }
  return dialog;
}

void print(const CaptureDocument& document, QWidget* window) {
  const QString title = document.title;
  const QSizeF points = document.contentSize();
  CaptureWork::perform<Prepared>(
      document, storeText("Preparing screenshot…"),
      [document, points]() -> Prepared {
        auto image = document.renderImage();
        if (!image) return std::unexpected(toPlatformError(image.error()));
        return PrintJob{*image, points, lines(*image)};
      },
      [title, window](Prepared job) {
        if (!job) return CaptureUI::present(job.error());
        run(job->image, job->points, job->lines, title, window);
      });
}

void print(const QUuid& entryID, CaptureStore& store, QWidget* window) {
  const auto entry = store.entry(entryID);
  if (!entry) return beep();
  print(*entry, store, window);
}

void print(const CaptureEntry& given, CaptureStore& store, QWidget* window) {
  const CaptureEntry* entry = &given;
  const QUuid& entryID = entry->id;
  if (entry->isRecording()) return beep();
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double screenScale = screen ? screen->devicePixelRatio() : 2;
  CaptureWork::perform<Prepared>(
      storeText("Preparing screenshot…"), double(entry->pixelWidth) * double(entry->pixelHeight), false,
      [file = store.imageURL(entryID), screenScale]() -> Prepared {
        auto bytes = HistoryFiles::read(file, std::uint64_t(CaptureDocument::maxFileBytes));
        if (!bytes) return std::unexpected(toPlatformError(CaptureError::imageUnavailable()));
        const QByteArray& data = *bytes;
        QBuffer buffer;
        buffer.setData(data);
        QImageReader reader(&buffer);
        const QImage image = PixelBudget::read(reader);
        if (image.isNull()) return std::unexpected(toPlatformError(CaptureError::imageUnavailable()));
        // The density the file itself carries; a file without one reads as 72.
        const double dpi = ImageCompressor::dotsPerInch(data);
        return PrintJob{image, pointSize(image.size(), dpi, screenScale), lines(image)};
      },
      [title = entry->title, window](Prepared job) {
        if (!job) return CaptureUI::present(job.error());
        run(job->image, job->points, job->lines, title, window);
      });
}

}  // namespace pictavo::CapturePrint
