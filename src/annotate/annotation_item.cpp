#include "annotate/annotation_item.h"

#include "annotate/annotation_text_layout.h"
#include "annotate/image_layer.h"
#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "platform/json/json_qt.h"

#include <QTextBoundaryFinder>

#include <cmath>

namespace pictavo {

using Json = nlohmann::json;

namespace {

constexpr std::size_t maximumItemPoints = 100'000;
constexpr qsizetype maximumTextCharacters = 100'000;
constexpr std::int64_t maximumStepNumber = 100'000;
constexpr double coordinateLimit = 1'000'000;

qsizetype graphemeCount(const QString& text, qsizetype stopAfter) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype count = 0;
  while (finder.toNextBoundary() != -1) {
    if (++count > stopAfter) break;
  }
  return count;
}

QString graphemePrefix(const QString& text, qsizetype count) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype taken = 0;
  qsizetype end = 0;
  while (taken < count) {
    const qsizetype next = finder.toNextBoundary();
    if (next == -1) break;
    end = next;
    ++taken;
  }
  return text.left(end);
}

// Whole numbers as the JSON coder reads them: integers, or floating values that are exactly integral.
std::optional<std::int64_t> integerIn(const Json& value) {
  if (value.is_number_integer()) {
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(INT64_MAX)) return std::nullopt;
    return value.get<std::int64_t>();
  }
  if (value.is_number_float()) {
    const double d = value.get<double>();
    if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 9.2e18) return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
}

struct ItemReader {
  const Json& object;

  const Json* find(const char* key) const {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
  }
  static AnnotateError missing(const char* key) {
    return AnnotateError::decoding(QStringLiteral("missing or mistyped \"%1\"").arg(QLatin1String(key)));
  }
  std::expected<const Json*, AnnotateError> required(const char* key) const {
    const Json* value = find(key);
    if (!value || value->is_null()) return std::unexpected(missing(key));
    return value;
  }
  std::expected<std::int64_t, AnnotateError> requiredInteger(const char* key) const {
    auto value = required(key);
    if (!value) return std::unexpected(value.error());
    auto number = integerIn(**value);
    if (!number) return std::unexpected(missing(key));
    return *number;
  }
  template <typename E>
  std::expected<E, AnnotateError> requiredEnum(const char* key) const {
    auto raw = requiredInteger(key);
    if (!raw) return std::unexpected(raw.error());
    auto value = enumFromRaw<E>(*raw);
    if (!value) return std::unexpected(missing(key));
    return *value;
  }
  // Lenient keys: absent, mistyped or unknown values fall back.
  template <typename E>
  std::optional<E> lenientEnum(const char* key) const {
    const Json* value = find(key);
    if (!value) return std::nullopt;
    auto raw = integerIn(*value);
    if (!raw) return std::nullopt;
    return enumFromRaw<E>(*raw);
  }
  std::expected<std::optional<double>, AnnotateError> optionalNumber(const char* key) const {
    const Json* value = find(key);
    if (!value || value->is_null()) return std::optional<double>();
    if (!value->is_number()) return std::unexpected(missing(key));
    return std::optional<double>(value->get<double>());
  }
};

std::expected<QPointF, AnnotateError> pointIn(const Json& value, const char* key) {
  if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number())
    return std::unexpected(ItemReader::missing(key));
  return QPointF(value[0].get<double>(), value[1].get<double>());
}

bool coordinateOk(QPointF p) {
  return std::isfinite(p.x()) && std::isfinite(p.y()) && std::abs(p.x()) < coordinateLimit &&
         std::abs(p.y()) < coordinateLimit;
}

Json pointJson(QPointF p) { return Json::array({p.x(), p.y()}); }

double unitComponent(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }

}  // namespace

AnnotationItem::AnnotationItem(AnnotationTool tool, RgbaColor color, StrokeSize size, QPointF start, QPointF end)
    : AnnotationItem(tool, color, size, start, end, Options()) {}

