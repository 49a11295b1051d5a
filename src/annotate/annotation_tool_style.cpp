#include "annotate/annotation_tool_style.h"

#include "annotate/annotation_item.h"
#include "annotate/rgba_color.h"
#include "foundation/settings/app_settings.h"
#include "platform/json/json_qt.h"

#include <cmath>

namespace pictavo {

using Json = nlohmann::json;

namespace {

template <typename E>
bool readStyleEnum(const Json& object, const char* key, std::optional<E>& field) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  if (!it->is_number_integer()) return false;
  field = enumFromRaw<E>(it->get<std::int64_t>());
  return field.has_value();
}

// One style per tool, each a few dozen values.
constexpr json::ParseLimits styleTableLimits{.depth = 16, .values = 20'000};

}  // namespace

Json AnnotationToolStyle::toJson() const {
  Json object = Json::object();
  if (color) object["color"] = color->toStdString();
  if (size) object["size"] = rawValue(*size);
  if (fontSize) object["fontSize"] = *fontSize;
  if (fill) object["fill"] = rawValue(*fill);
  if (arrowStyle) object["arrowStyle"] = rawValue(*arrowStyle);
  if (textStyle) object["textStyle"] = rawValue(*textStyle);
  if (stepStyle) object["stepStyle"] = rawValue(*stepStyle);
  if (mosaicShape) object["mosaicShape"] = rawValue(*mosaicShape);
  if (spotlightShape) object["spotlightShape"] = rawValue(*spotlightShape);
  if (strength) object["strength"] = rawValue(*strength);
  return object;
}

std::expected<AnnotationToolStyle, AnnotateError> AnnotationToolStyle::fromJson(const Json& object) {
  auto fail = [] { return std::unexpected(AnnotateError::decoding(QStringLiteral("bad tool style"))); };
  if (!object.is_object()) return fail();
  AnnotationToolStyle style;
  if (auto it = object.find("color"); it != object.end() && !it->is_null()) {
    if (!it->is_string()) return fail();
    style.color = QString::fromStdString(it->get<std::string>());
  }
  if (auto it = object.find("fontSize"); it != object.end() && !it->is_null()) {
    if (!it->is_number()) return fail();
    style.fontSize = it->get<double>();
  }
  const bool ok = readStyleEnum(object, "size", style.size) && readStyleEnum(object, "fill", style.fill) &&
                  readStyleEnum(object, "arrowStyle", style.arrowStyle) &&
                  readStyleEnum(object, "textStyle", style.textStyle) &&
                  readStyleEnum(object, "stepStyle", style.stepStyle) &&
                  readStyleEnum(object, "mosaicShape", style.mosaicShape) &&
                  readStyleEnum(object, "spotlightShape", style.spotlightShape) &&
                  readStyleEnum(object, "strength", style.strength);
  if (!ok) return fail();
  return style;
}

namespace AnnotationToolStyleTable {

std::optional<QByteArray> encode(const AnnotationToolStyles& styles) {
  if (styles.empty()) return std::nullopt;
  Json object = Json::object();
  for (const auto& [tool, style] : styles) object[std::to_string(rawValue(tool))] = style.toJson();
  return QByteArray::fromStdString(json::dump(object));
}

AnnotationToolStyles decode(const QByteArray& data) {
  const Json object =
      json::parseOrDiscarded(std::string_view(data.constData(), std::size_t(data.size())), styleTableLimits);
  if (object.is_discarded() || !object.is_object()) return {};
  AnnotationToolStyles table;
  for (const auto& [key, value] : object.items()) {
    auto style = AnnotationToolStyle::fromJson(value);
    if (!style) return {};  // one bad style spoils the whole table, as it was read in one piece
    bool isNumber = false;
    const int raw = QString::fromStdString(key).toInt(&isNumber);
    const auto tool = isNumber ? enumFromRaw<AnnotationTool>(raw) : std::nullopt;
    if (!tool) continue;
    if (style->color && !RgbaColor::fromColorCode(*style->color)) style->color.reset();
    if (style->fontSize && (!std::isfinite(*style->fontSize) || *style->fontSize < AnnotationItem::minimumFontSize ||
                            *style->fontSize > AnnotationItem::maximumFontSize))
      style->fontSize.reset();
    table[*tool] = *style;
  }
  return table;
}

namespace {
QString settingsName() { return QString::fromLatin1(settingsKey).sliced(qstrlen(AppSettings::keyPrefix)); }
}  // namespace

AnnotationToolStyles read(const AppSettings& settings) {
  const auto stored = settings.stored(settingsName());
  const auto bytes = stored ? SettingReadRules::data(*stored) : std::nullopt;
  return bytes ? decode(*bytes) : AnnotationToolStyles{};
}

void write(AppSettings& settings, const AnnotationToolStyles& styles) {
  const auto encoded = encode(styles);
  settings.set(encoded ? std::optional<AppSettings::Value>(*encoded) : std::nullopt, settingsName(), false);
}

AnnotationToolStyle remembered(const AppSettings& settings, AnnotationTool tool) {
  const AnnotationToolStyles table = read(settings);
  const auto found = table.find(tool);
  return found == table.end() ? AnnotationToolStyle{} : found->second;
}

void clearColors(AnnotationToolStyles& styles) {
  for (auto& [tool, style] : styles) style.color.reset();
}

void clearSizes(AnnotationToolStyles& styles) {
  for (auto& [tool, style] : styles) {
    style.size.reset();
    style.fontSize.reset();
  }
}

}  // namespace AnnotationToolStyleTable
}  // namespace pictavo
