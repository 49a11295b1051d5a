#include "guides/tutorial_document.h"

#include "annotate/beautify_renderer.h"
#include "capture/store/capture_document.h"
#include "capture/store/image_header.h"
#include "capture/store/store_json.h"
#include "foundation/image/pixel_budget.h"
#include "foundation/l10n/l10n.h"
#include "foundation/theme/color_code.h"
#include "foundation/theme/theme.h"
#include "guides/step_titles.h"

#include <QTextBoundaryFinder>

#include <cmath>

namespace pictavo {
namespace {

using storejson::Json;

constexpr qsizetype maxPNGBytes = 104'857'599;
constexpr double maxLogicalSide = 100'000;
constexpr double pointBound = 1'000'000;
constexpr int maxRedactions = 500;
constexpr qsizetype maxModifiersLength = 8;

// At most `limit` user-perceived characters; a text of no more code units than that always fits.
bool fitsCharacters(const QString& text, qsizetype limit) {
  if (text.size() <= limit) return true;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype count = 0;
  while (finder.toNextBoundary() != -1) {
    if (++count > limit) return false;
  }
  return true;
}

bool withinPointBound(const QPointF& point) {
  return std::abs(point.x()) < pointBound && std::abs(point.y()) < pointBound;
}

bool isLogicalSide(double side) { return std::isfinite(side) && side >= 1 && side <= maxLogicalSide; }

Json pointJson(const QPointF& point) { return Json::array({point.x(), point.y()}); }

QPointF toPoint(const Json& value, const char* key) {
  const QSizeF pair = storejson::toSize(value, key);
  return QPointF(pair.width(), pair.height());
}

QByteArray toBase64Bytes(const Json& value, const char* key) {
  if (!value.is_string()) storejson::fail(key, "expected a string");
  const std::string& text = value.get_ref<const std::string&>();
  auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromRawData(text.data(), qsizetype(text.size())),
                                                QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) storejson::fail(key, "not Base64");
  return std::move(*decoded);
}

Json stepJson(const TutorialStep& step) {
  Json object = Json::object();
  object["id"] = step.id;
  object["sequence"] = step.sequence;
  object["createdAt"] = step.createdAt;
  object["title"] = step.title;
  object["note"] = step.note;
  object["imagePNG"] = step.imagePNG.toBase64().toStdString();
  object["logicalSize"] = storejson::sizeJson(step.logicalSize);
  object["clickPoint"] = pointJson(step.clickPoint);
  object["isRightClick"] = step.isRightClick;
  json::putOptional(object, "modifiers", step.modifiers);
  Json redactions = Json::array();
  for (const QRectF& rect : step.redactions) redactions.push_back(storejson::rectJson(rect));
  object["redactions"] = std::move(redactions);
  json::putOptional(object, "appName", step.appName);
  json::putOptional(object, "windowTitle", step.windowTitle);
  if (step.screenPoint) object["screenPoint"] = pointJson(*step.screenPoint);
  return object;
}

TutorialStep stepFromJson(const Json& object) {
  using namespace storejson;
  if (!object.is_object()) fail("steps", "expected an object");
  TutorialStep step;
  if (const Json* id = field(object, "id")) step.id = toUuid(*id, "id");
  step.sequence = toInt64(required(object, "sequence"), "sequence");
  if (const Json* date = field(object, "createdAt")) step.createdAt = toDate(*date, "createdAt");
  step.title = toText(required(object, "title"), "title");
  // Longer texts than a step can show are cut rather than refused, so a guide that holds one still opens.
  if (const Json* note = field(object, "note")) step.note = TutorialStep::bounded(toText(*note, "note"), TutorialStep::maxNoteLength);
  step.imagePNG = toBase64Bytes(required(object, "imagePNG"), "imagePNG");
  step.logicalSize = toSize(required(object, "logicalSize"), "logicalSize");
  step.clickPoint = toPoint(required(object, "clickPoint"), "clickPoint");
  if (const Json* right = field(object, "isRightClick")) step.isRightClick = toBool(*right, "isRightClick");
  step.modifiers = optionalField(object, "modifiers", toText);
  if (const Json* rects = field(object, "redactions")) {
    if (!rects->is_array()) fail("redactions", "expected an array");
    // Past the limit the guide is refused anyway; reading on would only cost memory.
    if (rects->size() > std::size_t(maxRedactions) + 1) fail("redactions", "too many rectangles");
    for (const Json& rect : *rects) step.redactions.push_back(toRect(rect, "redactions"));
  }
  for (auto [text, key] : {std::pair{&step.appName, "appName"}, std::pair{&step.windowTitle, "windowTitle"}}) {
    *text = optionalField(object, key, toText);
    if (*text) *text = TutorialStep::bounded(**text, TutorialStep::maxAppTextLength);
  }
  step.screenPoint = optionalField(object, "screenPoint", toPoint);
  return step;
}

template <typename T, typename F>
std::expected<T, StoreError> decodeObject(const std::expected<Json, json::ParseRefusal>& parsed, F read) {
  if (!parsed && parsed.error() == json::ParseRefusal::pastLimit) return std::unexpected(CaptureError::invalidProject());
  if (!parsed) return std::unexpected(DecodingError{"", "not JSON"});
  if (!parsed->is_object()) return std::unexpected(DecodingError{"", "expected an object"});
  try {
    return read(*parsed);
  } catch (const storejson::JsonFieldError& error) {
    return std::unexpected(error.error);
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(DecodingError{"", error.what()});
  }
}

std::expected<std::string, StoreError> dumped(const Json& object) {
  if (storejson::holdsNonFinite(object)) return std::unexpected(DecodingError{"", "a number is not finite"});
  return json::dump(object);
}

}  // namespace

