#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace pictavo {

// Raw values: every enumeration here is stored as its integer raw value (the case's position).
template <typename E>
struct AnnotateEnumInfo;

template <typename E>
constexpr int rawValue(E value) {
  return static_cast<int>(value);
}

// The case of a raw value, or nothing for any other integer.
template <typename E>
std::optional<E> enumFromRaw(std::int64_t raw) {
  if (raw < 0 || raw >= AnnotateEnumInfo<E>::count) return std::nullopt;
  return static_cast<E>(raw);
}

template <typename E>
std::span<const E> allCases() {
  static const auto cases = [] {
    std::array<E, AnnotateEnumInfo<E>::count> all{};
    for (int i = 0; i < AnnotateEnumInfo<E>::count; ++i) all[i] = static_cast<E>(i);
    return all;
  }();
  return cases;
}

enum class AnnotationTool {
  rectangle, ellipse, arrow, brush, mosaic, text, step, highlighter, blur, spotlight, line, image
};
enum class ArrowStyle { tapered, line, double_, curved };
enum class FillStyle { none, translucent, solid };
enum class MosaicShape { brush, rectangle };
enum class SpotlightShape { rectangle, ellipse };
enum class StepStyle { numbers, capitals, lowercase };
enum class StrokeSize { small, medium, large };
enum class RedactionStrength { light, medium, strong };
enum class TextStyle { plain, white, block, outline, shadow, marker, mono };
enum class TextBackground { none, white, block };

template <> struct AnnotateEnumInfo<AnnotationTool> { static constexpr int count = 12; };
template <> struct AnnotateEnumInfo<ArrowStyle> { static constexpr int count = 4; };
template <> struct AnnotateEnumInfo<FillStyle> { static constexpr int count = 3; };
template <> struct AnnotateEnumInfo<MosaicShape> { static constexpr int count = 2; };
template <> struct AnnotateEnumInfo<SpotlightShape> { static constexpr int count = 2; };
template <> struct AnnotateEnumInfo<StepStyle> { static constexpr int count = 3; };
template <> struct AnnotateEnumInfo<StrokeSize> { static constexpr int count = 3; };
template <> struct AnnotateEnumInfo<RedactionStrength> { static constexpr int count = 3; };
template <> struct AnnotateEnumInfo<TextStyle> { static constexpr int count = 7; };
template <> struct AnnotateEnumInfo<TextBackground> { static constexpr int count = 3; };

// Localised titles.
QString title(AnnotationTool tool);
QString title(ArrowStyle style);
QString title(FillStyle style);
QString title(MosaicShape shape);
QString title(SpotlightShape shape);
QString title(StepStyle style);
QString title(StrokeSize size);
QString title(RedactionStrength strength);
QString title(TextStyle style);

namespace AnnotationTools {
QString symbolName(AnnotationTool tool);
std::optional<QString> keyLetter(AnnotationTool tool);
// The title, a blank and the key letter in capitals; the title alone when there is no key.
QString toolTip(AnnotationTool tool);
// No tool (the selection pointer) uses colour too.
bool usesColor(std::optional<AnnotationTool> tool);
bool supportsFill(AnnotationTool tool);
bool isLine(AnnotationTool tool);
// The eleven drawing tools in tool-strip order.
std::span<const AnnotationTool> toolbarOrder();
}  // namespace AnnotationTools

namespace StrokeSizes {
double lineWidth(StrokeSize size);
double mosaicBrushWidth(StrokeSize size);
double highlighterHeight(StrokeSize size);
double fontSize(StrokeSize size);
}  // namespace StrokeSizes

namespace RedactionStrengths {
double mosaicBlockSize(RedactionStrength strength);
double blurRadius(RedactionStrength strength);
}  // namespace RedactionStrengths

namespace TextStyles {
bool drawsBox(TextStyle style);
}

namespace StepStyles {
// Decimal for numbers (and for n below 1), else bijective base 26 in letters.
QString label(StepStyle style, std::int64_t number);
}

}  // namespace pictavo
