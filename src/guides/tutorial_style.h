#pragma once

#include <QColor>
#include <QMarginsF>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

class QPainter;

namespace pictavo {

struct TutorialExportOptions;
struct TutorialStep;

// What to draw on a step picture.
struct TutorialRenderOptions {
  bool showNumber = true;
  bool showMarker = true;
  QColor markerColor;

  static TutorialRenderOptions of(const TutorialExportOptions& options, const QColor& markerColor);
};

// The click marker's geometry and colours, in the step picture's points.
namespace TutorialStyle {

inline constexpr double markerDiameter = 40;
// How far the rings reach from the click: the outer ring's radius and half its line.
inline constexpr double markerReach = 30;
inline constexpr double badgeHeight = 24;

struct MarkerColor {
  QString name;  // localised when the palette is first made
  QColor color;
};
const std::vector<MarkerColor>& markerColors();
QColor redactionFill();

// The badge centre for a click, both in the picture's y-up points: up and to the right of the rings, turned below
// or to the left where that would leave a picture of `picture` points, so the number always shows.
QPointF badgeCenter(QPointF click, bool showMarker, std::optional<QSizeF> picture = std::nullopt);

// How far the rings of a click at `click` (y up, taken inside the picture) reach past each edge of a picture of
// `picture` points, `top` being its top edge: the room a view or page leaves beside the picture so they show whole.
QMarginsF markerOverflow(QPointF click, QSizeF picture);

// Draws the rings and the badge at `click`, given in the painter's own y-down coordinates, over a picture of
// `picture` points when given.
void drawMarker(QPainter& painter, QPointF click, int number, const QColor& color, bool showMarker, bool showNumber,
                bool rightClick, std::optional<QSizeF> picture = std::nullopt);

}  // namespace TutorialStyle

// The options of the HTML, Markdown and PDF exports.
struct TutorialExportOptions {
  enum class Format { html, markdown, pdf };

  bool showNumbers = true;
  bool showMarkers = true;
  bool includeNotes = true;
  bool onePerPage = true;
  bool footer = false;
  QString footerText = defaultFooterText();
  QString language = defaultLanguage();

  static QString defaultFooterText();
  static QString defaultLanguage();
  bool operator==(const TutorialExportOptions&) const = default;
};

// A step's heading in the exports: its title on one line, numbered from 1 when numbers are shown.
QString exportHeading(const TutorialStep& step, int index, const TutorialExportOptions& options);
// The title with every line-break character made a space.
QString singleLine(const QString& text);

}  // namespace pictavo
