#pragma once

#include "foundation/raw_value.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace pictavo {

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

// Stored and exchanged as integer raw values: the case's position.

template <> struct RawValues<AnnotationTool> { static constexpr auto entries = positionalRawValues<AnnotationTool, 12>(); };
template <> struct RawValues<ArrowStyle> { static constexpr auto entries = positionalRawValues<ArrowStyle, 4>(); };
template <> struct RawValues<FillStyle> { static constexpr auto entries = positionalRawValues<FillStyle, 3>(); };
template <> struct RawValues<MosaicShape> { static constexpr auto entries = positionalRawValues<MosaicShape, 2>(); };
template <> struct RawValues<SpotlightShape> { static constexpr auto entries = positionalRawValues<SpotlightShape, 2>(); };
template <> struct RawValues<StepStyle> { static constexpr auto entries = positionalRawValues<StepStyle, 3>(); };
template <> struct RawValues<StrokeSize> { static constexpr auto entries = positionalRawValues<StrokeSize, 3>(); };
template <> struct RawValues<RedactionStrength> { static constexpr auto entries = positionalRawValues<RedactionStrength, 3>(); };
template <> struct RawValues<TextStyle> { static constexpr auto entries = positionalRawValues<TextStyle, 7>(); };
template <> struct RawValues<TextBackground> { static constexpr auto entries = positionalRawValues<TextBackground, 3>(); };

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
