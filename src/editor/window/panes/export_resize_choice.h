#pragma once

#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

namespace pictavo {

// The outcome of the resize form: the image's size, the smallest side allowed and the size chosen.
struct ResizeChoice {
  static constexpr double maximumSide = 60000;
  // The history's shared limit on the pixels of one image.
  static constexpr double maximumPixels = 100'000'000;

  QSizeF original;
  double minimumSide = 2;
  QSizeF size;
  bool keepsProportions = true;

  bool operator==(const ResizeChoice&) const = default;

  // The smallest side for a document's pixel scale: the larger of 2 and ceil(2 × scale).
  static double minimumSideFor(double pixelScale);
  bool isAcceptable() const;

  // Each edit answers whether it was taken; text that does not read leaves the choice as it was.
  bool setPercent(const QString& text);
  bool setWidth(const QString& text);
  bool setHeight(const QString& text);
  void setKeepsProportions(bool keeps);

  // The percentage field's text: "50", "33.3", or empty when the size is not proportional.
  QString percentText() const;
};

// The export size of the annotate pane's crop part: the fixed scales and the custom width.
namespace ExportScale {
// The fixed scales, with a scale of the document's own that is none of them first.
std::vector<double> choices(double scale);
bool same(double a, double b);
// "75%" for 0.75, "33%" for 0.333.
QString title(double scale);
// The scale for a typed width: the width over the export width at 100 %; nothing for text that is not a
// number of at least 1.
std::optional<double> customScale(const QString& text, double exportWidth, double scale);
}  // namespace ExportScale

// A decimal number in the C locale, the whole text; a comma counts as a point only when asked.
std::optional<double> readDecimal(const QString& text, bool commaAsPoint = false);

}  // namespace pictavo
