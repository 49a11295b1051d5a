#pragma once

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <utility>
#include <vector>

class QPrintPreviewDialog;
class QPrinter;
class QWidget;

namespace pictavo {

class CaptureStore;
struct CaptureDocument;
struct CaptureEntry;

// Printing a capture over as many pages as it needs, breaking pages in flat bands of the picture.
namespace CapturePrint {

// Cut costs between neighbouring rows (from the top) and columns of a reduced grey copy: below
// `cleanCost` is a clean place to cut, 1 a busy one.
struct Lines {
  std::vector<float> rows;
  std::vector<float> columns;
};

// The printed size of the whole image (points), one rectangle per page in top-down coordinates, and whether
// pages run left to right.
struct Layout {
  QSizeF size;
  std::vector<QRectF> pages;
  bool across = false;
  friend bool operator==(const Layout&, const Layout&) = default;
};

inline constexpr float cleanCost = 0.006f;
inline constexpr double marginPoints = 36;

std::vector<float> cutCosts(int width, int height, bool rows, const QImage& image);
Lines lines(const QImage& image);
// Splits `length` points into pieces of at most `page` along one axis; every piece starts after the last.
std::vector<std::pair<double, double>> segments(const std::vector<float>& costs, double length, double page);
Layout layout(const Lines& lines, QSizeF imageSize, QSizeF pageSize);
// The printed point size of a stored picture: its own density when it carries one above 72 dpi, else the
// screen's scale.
QSizeF pointSize(QSize pixels, double dotsPerInch, double screenScale);

// The printer's first layout: landscape for a picture wider than tall, 36-point margins.
void setUp(QPrinter& printer, QSizeF points);
// Prints every page on the printer's layout as it stands; false when nothing was printed.
bool printPages(QPrinter& printer, const QImage& image, QSizeF points, const Lines& lines);

void print(const CaptureDocument& document, QWidget* window = nullptr);
void print(const QUuid& entryID, CaptureStore& store, QWidget* window = nullptr);
// The same for an entry the caller has read already (a listing's): only the picture is read, off the interface thread.
void print(const CaptureEntry& entry, CaptureStore& store, QWidget* window = nullptr);
// Shows the print preview for the prepared image (paper, orientation and scale can be changed there) and
// returns at once: window-modal over `window`, else application-modal. It prints when the user asks it to.
QPrintPreviewDialog* run(const QImage& image, QSizeF points, const Lines& lines, const QString& title,
                         QWidget* window);

}  // namespace CapturePrint
}  // namespace pictavo