// MARK: - Step

std::optional<QSize> TutorialStep::pixelSize() const {
  const auto size = ImageHeader::pngPixelSize(imagePNG);
  if (!size || size->width <= 0 || size->height <= 0 || size->width > INT_MAX || size->height > INT_MAX)
    return std::nullopt;
  return QSize(int(size->width), int(size->height));
}

double TutorialStep::pixelCount() const {
  const auto size = pixelSize();
  return size ? double(size->width()) * double(size->height()) : 0;
}

bool TutorialStep::isValid() const {
  if (imagePNG.size() > maxPNGBytes) return false;
  if (!isLogicalSide(logicalSize.width()) || !isLogicalSide(logicalSize.height())) return false;
  if (!withinPointBound(clickPoint)) return false;
  if (screenPoint && !withinPointBound(*screenPoint)) return false;
  if (redactions.size() > maxRedactions) return false;
  for (const QRectF& rect : redactions) {
    if (!std::isfinite(rect.x()) || !std::isfinite(rect.y()) || !std::isfinite(rect.width()) ||
        !std::isfinite(rect.height()))
      return false;
  }
  if (!fitsCharacters(title, TutorialDocument::maxTitleLength) || note.size() > maxNoteLength) return false;
  if ((appName && appName->size() > maxAppTextLength) || (windowTitle && windowTitle->size() > maxAppTextLength))
    return false;
  if (modifiers && !fitsCharacters(*modifiers, maxModifiersLength)) return false;
  const auto size = pixelSize();
  return size && size->width() <= PixelBudget::maxSide && size->height() <= PixelBudget::maxSide &&
         qint64(size->width()) * size->height() <= PixelBudget::maxPixels;
}

QString TutorialStep::bounded(const QString& text, qsizetype limit) {
  if (text.size() <= limit) return text;
  qsizetype end = limit;
  if (end > 0 && text[end - 1].isHighSurrogate()) --end;
  return text.left(end);
}

QString TutorialStep::imageIdentity() const {
  return json::uuidString(id) + QLatin1Char('|') + QString::number(imagePNG.size()) + QLatin1Char('|') +
         QString::fromLatin1(imagePNG.right(16).toBase64());
}

QString TutorialStep::clickDescription() const {
  QString text;
  if (isRightClick) text = L10n::localized(QStringLiteral("Right click"));
  else if (modifiers && !modifiers->isEmpty()) text = L10n::localized(QStringLiteral("%@-click"), {ClickStyle::keyNames(*modifiers)});
  else text = L10n::localized(QStringLiteral("Left click"));
  if (screenPoint) {
    text += QStringLiteral(" \u00B7 (%1, %2)")
                .arg(qint64(std::round(screenPoint->x())))
                .arg(qint64(std::round(screenPoint->y())));
  }
  return text;
}

