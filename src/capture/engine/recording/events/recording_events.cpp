#include "capture/engine/recording/events/recording_events.h"

#include "foundation/l10n/l10n.h"
#include "platform/json/json_qt.h"

#include <cmath>
#include <limits>

namespace pictavo {

QString RecordingEventsError::message() const {
  switch (kind) {
    case Kind::encoding:
      return L10n::localized(QStringLiteral("The recording's events hold a value that cannot be saved."));
    case Kind::fileSystem:
      return L10n::localized(QStringLiteral("The recording's events could not be saved: %@"),
                             {QString::fromStdString(posix.message())});
  }
  return {};
}

RecordingEvents::RecordingEvents(double duration, int framesPerSecond, Source source, InVideo inVideo,
                                 std::optional<InVideo> shows)
    : duration(duration),
      framesPerSecond(framesPerSecond),
      source(std::move(source)),
      inVideo(inVideo),
      shows(shows) {}

namespace RecordingEventsJson {
namespace {

using Events = RecordingEvents;

template <typename E>
E enumeration(const Reader& json) {
  if (!json.is_string()) throw Invalid("enumeration is not text");
  const auto value = enumFromRaw<E>(json.get_ref<const std::string&>());
  if (!value) throw Invalid("unknown enumeration text");
  return *value;
}

template <typename E>
std::string rawText(E value) {
  return rawValue(value).toStdString();
}

std::uint32_t unsigned32(const Reader& json) {
  if (json.is_number_unsigned()) {
    const auto value = json.get<std::uint64_t>();
    if (value <= std::numeric_limits<std::uint32_t>::max()) return static_cast<std::uint32_t>(value);
  } else if (json.is_number_integer()) {
    const auto value = json.get<std::int64_t>();
    if (value >= 0 && value <= std::numeric_limits<std::uint32_t>::max()) return static_cast<std::uint32_t>(value);
  } else if (json.is_number_float()) {
    const double value = json.get<double>();
    if (value >= 0 && value <= std::numeric_limits<std::uint32_t>::max() && std::floor(value) == value)
      return static_cast<std::uint32_t>(value);
  }
  throw Invalid("not an unsigned 32-bit integer");
}

bool boolean(const Reader& json) {
  if (!json.is_boolean()) throw Invalid("not a Boolean");
  return json.get<bool>();
}

template <typename T, typename Read>
std::optional<T> optionalMember(const Reader& object, const char* key, Read read) {
  const Reader* found = member(object, key);
  if (!found) return std::nullopt;
  return read(*found);
}

// One of the document's lenient members: present but unreadable counts as absent.
template <typename T, typename Read>
std::optional<T> lenientMember(const Reader& object, const char* key, Read read) {
  try {
    return optionalMember<T>(object, key, read);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

Writer encodeSize(const Events::Size& size) {
  Writer json = Writer::object();
  json["width"] = finite(size.width);
  json["height"] = finite(size.height);
  return json;
}

Events::Size decodeSize(const Reader& json) {
  requireObject(json);
  return {number(required(json, "width")), number(required(json, "height"))};
}

Writer encodeRect(const Events::Rect& rect) {
  Writer json = Writer::object();
  json["x"] = finite(rect.x);
  json["y"] = finite(rect.y);
  json["width"] = finite(rect.width);
  json["height"] = finite(rect.height);
  return json;
}

Events::Rect decodeRect(const Reader& json) {
  requireObject(json);
  return {number(required(json, "x")), number(required(json, "y")), number(required(json, "width")),
          number(required(json, "height"))};
}

Writer encodePoint(const Events::Point& point) {
  Writer json = Writer::object();
  json["x"] = finite(point.x);
  json["y"] = finite(point.y);
  return json;
}

Events::Point decodePoint(const Reader& json) {
  requireObject(json);
  return {number(required(json, "x")), number(required(json, "y"))};
}

Writer encodeDevice(const Events::Device& device) {
  Writer json = Writer::object();
  json["kind"] = rawText(device.kind);
  json["frameColor"] = rawText(device.frameColor);
  return json;
}

Events::Device decodeDevice(const Reader& json) {
  requireObject(json);
  return {enumeration<Events::Device::Kind>(required(json, "kind")),
          enumeration<Events::Device::FrameColor>(required(json, "frameColor"))};
}

Writer encodeClick(const Events::Click& click) {
  Writer json = Writer::object();
  json["t"] = finite(click.t);
  json["x"] = finite(click.x);
  json["y"] = finite(click.y);
  json["button"] = rawText(click.button);
  if (click.end) json["end"] = finite(*click.end);
  json["count"] = click.count;
  return json;
}

Events::Click decodeClick(const Reader& json) {
  requireObject(json);
  Events::Click click;
  click.t = number(required(json, "t"));
  click.x = number(required(json, "x"));
  click.y = number(required(json, "y"));
  click.button = mouseButton(required(json, "button"));
  click.end = optionalMember<double>(json, "end", number);
  click.count = integer(required(json, "count"));
  return click;
}

Writer encodeTyping(const Events::Typing& run) {
  Writer json = Writer::object();
  json["t"] = finite(run.t);
  json["end"] = finite(run.end);
  json["keys"] = run.keys;
  return json;
}

Events::Typing decodeTyping(const Reader& json) {
  requireObject(json);
  return {number(required(json, "t")), number(required(json, "end")), integer(required(json, "keys"))};
}

Writer encodeMarker(const Events::Marker& marker) {
  Writer json = Writer::object();
  json["t"] = finite(marker.t);
  return json;
}

Events::Marker decodeMarker(const Reader& json) {
  requireObject(json);
  return {number(required(json, "t"))};
}

Writer encodeCamera(const Events::Camera& camera) {
  Writer json = Writer::object();
  json["file"] = camera.file.toStdString();
  json["size"] = encodeSize(camera.size);
  json["mirrored"] = camera.mirrored;
  if (camera.shape) json["shape"] = rawText(*camera.shape);
  if (camera.frame) json["frame"] = encodeRect(*camera.frame);
  if (camera.cornerRadius) json["cornerRadius"] = finite(*camera.cornerRadius);
  return json;
}

Events::Camera decodeCamera(const Reader& json) {
  requireObject(json);
  Events::Camera camera;
  camera.file = text(required(json, "file"));
  camera.size = decodeSize(required(json, "size"));
  camera.mirrored = boolean(required(json, "mirrored"));
  camera.shape = optionalMember<CameraShape>(json, "shape", enumeration<CameraShape>);
  camera.frame = optionalMember<Events::Rect>(json, "frame", decodeRect);
  camera.cornerRadius = optionalMember<double>(json, "cornerRadius", number);
  return camera;
}

template <typename T>
T decoded(const Reader& json) {
  T value;
  decode(json, value);
  return value;
}

template <typename T, typename Encode>
Writer encodeList(const std::vector<T>& values, Encode encodeElement) {
  Writer json = Writer::array();
  for (const T& value : values) json.push_back(encodeElement(value));
  return json;
}

}  // namespace

const Reader* member(const Reader& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return nullptr;
  return &*found;
}

const Reader& required(const Reader& object, const char* key) {
  const Reader* found = member(object, key);
  if (!found) throw Invalid(std::string(key) + " is missing");
  return *found;
}

void requireObject(const Reader& json) {
  if (!json.is_object()) throw Invalid("not an object");
}

double number(const Reader& json) {
  if (!json.is_number()) throw Invalid("not a number");
  return json.get<double>();
}

int integer(const Reader& json) {
  constexpr auto lowest = std::numeric_limits<int>::min();
  constexpr auto highest = std::numeric_limits<int>::max();
  if (json.is_number_unsigned()) {
    const auto value = json.get<std::uint64_t>();
    if (value <= static_cast<std::uint64_t>(highest)) return static_cast<int>(value);
  } else if (json.is_number_integer()) {
    const auto value = json.get<std::int64_t>();
    if (value >= lowest && value <= highest) return static_cast<int>(value);
  } else if (json.is_number_float()) {
    // An integral number spelled with a fraction ("30.0") still counts as an integer.
    const double value = json.get<double>();
    if (std::floor(value) == value && value >= lowest && value <= highest) return static_cast<int>(value);
  }
  throw Invalid("not an integer");
}

QString text(const Reader& json) {
  if (!json.is_string()) throw Invalid("not text");
  return QString::fromStdString(json.get_ref<const std::string&>());
}

RecordingEvents::MouseButton mouseButton(const Reader& json) { return enumeration<Events::MouseButton>(json); }

double finite(double value) {
  if (!std::isfinite(value)) throw Invalid("JSON cannot hold this number");
  return value;
}

Writer encode(const Events::Source& source) {
  Writer json = Writer::object();
  json["kind"] = rawText(source.kind);
  json["frame"] = encodeRect(source.frame);
  json["scale"] = finite(source.scale);
  json["videoSize"] = encodeSize(source.videoSize);
  json["displayID"] = source.displayID;
  if (source.windowID) json["windowID"] = *source.windowID;
  if (source.app) json["app"] = source.app->toStdString();
  if (source.cursorScale) json["cursorScale"] = finite(*source.cursorScale);
  if (source.device) json["device"] = encodeDevice(*source.device);
  return json;
}

void decode(const Reader& json, Events::Source& source) {
  requireObject(json);
  source.kind = enumeration<Events::SourceKind>(required(json, "kind"));
  source.frame = decodeRect(required(json, "frame"));
  source.scale = number(required(json, "scale"));
  source.videoSize = decodeSize(required(json, "videoSize"));
  source.displayID = unsigned32(required(json, "displayID"));
  source.windowID = optionalMember<std::uint32_t>(json, "windowID", unsigned32);
  source.app = optionalMember<QString>(json, "app", text);
  source.cursorScale = optionalMember<double>(json, "cursorScale", number);
  source.device = optionalMember<Events::Device>(json, "device", decodeDevice);
}

Writer encode(const Events::InVideo& flags) {
  Writer json = Writer::object();
  json["cursor"] = flags.cursor;
  json["clicks"] = flags.clicks;
  json["keys"] = flags.keys;
  json["camera"] = flags.camera;
  return json;
}

void decode(const Reader& json, Events::InVideo& flags) {
  requireObject(json);
  flags.cursor = boolean(required(json, "cursor"));
  flags.clicks = boolean(required(json, "clicks"));
  flags.keys = boolean(required(json, "keys"));
  flags.camera = boolean(required(json, "camera"));
}

Writer encode(const Events::CursorSample& sample) {
  return Writer::array({finite(sample.t), finite(sample.x), finite(sample.y)});
}

void decode(const Reader& json, Events::CursorSample& sample) {
  if (!json.is_array() || json.size() < 3) throw Invalid("a cursor sample needs three numbers");
  sample = {number(json[0]), number(json[1]), number(json[2])};
}

Writer encode(const Events::Key& key) {
  Writer json = Writer::object();
  json["t"] = finite(key.t);
  json["text"] = key.text.toStdString();
  return json;
}

void decode(const Reader& json, Events::Key& key) {
  requireObject(json);
  key.t = number(required(json, "t"));
  key.text = text(required(json, "text"));
}

Writer encode(const Events::CursorShape& shape) {
  Writer json = Writer::object();
  json["id"] = shape.id;
  if (shape.kind) json["kind"] = rawText(*shape.kind);
  json["size"] = encodeSize(shape.size);
  json["hotspot"] = encodePoint(shape.hotspot);
  json["image"] = shape.image.toStdString();
  return json;
}

void decode(const Reader& json, Events::CursorShape& shape) {
  requireObject(json);
  shape.id = integer(required(json, "id"));
  // A kind this version does not know leaves the image usable without one.
  shape.kind = lenientMember<Events::CursorKind>(json, "kind", enumeration<Events::CursorKind>);
  shape.size = decodeSize(required(json, "size"));
  shape.hotspot = decodePoint(required(json, "hotspot"));
  shape.image = text(required(json, "image"));
}

Writer encode(const Events::CursorChange& change) {
  Writer json = Writer::object();
  json["t"] = finite(change.t);
  if (change.shape) json["shape"] = *change.shape;
  return json;
}

void decode(const Reader& json, Events::CursorChange& change) {
  requireObject(json);
  change.t = number(required(json, "t"));
  change.shape = optionalMember<int>(json, "shape", integer);
}

Writer encode(const Events& document) {
  Writer json = Writer::object();
  json["version"] = document.version;
  json["duration"] = finite(document.duration);
  json["framesPerSecond"] = document.framesPerSecond;
  json["source"] = encode(document.source);
  json["inVideo"] = encode(document.inVideo);
  if (document.shows) json["shows"] = encode(*document.shows);
  json["cursor"] = encodeList(document.cursor, [](const auto& v) { return encode(v); });
  json["clicks"] = encodeList(document.clicks, encodeClick);
  json["keys"] = encodeList(document.keys, [](const auto& v) { return encode(v); });
  json["typing"] = encodeList(document.typing, encodeTyping);
  json["markers"] = encodeList(document.markers, encodeMarker);
  json["cursorShapes"] = encodeList(document.cursorShapes, [](const auto& v) { return encode(v); });
  json["cursorChanges"] = encodeList(document.cursorChanges, [](const auto& v) { return encode(v); });
  if (document.camera) json["camera"] = encodeCamera(*document.camera);
  if (document.clickColor) json["clickColor"] = document.clickColor->toStdString();
  return json;
}

void decode(const Reader& json, Events& document) {
  requireObject(json);
  document.version = integer(required(json, "version"));
  document.duration = number(required(json, "duration"));
  document.framesPerSecond = integer(required(json, "framesPerSecond"));
  decode(required(json, "source"), document.source);
  decode(required(json, "inVideo"), document.inVideo);
  document.shows = lenientMember<Events::InVideo>(json, "shows", decoded<Events::InVideo>);
  document.cursor = list<Events::CursorSample>(json, "cursor", decoded<Events::CursorSample>);
  document.clicks = list<Events::Click>(json, "clicks", decodeClick);
  document.keys = list<Events::Key>(json, "keys", decoded<Events::Key>);
  document.typing = list<Events::Typing>(json, "typing", decodeTyping);
  document.markers = list<Events::Marker>(json, "markers", decodeMarker);
  document.cursorShapes = list<Events::CursorShape>(json, "cursorShapes", decoded<Events::CursorShape>);
  document.cursorChanges = list<Events::CursorChange>(json, "cursorChanges", decoded<Events::CursorChange>);
  document.camera = lenientMember<Events::Camera>(json, "camera", decodeCamera);
  document.clickColor = lenientMember<QString>(json, "clickColor", text);
}

json::ParseLimits readLimits() { return {.depth = 16, .values = 32'000'000}; }

}  // namespace RecordingEventsJson

namespace {

// A long recording's pointer samples run to tens of megabytes; anything far beyond is not ours.
constexpr std::size_t eventsFileLimit = std::size_t{1} << 30;

std::optional<RecordingEventsJson::Reader> readDocumentJson(const std::filesystem::path& url) {
  // A recording's own file: a link out of its folder is not read as its events.
  auto contents = FileOps::readUnlinkedFile(url, eventsFileLimit);
  if (!contents) return std::nullopt;
  auto json = json::parseOrDiscarded(*contents, RecordingEventsJson::readLimits());
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  return json;
}

}  // namespace

std::expected<void, RecordingEventsError> RecordingEvents::write(const std::filesystem::path& url) const {
  std::string bytes;
  try {
    bytes = RecordingEventsJson::encode(*this).dump();
  } catch (const std::exception&) {
    return std::unexpected(RecordingEventsError{RecordingEventsError::Kind::encoding, {}});
  }
  if (auto written = FileOps::writeAtomically(url, bytes); !written)
    return std::unexpected(RecordingEventsError{RecordingEventsError::Kind::fileSystem, written.error()});
  return {};
}

std::optional<RecordingEvents> RecordingEvents::load(const std::filesystem::path& url) {
  const auto json = readDocumentJson(url);
  if (!json) return std::nullopt;
  return fromJson(*json);
}

std::optional<RecordingEvents> RecordingEvents::fromJson(const nlohmann::json& json) {
  try {
    // The version decides how the rest is read, so it is checked first.
    if (RecordingEventsJson::integer(RecordingEventsJson::required(json, "version")) > currentVersion)
      return std::nullopt;
    RecordingEvents document;
    RecordingEventsJson::decode(json, document);
    return document;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<int> RecordingEvents::recordedFrameRate(const std::filesystem::path& url) {
  const auto json = readDocumentJson(url);
  if (!json) return std::nullopt;
  try {
    Header header;
    header.version = RecordingEventsJson::integer(RecordingEventsJson::required(*json, "version"));
    header.framesPerSecond = RecordingEventsJson::integer(RecordingEventsJson::required(*json, "framesPerSecond"));
    if (header.version > currentVersion) return std::nullopt;
    return header.framesPerSecond;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace pictavo