AnnotationItem::AnnotationItem(AnnotationTool tool, RgbaColor color, StrokeSize size, QPointF start, QPointF end,
                               Options options)
    : id(QUuid::createUuid()),
      tool(tool),
      color(color),
      size(size),
      startPoint(start),
      endPoint(end),
      points(std::move(options.points)),
      text(std::move(options.text)),
      stepNumber(options.stepNumber),
      fill(options.fill ? *options.fill : (options.filled ? FillStyle::translucent : FillStyle::none)),
      arrowStyle(options.arrowStyle),
      mosaicShape(options.mosaicShape),
      spotlightShape(options.spotlightShape),
      stepStyle(options.stepStyle),
      textStyle(options.textStyle ? *options.textStyle : static_cast<TextStyle>(rawValue(options.textBackground))),
      textWidth(options.textWidth) {}

bool AnnotationItem::hasBoxHandles() const {
  switch (tool) {
    case AnnotationTool::rectangle:
    case AnnotationTool::ellipse:
    case AnnotationTool::blur:
    case AnnotationTool::spotlight:
    case AnnotationTool::image:
      return true;
    case AnnotationTool::mosaic:
      return mosaicShape == MosaicShape::rectangle;
    default:
      return false;
  }
}

bool AnnotationItem::usesPoints() const {
  return tool == AnnotationTool::brush || tool == AnnotationTool::highlighter ||
         (tool == AnnotationTool::mosaic && mosaicShape == MosaicShape::brush);
}

QString AnnotationItem::stepLabel() const { return StepStyles::label(stepStyle, stepNumber); }

double AnnotationItem::resolvedFontSize() const { return fontSize ? *fontSize : StrokeSizes::fontSize(size); }

double AnnotationItem::resolvedHighlightHeight() const {
  return highlightHeight ? *highlightHeight : StrokeSizes::highlighterHeight(size);
}

QFont AnnotationItem::font() const {
  const double points = resolvedFontSize();
  if (textStyle == TextStyle::mono) return annotationFont(Theme::monoFont(points, Theme::FontWeight::medium), points);
  return annotationFont(Theme::font(points, Theme::FontWeight::medium), points);
}

QSizeF AnnotationItem::textInsets() const {
  return TextStyles::drawsBox(textStyle) ? QSizeF(6, 4) : QSizeF(0, 0);
}

QString AnnotationItem::layerTitle() const {
  if (tool == AnnotationTool::text) {
    QString flat = text;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return L10n::lookup(QStringLiteral("Text “%1”")).arg(graphemePrefix(flat, 24));
  }
  if (tool == AnnotationTool::step) {
    if (stepStyle == StepStyle::numbers) return L10n::lookup(QStringLiteral("Step %1")).arg(stepNumber);
    return L10n::lookup(QStringLiteral("Step %1")).arg(stepLabel());
  }
  return title(tool);
}

Json AnnotationItem::toJson() const {
  Json object = Json::object();
  object["id"] = json::uuidString(id).toStdString();
  object["tool"] = rawValue(tool);
  object["color"] = Json::array({unitComponent(color.red), unitComponent(color.green), unitComponent(color.blue),
                                 unitComponent(color.alpha)});
  object["size"] = rawValue(size);
  object["startPoint"] = pointJson(startPoint);
  object["endPoint"] = pointJson(endPoint);
  Json pointList = Json::array();
  for (const QPointF& p : points) pointList.push_back(pointJson(p));
  object["points"] = std::move(pointList);
  object["text"] = text.toStdString();
  object["stepNumber"] = stepNumber;
  // Older readers know fill as "filled" and boxed text as "textBackground"; newer styles get keys of their own.
  if (fill != FillStyle::none) object["filled"] = true;
  if (fill == FillStyle::solid) object["fill"] = rawValue(FillStyle::solid);
  if (textStyle == TextStyle::white) object["textBackground"] = rawValue(TextBackground::white);
  if (textStyle == TextStyle::block) object["textBackground"] = rawValue(TextBackground::block);
  if (textStyle != TextStyle::plain && textStyle != TextStyle::white && textStyle != TextStyle::block)
    object["textStyle"] = rawValue(textStyle);
  if (arrowStyle != ArrowStyle::tapered) object["arrowStyle"] = rawValue(arrowStyle);
  if (curve) object["curve"] = *curve;
  if (mosaicShape != MosaicShape::brush) object["mosaicShape"] = rawValue(mosaicShape);
  if (spotlightShape != SpotlightShape::rectangle) object["spotlightShape"] = rawValue(spotlightShape);
  if (stepStyle != StepStyle::numbers) object["stepStyle"] = rawValue(stepStyle);
  if (strength != RedactionStrength::medium) object["strength"] = rawValue(strength);
  if (textWidth) object["textWidth"] = *textWidth;
  if (fontSize) object["fontSize"] = *fontSize;
  if (highlightHeight) object["highlightHeight"] = *highlightHeight;
  if (image) object["image"] = image->toBase64().toStdString();
  return object;
}

