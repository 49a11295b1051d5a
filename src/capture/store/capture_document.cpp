#include "capture/store/capture_document.h"

#include "capture/store/capture_work.h"
#include "capture/store/encoded_pixels.h"
#include "capture/store/image_header.h"
#include "capture/store/store_files.h"
#include "capture/store/store_json.h"
#include "capture/store/store_text.h"
#include "platform/files/file_ops.h"

#include <QTextBoundaryFinder>

#include <cmath>
#include <fcntl.h>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace pictavo {
namespace {

constexpr std::size_t maxAnnotations = 10'000;

// Room for every limit validation checks (2 million points of three values each, every annotation's fields),
// so a text past them is refused while it is parsed instead of after it was built.
json::ParseLimits projectLimits() {
  return {.depth = 16, .values = 8'000'000, .listKey = "annotations", .listItems = maxAnnotations};
}

qsizetype graphemeCount(const QString& text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype count = 0;
  while (finder.toNextBoundary() >= 0) ++count;
  return count;
}

// UTF-8 bytes first (cheap), then user-perceived characters.
bool textFits(const QString& text, qsizetype maxBytes, qsizetype maxCharacters) {
  if (text.toUtf8().size() > maxBytes) return false;
  if (text.size() <= maxCharacters) return true;  // never more characters than UTF-16 units
  return graphemeCount(text) <= maxCharacters;
}

bool finite(const QRectF& r) {
  return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

bool annotationTotalsFit(const std::vector<AnnotationItem>& items) {
  std::int64_t points = 0, textUnits = 0, imageBytes = 0;
  for (const AnnotationItem& item : items) {
    points += static_cast<std::int64_t>(item.points.size());
    textUnits += item.text.size();
    imageBytes += item.image ? item.image->size() : 0;
  }
  return points <= 2'000'000 && textUnits <= 1'000'000 && imageBytes <= 201'326'592;
}

bool basePictureFits(const QByteArray& png, QSizeF logical) {
  const auto size = ImageHeader::pngPixelSize(png);
  if (!size) return false;
  const qint64 w = size->width, h = size->height;
  if (w < 2 || h < 2 || w > 60'000 || h > 60'000 || w * h > CaptureDocument::maxPixelCount) return false;
  return w >= logical.width() && w <= 16 * logical.width() && h >= logical.height() && h <= 16 * logical.height();
}

StoreError annotationError(const AnnotateError& error, std::size_t index) {
  if (error.kind == AnnotateError::Kind::decoding)
    return DecodingError{"annotations", "item " + std::to_string(index) + ": " + error.detail.toStdString()};
  return CaptureError::invalidProject();
}

}  // namespace

QString CaptureDocument::defaultTitle() { return storeText("Screenshot"); }

std::expected<void, CaptureError> CaptureDocument::validate() const {
  const auto invalid = std::unexpected(CaptureError::invalidProject());
  const QRectF bounds(QPointF(0, 0), logicalSize);
  if (version != 1) return invalid;
  if (basePNG.size() > 404'000'000) return invalid;
  if (annotations.size() > maxAnnotations) return invalid;
  if (!textFits(title, 639'999, 9'999)) return invalid;
  if (!createdAt.isValid() || !(std::abs(json::secondsSinceReferenceDate(createdAt)) < 10'000'000'000.0))
    return invalid;
  if (frameCount && (*frameCount < 0 || *frameCount > 1'000'000)) return invalid;
  if (!annotationTotalsFit(annotations)) return invalid;
  if (!std::isfinite(logicalSize.width()) || !std::isfinite(logicalSize.height()) || logicalSize.width() < 2 ||
      logicalSize.height() < 2)
    return invalid;
  if (!basePictureFits(basePNG, logicalSize)) return invalid;
  if (crop) {
    if (!finite(*crop) || crop->width() < 2 || crop->height() < 2) return invalid;
    if (crop->intersected(bounds).width() < 2) return invalid;
  }
  if (beautify && !beautify->isValid()) return invalid;
  if (windowShadow) {
    const QRectF& w = windowShadow->window;
    const double r = windowShadow->radius;
    if (!finite(w) || !std::isfinite(r) || w.width() < 2 || w.height() < 2 || r < 0 || r > 200) return invalid;
    const QRectF allowed = bounds.adjusted(-1, -1, 1, 1);
    if (w.left() < allowed.left() || w.top() < allowed.top() || w.right() > allowed.right() ||
        w.bottom() > allowed.bottom())
      return invalid;
  }
  if (outputScale && !(std::isfinite(*outputScale) && *outputScale >= minOutputScale && *outputScale <= maxOutputScale))
    return invalid;
  if (sourceApp && !textFits(*sourceApp, 64'000, 1'000)) return invalid;
  return {};
}

std::expected<CaptureDocument, CaptureError> CaptureDocument::make(const QImage& image, QSizeF logicalSize,
                                                                   std::vector<AnnotationItem> annotations,
                                                                   QString title, CaptureKind kind,
                                                                   std::optional<QString> sourceApp) {
  CaptureDocument document;
  document.id = QUuid::createUuid();
  document.createdAt = QDateTime::currentDateTimeUtc();
  auto png = pngData(image);
  if (!png) return std::unexpected(png.error());
  document.basePNG = std::move(*png);
  document.logicalSize = QSizeF(std::max(logicalSize.width(), image.width() * 0.0625),
                                std::max(logicalSize.height(), image.height() * 0.0625));
  document.annotations = std::move(annotations);
  document.title = std::move(title);
  document.kind = kind;
  document.sourceApp = std::move(sourceApp);
  if (auto valid = document.validate(); !valid) return std::unexpected(valid.error());
  EncodedPixels::store(image, document.basePNG, document.id);
  return document;
}

void CaptureDocument::make(const QImage& image, QSizeF logicalSize, QString title, CaptureKind kind,
                           std::optional<QString> sourceApp, std::vector<AnnotationItem> annotations,
                           std::function<void(std::expected<CaptureDocument, CaptureError>)> completion,
                           bool assistants) {
  using Result = std::expected<CaptureDocument, CaptureError>;
  const QDateTime requested = QDateTime::currentDateTimeUtc();
  std::function<Result()> work = [=, annotations = std::move(annotations)]() mutable {
    Result made = make(image, logicalSize, std::move(annotations), title, kind, sourceApp);
    if (made) made->createdAt = requested;
    return made;
  };
  const QString progress = storeText("Saving screenshot…");
  if (assistants) return CaptureWork::performOn<Result>(CaptureWork::assistantQueue(), progress, std::move(work),
                                                        std::move(completion));
  CaptureWork::perform<Result>(progress, double(image.width()) * image.height(), false, std::move(work),
                               std::move(completion));
}

std::expected<std::string, StoreError> CaptureDocument::encoded() const {
  using storejson::Json;
  Json object = Json::object();
  object["version"] = version;
  object["id"] = id;
  object["createdAt"] = createdAt;
  object["title"] = title;
  object["basePNG"] = basePNG.toBase64().toStdString();
  object["logicalSize"] = storejson::sizeJson(logicalSize);
  Json items = Json::array();
  for (const AnnotationItem& item : annotations) items.push_back(item.toJson());
  object["annotations"] = std::move(items);
  if (crop) object["crop"] = storejson::rectJson(*crop);
  if (beautify) object["beautify"] = beautify->toJson();
  json::putOptional(object, "outputScale", outputScale);
  if (kind) object["kind"] = rawValue(*kind);
  json::putOptional(object, "sourceApp", sourceApp);
  json::putOptional(object, "frameCount", frameCount);
  if (windowShadow) object["windowShadow"] = windowShadowJson(*windowShadow);
  if (storejson::holdsNonFinite(object)) return std::unexpected(DecodingError{"", "a number is not finite"});
  return json::dumpEscapingSlashes(object);
}

namespace {

std::expected<CaptureDocument, StoreError> decodeParsed(
    const std::expected<storejson::Json, json::ParseRefusal>& parsed) {
  using namespace storejson;
  if (!parsed && parsed.error() == json::ParseRefusal::pastLimit)
    return std::unexpected(CaptureError::invalidProject());
  if (!parsed) return std::unexpected(DecodingError{"", "not JSON"});
  const Json& object = *parsed;
  if (!object.is_object()) return std::unexpected(DecodingError{"", "expected an object"});
  try {
    CaptureDocument document;
    document.version = toInt64(required(object, "version"), "version");
    document.id = toUuid(required(object, "id"), "id");
    document.createdAt = toDate(required(object, "createdAt"), "createdAt");
    document.title = toText(required(object, "title"), "title");
    const Json& png = required(object, "basePNG");
    if (!png.is_string()) fail("basePNG", "expected a string");
    const std::string& base64 = png.get_ref<const std::string&>();
    auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromRawData(base64.data(), qsizetype(base64.size())),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) fail("basePNG", "not Base64");
    document.basePNG = std::move(*decoded);
    document.logicalSize = toSize(required(object, "logicalSize"), "logicalSize");

    const Json& items = required(object, "annotations");
    if (!items.is_array()) fail("annotations", "expected an array");
    // Refused from the length alone, before any item is decoded.
    if (items.size() > maxAnnotations) return std::unexpected(CaptureError::invalidProject());
    document.annotations.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      auto item = AnnotationItem::fromJson(items[i]);
      if (!item) return std::unexpected(annotationError(item.error(), i));
      document.annotations.push_back(std::move(*item));
    }

    if (const Json* crop = field(object, "crop")) document.crop = toRect(*crop, "crop");
    if (const Json* style = field(object, "beautify")) {
      document.beautify = BeautifyStyle::fromJson(*style);
      if (!document.beautify) fail("beautify", "expected an object");
    }
    document.outputScale = optionalField(object, "outputScale", toDouble);
    // Lenient: anything but a known raw value reads as no kind.
    if (const Json* kind = field(object, "kind"); kind && kind->is_string())
      document.kind = enumFromRaw<CaptureKind>(kind->get_ref<const std::string&>());
    document.sourceApp = optionalField(object, "sourceApp", toText);
    document.frameCount = optionalField(object, "frameCount", toInt64);
    if (const Json* shadow = field(object, "windowShadow"))
      document.windowShadow = windowShadowFromJson(*shadow, "windowShadow");
    return document;
  } catch (const JsonFieldError& error) {
    return std::unexpected(error.error);
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(DecodingError{"", error.what()});
  }
}

}  // namespace

std::expected<CaptureDocument, StoreError> CaptureDocument::decode(std::string_view text) {
  return decodeParsed(json::parse(text, projectLimits()));
}

std::expected<CaptureDocument, StoreError> CaptureDocument::read(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::unexpected(PosixError{errno, "open", file});
  return read(fd, file);
}

std::expected<CaptureDocument, StoreError> CaptureDocument::read(int fd, const std::filesystem::path& file) {
  // Checked before reading, so an oversized file is never loaded.
  auto opened = StoreFiles::openDocument(fd, file, std::uint64_t(maxFileBytes));
  if (!opened) return std::unexpected(opened.error());
  auto parsed = json::parse(opened->file.get(), opened->size, projectLimits());
  if (std::ferror(opened->file.get())) return std::unexpected(PosixError{EIO, "read", file});
  auto document = decodeParsed(parsed);
  if (!document) return document;
  if (auto valid = document->validate(); !valid) return std::unexpected(valid.error());
  return document;
}

std::expected<void, StoreError> CaptureDocument::write(const std::filesystem::path& file) const {
  if (auto valid = validate(); !valid) return std::unexpected(valid.error());
  auto text = encoded();
  if (!text) return std::unexpected(text.error());
  if (auto written = FileOps::writeAtomically(file, *text); !written) return std::unexpected(written.error());
  return {};
}

}  // namespace pictavo
