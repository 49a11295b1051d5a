#pragma once

#include "annotate/annotate_error.h"
#include "annotate/annotation_tool.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <expected>
#include <map>
#include <optional>

namespace pictavo {

class AppSettings;

// The style a tool remembers; an unset field means no remembered choice.
struct AnnotationToolStyle {
  std::optional<QString> color;  // "#RRGGBB" in sRGB
  std::optional<StrokeSize> size;
  std::optional<double> fontSize;
  std::optional<FillStyle> fill;
  std::optional<ArrowStyle> arrowStyle;
  std::optional<TextStyle> textStyle;
  std::optional<StepStyle> stepStyle;
  std::optional<MosaicShape> mosaicShape;
  std::optional<SpotlightShape> spotlightShape;
  std::optional<RedactionStrength> strength;

  bool operator==(const AnnotationToolStyle&) const = default;

  nlohmann::json toJson() const;
  // Fails when a present key has the wrong JSON type or names no case.
  static std::expected<AnnotationToolStyle, AnnotateError> fromJson(const nlohmann::json& object);
};

using AnnotationToolStyles = std::map<AnnotationTool, AnnotationToolStyle>;

// The stored table under "Orbeni.AnnotationToolStyles": an object keyed by the tools' raw values as text.
namespace AnnotationToolStyleTable {
inline constexpr const char* settingsKey = "Orbeni.AnnotationToolStyles";
// Nothing for an empty table: the stored value is then removed.
std::optional<QByteArray> encode(const AnnotationToolStyles& styles);
// Missing or undecodable data gives an empty table; unknown tools are dropped; a colour the hex parser
// rejects and a font size outside 8...160 are unset.
AnnotationToolStyles decode(const QByteArray& data);
// The table the settings store holds, read by `decode`: the one reader of remembered styles.
AnnotationToolStyles read(const AppSettings& settings);
// Stores the whole table (an empty one removes it), without a change notification.
void write(AppSettings& settings, const AnnotationToolStyles& styles);
// The style `tool` remembers, or the empty style.
AnnotationToolStyle remembered(const AppSettings& settings, AnnotationTool tool);
// The application-wide colour and size choices win over remembered ones.
void clearColors(AnnotationToolStyles& styles);
void clearSizes(AnnotationToolStyles& styles);
}  // namespace AnnotationToolStyleTable

}  // namespace pictavo