std::expected<AnnotationItem, AnnotateError> AnnotationItem::fromJson(const Json& object) {
  if (!object.is_object()) return std::unexpected(AnnotateError::decoding(QStringLiteral("not an object")));
  const ItemReader in{object};
  AnnotationItem item;

  auto idValue = in.required("id");
  if (!idValue) return std::unexpected(idValue.error());
  if (!(*idValue)->is_string()) return std::unexpected(ItemReader::missing("id"));
  const auto id = json::parseUuid((*idValue)->get<std::string>());
  if (!id) return std::unexpected(ItemReader::missing("id"));
  item.id = *id;

  auto tool = in.requiredEnum<AnnotationTool>("tool");
  if (!tool) return std::unexpected(tool.error());
  item.tool = *tool;
  auto size = in.requiredEnum<StrokeSize>("size");
  if (!size) return std::unexpected(size.error());
  item.size = *size;

  auto color = in.required("color");
  if (!color) return std::unexpected(color.error());
  if (!(*color)->is_array()) return std::unexpected(ItemReader::missing("color"));
  if ((*color)->size() != 4) return std::unexpected(AnnotateError::invalid(QStringLiteral("colour needs four numbers")));
  double components[4];
  for (int i = 0; i < 4; ++i) {
    const Json& c = (**color)[i];
    if (!c.is_number() || !std::isfinite(c.get<double>()))
      return std::unexpected(AnnotateError::invalid(QStringLiteral("colour components must be finite numbers")));
    components[i] = std::clamp(c.get<double>(), 0.0, 1.0);
  }
  item.color = {components[0], components[1], components[2], components[3]};

  for (auto [key, target] : {std::pair{"startPoint", &item.startPoint}, std::pair{"endPoint", &item.endPoint}}) {
    auto value = in.required(key);
    if (!value) return std::unexpected(value.error());
    auto point = pointIn(**value, key);
    if (!point) return std::unexpected(point.error());
    *target = *point;
  }

  auto pointList = in.required("points");
  if (!pointList) return std::unexpected(pointList.error());
  if (!(*pointList)->is_array()) return std::unexpected(ItemReader::missing("points"));
  if ((*pointList)->size() > maximumItemPoints)
    return std::unexpected(AnnotateError::invalid(QStringLiteral("too many points")));
  item.points.reserve((*pointList)->size());
  for (const Json& p : **pointList) {
    auto point = pointIn(p, "points");
    if (!point) return std::unexpected(point.error());
    item.points.push_back(*point);
  }

  auto text = in.required("text");
  if (!text) return std::unexpected(text.error());
  if (!(*text)->is_string()) return std::unexpected(ItemReader::missing("text"));
  item.text = QString::fromStdString((*text)->get<std::string>());

  auto step = in.requiredInteger("stepNumber");
  if (!step) return std::unexpected(step.error());
  item.stepNumber = *step;

  // Legacy keys are strict when present.
  bool filled = false;
  if (const Json* value = in.find("filled"); value && !value->is_null()) {
    if (!value->is_boolean()) return std::unexpected(ItemReader::missing("filled"));
    filled = value->get<bool>();
  }
  TextBackground background = TextBackground::none;
  if (const Json* value = in.find("textBackground"); value && !value->is_null()) {
    auto raw = integerIn(*value);
    auto parsed = raw ? enumFromRaw<TextBackground>(*raw) : std::nullopt;
    if (!parsed) return std::unexpected(ItemReader::missing("textBackground"));
    background = *parsed;
  }
  item.fill = in.lenientEnum<FillStyle>("fill").value_or(filled ? FillStyle::translucent : FillStyle::none);
  item.textStyle = in.lenientEnum<TextStyle>("textStyle").value_or(static_cast<TextStyle>(rawValue(background)));
  item.arrowStyle = in.lenientEnum<ArrowStyle>("arrowStyle").value_or(ArrowStyle::tapered);
  item.mosaicShape = in.lenientEnum<MosaicShape>("mosaicShape").value_or(MosaicShape::brush);
  item.spotlightShape = in.lenientEnum<SpotlightShape>("spotlightShape").value_or(SpotlightShape::rectangle);
  item.stepStyle = in.lenientEnum<StepStyle>("stepStyle").value_or(StepStyle::numbers);
  item.strength = in.lenientEnum<RedactionStrength>("strength").value_or(RedactionStrength::medium);

  for (auto [key, target] : {std::pair{"curve", &item.curve}, std::pair{"textWidth", &item.textWidth},
                             std::pair{"fontSize", &item.fontSize},
                             std::pair{"highlightHeight", &item.highlightHeight}}) {
    auto value = in.optionalNumber(key);
    if (!value) return std::unexpected(value.error());
    *target = *value;
  }

  if (item.tool == AnnotationTool::image) {
    auto value = in.required("image");
    if (!value) return std::unexpected(value.error());
    if (!(*value)->is_string()) return std::unexpected(ItemReader::missing("image"));
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString((*value)->get<std::string>()),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::unexpected(ItemReader::missing("image"));
    if (!ImageLayer::pixelSize(*decoded))
      return std::unexpected(AnnotateError::invalid(QStringLiteral("the inserted picture is not a usable PNG")));
    item.image = *decoded;
  }

  auto outOfRange = [](const char* what) {
    return std::unexpected(AnnotateError::invalid(QStringLiteral("%1 out of range").arg(QLatin1String(what))));
  };
  auto within = [](const std::optional<double>& v, double lo, double hi) {
    return !v || (std::isfinite(*v) && *v >= lo && *v <= hi);
  };
  if (!within(item.curve, -2, 2)) return outOfRange("curve");
  if (!within(item.textWidth, 1, 1'000'000)) return outOfRange("textWidth");
  if (!within(item.fontSize, minimumFontSize, maximumFontSize)) return outOfRange("fontSize");
  if (!within(item.highlightHeight, 1, 100'000)) return outOfRange("highlightHeight");
  if (item.text.size() > maximumTextCharacters && graphemeCount(item.text, maximumTextCharacters) > maximumTextCharacters)
    return outOfRange("text");
  if (item.stepNumber < 0 || item.stepNumber > maximumStepNumber) return outOfRange("stepNumber");
  if (!coordinateOk(item.startPoint) || !coordinateOk(item.endPoint)) return outOfRange("point");
  for (const QPointF& p : item.points)
    if (!coordinateOk(p)) return outOfRange("point");
  return item;
}

std::expected<void, AnnotateError> AnnotationBudget::add(const AnnotationItem& item) {
  points += static_cast<std::int64_t>(item.points.size());
  if (item.image) {
    imageBytes += item.image->size();
    if (auto pixels = ImageLayer::pixelSize(*item.image))
      imagePixels += std::int64_t(pixels->width()) * pixels->height();
  }
  if (points > maximumPoints) return std::unexpected(AnnotateError::budget(QStringLiteral("too many points")));
  if (imageBytes > maximumImageBytes)
    return std::unexpected(AnnotateError::budget(QStringLiteral("too many picture bytes")));
  if (imagePixels > maximumImagePixels)
    return std::unexpected(AnnotateError::budget(QStringLiteral("too many picture pixels")));
  return {};
}

std::expected<std::vector<AnnotationItem>, AnnotateError> decodeAnnotations(const Json& array) {
  if (!array.is_array()) return std::unexpected(AnnotateError::decoding(QStringLiteral("annotations must be a list")));
  std::vector<AnnotationItem> items;
  AnnotationBudget budget;
  for (const Json& element : array) {
    auto item = AnnotationItem::fromJson(element);
    if (!item) return std::unexpected(item.error());
    if (auto fits = budget.add(*item); !fits) return std::unexpected(fits.error());
    items.push_back(std::move(*item));
  }
  return items;
}

Json encodeAnnotations(const std::vector<AnnotationItem>& items) {
  Json array = Json::array();
  for (const auto& item : items) array.push_back(item.toJson());
  return array;
}

}  // namespace pictavo
