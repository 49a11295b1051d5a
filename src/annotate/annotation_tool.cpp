#include "annotate/annotation_tool.h"

#include "foundation/l10n/l10n.h"

namespace pictavo {

namespace {
template <std::size_t N>
QString pickTitle(const char* const (&titles)[N], int index) {
  return L10n::lookup(QString::fromUtf8(titles[index]));
}
}  // namespace

QString title(AnnotationTool tool) {
  static const char* const titles[] = {"Rectangle", "Ellipse", "Arrow", "Pen", "Mosaic", "Text",
                                       "Step", "Highlighter", "Blur", "Spotlight", "Line", "Image"};
  return pickTitle(titles, rawValue(tool));
}
QString title(ArrowStyle style) {
  static const char* const titles[] = {"Tapered Arrow", "Line Arrow", "Double Arrow", "Curved Arrow"};
  return pickTitle(titles, rawValue(style));
}
QString title(FillStyle style) {
  static const char* const titles[] = {"Stroke", "Translucent Fill", "Solid Fill"};
  return pickTitle(titles, rawValue(style));
}
QString title(MosaicShape shape) {
  static const char* const titles[] = {"Mosaic Brush", "Mosaic Rectangle"};
  return pickTitle(titles, rawValue(shape));
}
QString title(SpotlightShape shape) {
  static const char* const titles[] = {"Rectangle", "Ellipse"};
  return pickTitle(titles, rawValue(shape));
}
QString title(StepStyle style) {
  static const char* const titles[] = {"Numbers", "Capital Letters", "Lowercase Letters"};
  return pickTitle(titles, rawValue(style));
}
QString title(StrokeSize size) {
  static const char* const titles[] = {"Thin", "Medium", "Thick"};
  return pickTitle(titles, rawValue(size));
}
QString title(RedactionStrength strength) {
  static const char* const titles[] = {"Light [strength]", "Medium", "Strong"};
  return pickTitle(titles, rawValue(strength));
}
QString title(TextStyle style) {
  static const char* const titles[] = {"Plain", "White", "Color Block", "Outlined", "Shadow", "Marker", "Mono"};
  return pickTitle(titles, rawValue(style));
}

namespace AnnotationTools {

QString symbolName(AnnotationTool tool) {
  static const char* const symbols[] = {"rectangle", "circle", "arrow.up.right", "scribble",
                                        "checkerboard.rectangle", "textformat", "1.circle", "highlighter",
                                        "drop.halffull", "flashlight.on.fill", "line.diagonal", "photo"};
  return QString::fromLatin1(symbols[rawValue(tool)]);
}

std::optional<QString> keyLetter(AnnotationTool tool) {
  static const char letters[] = {'r', 'e', 'a', 'p', 'm', 't', 's', 'h', 'b', 'f', 'l'};
  if (tool == AnnotationTool::image) return std::nullopt;
  return QString(QLatin1Char(letters[rawValue(tool)]));
}

QString toolTip(AnnotationTool tool) {
  const auto key = keyLetter(tool);
  if (!key) return title(tool);
  return title(tool) + QLatin1Char(' ') + key->toUpper();
}

bool usesColor(std::optional<AnnotationTool> tool) {
  if (!tool) return true;
  switch (*tool) {
    case AnnotationTool::mosaic:
    case AnnotationTool::blur:
    case AnnotationTool::spotlight:
    case AnnotationTool::image:
      return false;
    default:
      return true;
  }
}

bool supportsFill(AnnotationTool tool) {
  return tool == AnnotationTool::rectangle || tool == AnnotationTool::ellipse;
}

bool isLine(AnnotationTool tool) { return tool == AnnotationTool::arrow || tool == AnnotationTool::line; }

std::span<const AnnotationTool> toolbarOrder() {
  static constexpr AnnotationTool order[] = {
      AnnotationTool::rectangle, AnnotationTool::ellipse,     AnnotationTool::arrow,  AnnotationTool::line,
      AnnotationTool::brush,     AnnotationTool::highlighter, AnnotationTool::mosaic, AnnotationTool::blur,
      AnnotationTool::text,      AnnotationTool::step,        AnnotationTool::spotlight};
  return order;
}

}  // namespace AnnotationTools

namespace StrokeSizes {
double lineWidth(StrokeSize size) { return std::array{2.0, 4.0, 8.0}[rawValue(size)]; }
double mosaicBrushWidth(StrokeSize size) { return std::array{12.0, 22.0, 36.0}[rawValue(size)]; }
double highlighterHeight(StrokeSize size) { return std::array{12.0, 20.0, 30.0}[rawValue(size)]; }
double fontSize(StrokeSize size) { return std::array{14.0, 20.0, 28.0}[rawValue(size)]; }
}  // namespace StrokeSizes

namespace RedactionStrengths {
double mosaicBlockSize(RedactionStrength strength) { return std::array{12.0, 18.0, 28.0}[rawValue(strength)]; }
double blurRadius(RedactionStrength strength) { return std::array{9.0, 14.0, 22.0}[rawValue(strength)]; }
}  // namespace RedactionStrengths

namespace TextStyles {
bool drawsBox(TextStyle style) {
  return style == TextStyle::white || style == TextStyle::block || style == TextStyle::mono;
}
}  // namespace TextStyles

namespace StepStyles {
QString label(StepStyle style, std::int64_t number) {
  if (style == StepStyle::numbers || number < 1) return QString::number(number);
  QString letters;
  std::uint64_t value = static_cast<std::uint64_t>(number);
  while (value > 0) {
    const std::uint64_t v = value - 1;
    letters.prepend(QLatin1Char(static_cast<char>('A' + v % 26)));
    value = v / 26;
  }
  return style == StepStyle::lowercase ? letters.toLower() : letters;
}
}  // namespace StepStyles

}  // namespace pictavo