std::optional<QString> TutorialStep::appDescription() const {
  QStringList parts;
  for (const auto* part : std::initializer_list<const std::optional<QString>*>{&appName, &windowTitle}) {
    if (*part && !(*part)->isEmpty()) parts << **part;
  }
  if (parts.isEmpty()) return std::nullopt;
  return parts.join(QStringLiteral(" \u00B7 "));
}

// MARK: - Guide

QString TutorialDocument::defaultTitle() { return L10n::localized(QStringLiteral("Step-by-Step Guide")); }

QString TutorialDocument::defaultMarkerColor() { return ColorCode::hexString(Theme::hudDanger().resolve({})); }

QColor TutorialDocument::markerQColor() const {
  return ColorCode::parse(markerColor).value_or(Theme::hudDanger().resolve({}));
}

bool TutorialDocument::isValid() const {
  if (version != currentVersion || steps.size() > std::size_t(maxSteps)) return false;
  if (!fitsCharacters(title, maxTitleLength) || !ColorCode::isValid(markerColor)) return false;
  for (const TutorialStep& step : steps) {
    if (!step.isValid()) return false;
  }
  return true;
}

void TutorialDocument::renumberSteps() {
  for (std::size_t i = 0; i < steps.size(); ++i) steps[i].sequence = std::int64_t(i);
}

void TutorialDocument::moveStep(int from, int to) {
  const int count = int(steps.size());
  if (from == to || from < 0 || to < 0 || from >= count || to >= count) return;
  TutorialStep moved = std::move(steps[std::size_t(from)]);
  steps.erase(steps.begin() + from);
  steps.insert(steps.begin() + to, std::move(moved));
  renumberSteps();
}

void TutorialDocument::removeStep(int index) {
  if (index < 0 || index >= int(steps.size())) return;
  steps.erase(steps.begin() + index);
  renumberSteps();
}

void TutorialDocument::mergeStepWithNext(int index) {
  if (index < 0 || index + 1 >= int(steps.size())) return;
  const TutorialStep removed = std::move(steps[std::size_t(index) + 1]);
  steps.erase(steps.begin() + index + 1);
  TutorialStep& kept = steps[std::size_t(index)];
  QStringList texts;
  for (const QString* text : std::initializer_list<const QString*>{&kept.note, &removed.title, &removed.note}) {
    if (!text->trimmed().isEmpty()) texts << *text;
  }
  kept.note = TutorialStep::bounded(texts.join(QLatin1Char('\n')), TutorialStep::maxNoteLength);
  renumberSteps();
}

std::expected<std::string, StoreError> TutorialDocument::encoded() const {
  Json object = Json::object();
  object["version"] = version;
  object["id"] = id;
  object["title"] = title;
  object["createdAt"] = createdAt;
  Json list = Json::array();
  for (const TutorialStep& step : steps) list.push_back(stepJson(step));
  object["steps"] = std::move(list);
  object["markerColor"] = markerColor;
  return dumped(object);
}

namespace {

// A guide past the step limit is refused from its length, before any picture is decoded; one with more values
// than its steps can hold (every field, and the rectangles of as many redactions as a step may have, with room
// for fields of later versions) as soon as the parse has counted them, before they are built.
json::ParseLimits guideLimits() {
  constexpr std::size_t valuesPerRedaction = 7;  // [[x, y], [w, h]]
  constexpr std::size_t valuesPerStep = 64 + (std::size_t(maxRedactions) + 1) * valuesPerRedaction;
  json::ParseLimits limits;
  limits.depth = 8;
  limits.values = 64 + (std::size_t(TutorialDocument::maxSteps) + 1) * valuesPerStep;
  limits.listKey = "steps";
  limits.listItems = std::size_t(TutorialDocument::maxSteps) + 1;
  return limits;
}

std::expected<TutorialDocument, StoreError> decodeGuide(const std::expected<Json, json::ParseRefusal>& parsed) {
  return decodeObject<TutorialDocument>(parsed, [](const Json& object) {
    using namespace storejson;
    TutorialDocument guide;
    guide.version = toInt64(required(object, "version"), "version");
    guide.id = toUuid(required(object, "id"), "id");
    if (const Json* title = field(object, "title")) guide.title = toText(*title, "title");
    if (const Json* date = field(object, "createdAt")) guide.createdAt = toDate(*date, "createdAt");
    const Json& list = required(object, "steps");
    if (!list.is_array()) fail("steps", "expected an array");
    guide.steps.reserve(list.size());
    for (const Json& step : list) guide.steps.push_back(stepFromJson(step));
    if (const Json* color = field(object, "markerColor")) guide.markerColor = toText(*color, "markerColor");
    return guide;
  });
}

}  // namespace

