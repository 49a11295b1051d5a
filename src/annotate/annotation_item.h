#pragma once

#include "annotate/annotate_error.h"
#include "annotate/annotation_tool.h"
#include "annotate/image_turn.h"
#include "annotate/rgba_color.h"

#include <QByteArray>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <utility>
#include <vector>

namespace pictavo {

// One mark over a capture. Coordinates are logical points of the capture, origin bottom-left, y up.
struct AnnotationItem {
  static constexpr double minimumTextWidth = 40;
  static constexpr double minimumFontSize = 8;
  static constexpr double maximumFontSize = 160;

  // Optional inputs of the constructor; the legacy flags map onto fill and text style.
  struct Options {
    std::vector<QPointF> points;
    QString text;
    std::int64_t stepNumber = 0;
    bool filled = false;
    TextBackground textBackground = TextBackground::none;
    std::optional<FillStyle> fill;
    ArrowStyle arrowStyle = ArrowStyle::tapered;
    MosaicShape mosaicShape = MosaicShape::brush;
    SpotlightShape spotlightShape = SpotlightShape::rectangle;
    StepStyle stepStyle = StepStyle::numbers;
    std::optional<TextStyle> textStyle;
    std::optional<double> textWidth;
  };

  QUuid id;
  AnnotationTool tool = AnnotationTool::rectangle;
  RgbaColor color;
  StrokeSize size = StrokeSize::medium;
  QPointF startPoint;
  QPointF endPoint;
  std::vector<QPointF> points;
  QString text;
  std::int64_t stepNumber = 0;
  FillStyle fill = FillStyle::none;
  ArrowStyle arrowStyle = ArrowStyle::tapered;
  std::optional<double> curve;
  MosaicShape mosaicShape = MosaicShape::brush;
  SpotlightShape spotlightShape = SpotlightShape::rectangle;
  StepStyle stepStyle = StepStyle::numbers;
  TextStyle textStyle = TextStyle::plain;
  RedactionStrength strength = RedactionStrength::medium;
  std::optional<double> textWidth;
  std::optional<double> fontSize;
  std::optional<double> highlightHeight;
  std::optional<QByteArray> image;

  AnnotationItem() = default;
  AnnotationItem(AnnotationTool tool, RgbaColor color, StrokeSize size, QPointF start, QPointF end);
  AnnotationItem(AnnotationTool tool, RgbaColor color, StrokeSize size, QPointF start, QPointF end,
                 Options options);

  bool operator==(const AnnotationItem&) const = default;

  // Derived values.
  bool hasBoxHandles() const;
  bool usesPoints() const;
  QString stepLabel() const;
  double resolvedFontSize() const;
  double resolvedHighlightHeight() const;
  QFont font() const;
  // Inner padding of the text box per side: across and up/down.
  QSizeF textInsets() const;
  QString layerTitle() const;

  // Geometry.
  QRectF rect() const;
  double strokeOutset() const;
  double resolvedCurve() const;
  QPointF controlPoint() const;
  QPointF curveMidpoint() const;
  std::vector<QPointF> curvePoints() const;
  double curveThrough(QPointF point) const;
  // The null rectangle (QRectF()) when there is nothing to bound.
  QRectF bounds() const;
  bool contains(QPointF point) const;
  QSizeF textBoxSize() const;
  AnnotationItem offset(QPointF vector) const;
  AnnotationItem scaled(double sx, double sy) const;
  AnnotationItem turned(ImageTurn turn, QSizeF sizeBeforeTurn) const;

  // JSON form inside project documents.
  nlohmann::json toJson() const;
  static std::expected<AnnotationItem, AnnotateError> fromJson(const nlohmann::json& object);
};

// The closed range of text annotation font sizes, in points.
inline constexpr std::pair<double, double> textFontSizeRange{AnnotationItem::minimumFontSize,
                                                             AnnotationItem::maximumFontSize};

// What the annotations of one project may hold together: the per-item limits alone would let a hostile
// project ask for unbounded memory.
struct AnnotationBudget {
  static constexpr std::int64_t maximumPoints = 2'000'000;
  static constexpr std::int64_t maximumImageBytes = 134'217'728;
  static constexpr std::int64_t maximumImagePixels = 128'000'000;

  std::int64_t points = 0;
  std::int64_t imageBytes = 0;
  std::int64_t imagePixels = 0;

  // Adds one item; fails with `budgetExceeded` once a total passes its maximum.
  std::expected<void, AnnotateError> add(const AnnotationItem& item);
};

// Reads the "annotations" array of a project: items in order, the first failure ends the read, and the
// whole list must fit one budget.
std::expected<std::vector<AnnotationItem>, AnnotateError> decodeAnnotations(const nlohmann::json& array);
nlohmann::json encodeAnnotations(const std::vector<AnnotationItem>& items);

}  // namespace pictavo