std::expected<TutorialDocument, StoreError> TutorialDocument::decode(std::string_view text) {
  return decodeGuide(json::parse(text, guideLimits()));
}

std::expected<TutorialDocument, StoreError> TutorialDocument::decode(std::FILE* file, std::size_t size) {
  return decodeGuide(json::parse(file, size, guideLimits()));
}

// MARK: - Summary

TutorialSummary TutorialSummary::of(const TutorialDocument& guide, const QDateTime& updatedAt) {
  return {guide.id, guide.title, guide.createdAt, updatedAt, std::int64_t(guide.steps.size())};
}

std::expected<std::string, StoreError> TutorialSummary::encoded() const {
  Json object = Json::object();
  object["id"] = id;
  object["title"] = title;
  object["createdAt"] = createdAt;
  object["updatedAt"] = updatedAt;
  object["stepCount"] = stepCount;
  return dumped(object);
}

std::expected<TutorialSummary, StoreError> TutorialSummary::decode(std::string_view text) {
  return decodeObject<TutorialSummary>(json::parse(text, json::ParseLimits{}), [](const Json& object) {
    using namespace storejson;
    TutorialSummary summary;
    summary.id = toUuid(required(object, "id"), "id");
    summary.title = toText(required(object, "title"), "title");
    summary.createdAt = toDate(required(object, "createdAt"), "createdAt");
    summary.updatedAt = toDate(required(object, "updatedAt"), "updatedAt");
    summary.stepCount = toInt64(required(object, "stepCount"), "stepCount");
    return summary;
  });
}

PlatformError toPlatformError(TutorialScreenshotError error) {
  return PlatformError::other(QString::fromLatin1(tutorialScreenshotErrorDomain), std::int64_t(error), message(error));
}

QString message(TutorialScreenshotError error) {
  switch (error) {
    case TutorialScreenshotError::stepMissing:
      return L10n::localized(QStringLiteral("This step is no longer in its guide, so the edited screenshot can't be "
                                            "saved there. Copy or export it instead."));
    case TutorialScreenshotError::recording:
      return L10n::localized(
          QStringLiteral("This guide is being recorded. Save again when the recording has finished."));
    case TutorialScreenshotError::tooLarge:
      return L10n::localized(QStringLiteral("The edited screenshot is too large to keep in a guide."));
  }
  return {};
}

std::expected<TutorialStep, TutorialScreenshotError> TutorialStep::applyingEditedScreenshot(
    const CaptureDocument& edited, const QByteArray& png) const {
  const QSizeF output = edited.contentSize();
  const QRectF kept = edited.contentRect();
  const bool framed = edited.beautify && edited.beautify->enabled;
  const QRectF placed =
      framed ? BeautifyRenderer::imageRect(*edited.beautify, kept.size(), output) : QRectF(QPointF(0, 0), kept.size());
  TutorialStep step = *this;
  step.imagePNG = png;
  step.logicalSize = output;
  const QPointF moved = clickPoint + placed.topLeft() - kept.topLeft();
  step.clickPoint = QPointF(std::clamp(moved.x(), placed.left(), placed.right()),
                            std::clamp(moved.y(), placed.top(), placed.bottom()));
  step.redactions.clear();
  if (!step.isValid()) return std::unexpected(TutorialScreenshotError::tooLarge);
  return step;
}

}  // namespace pictavo
