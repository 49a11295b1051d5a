#pragma once

// The events document of a recording ("events.json") and the element records its journal shares.

#include "capture/engine/recording/recording_models.h"
#include "foundation/raw_value.h"
#include "platform/files/file_ops.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <vector>

namespace pictavo::json {
struct ParseLimits;
}  // namespace pictavo::json

namespace pictavo {

// Why "events.json" could not be written.
struct RecordingEventsError {
  enum class Kind { encoding, fileSystem };

  Kind kind = Kind::encoding;
  PosixError posix;  // fileSystem only

  QString message() const;
};

// Times are movie seconds from the first frame; positions are points from the top-left corner of the
// recorded area, y down.
struct RecordingEvents {
  enum class MouseButton { left, right, other };
  enum class CursorKind {
    arrow,
    iBeam,
    iBeamVertical,
    pointingHand,
    openHand,
    closedHand,
    crosshair,
    operationNotAllowed,
    dragCopy,
    dragLink,
    contextualMenu,
    disappearingItem,
    resizeLeft,
    resizeRight,
    resizeLeftRight,
    resizeUp,
    resizeDown,
    resizeUpDown,
  };
  enum class SourceKind { display, window, area, phone };

  struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
  };
  struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const Rect&) const = default;
  };
  struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
  };

  struct Device {
    enum class Kind { iPhone, iPad, android };
    enum class FrameColor { graphite, silver, gold };
    Kind kind = Kind::iPhone;
    FrameColor frameColor = FrameColor::graphite;
    bool operator==(const Device&) const = default;
  };

  struct Source {
    SourceKind kind = SourceKind::display;
    Rect frame{};  // global points, origin top-left of the primary display, y down
    double scale = 1;
    Size videoSize;  // pixels
    std::uint32_t displayID = 0;
    std::optional<std::uint32_t> windowID{};
    std::optional<QString> app{};
    std::optional<double> cursorScale{};
    std::optional<Device> device{};
    bool operator==(const Source&) const = default;
  };

  struct InVideo {
    bool cursor = false;
    bool clicks = false;
    bool keys = false;
    bool camera = false;
    bool operator==(const InVideo&) const = default;
  };

  // Written as [t, x, y]: by far the most numerous element.
  struct CursorSample {
    double t = 0;
    double x = 0;
    double y = 0;
    bool operator==(const CursorSample&) const = default;
  };
  struct Click {
    double t = 0;
    double x = 0;
    double y = 0;
    MouseButton button = MouseButton::left;
    std::optional<double> end{};  // none when no release was seen
    int count = 1;
    bool operator==(const Click&) const = default;
  };
  struct Key {
    double t = 0;
    QString text{};
    bool operator==(const Key&) const = default;
  };
  struct Typing {
    double t = 0;
    double end = 0;
    int keys = 0;
    bool operator==(const Typing&) const = default;
  };
  struct Marker {
    double t = 0;
    bool operator==(const Marker&) const = default;
  };
  struct CursorShape {
    int id = 0;
    std::optional<CursorKind> kind{};
    Size size;       // points
    Point hotspot;   // points
    QString image{};   // PNG in standard Base64
    bool operator==(const CursorShape&) const = default;
  };
  struct CursorChange {
    double t = 0;
    std::optional<int> shape{};  // none: no cursor image known from here on
    bool operator==(const CursorChange&) const = default;
  };
  struct Camera {
    QString file{};
    Size size;  // pixels
    bool mirrored = true;
    std::optional<CameraShape> shape{};
    std::optional<Rect> frame{};  // in the recorded area's space
    std::optional<double> cornerRadius{};
    bool operator==(const Camera&) const = default;
  };

  // Only what the frame-rate probe reads.
  struct Header {
    int version = 0;
    int framesPerSecond = 0;
    bool operator==(const Header&) const = default;
  };

  static constexpr const char* fileName = "events.json";
  static constexpr int currentVersion = 2;

  int version = currentVersion;
  double duration = 0;
  int framesPerSecond = 0;
  Source source;
  InVideo inVideo;
  std::optional<InVideo> shows;
  std::vector<CursorSample> cursor;
  std::vector<Click> clicks;
  std::vector<Key> keys;
  std::vector<Typing> typing;
  std::vector<Marker> markers;
  std::vector<CursorShape> cursorShapes;
  std::vector<CursorChange> cursorChanges;
  std::optional<Camera> camera;
  std::optional<QString> clickColor;

  RecordingEvents() = default;
  // A document without events.
  RecordingEvents(double duration, int framesPerSecond, Source source, InVideo inVideo,
                  std::optional<InVideo> shows);

  // Compact JSON, replaced atomically. A number JSON cannot hold fails and leaves the file as it was.
  std::expected<void, RecordingEventsError> write(const std::filesystem::path& url) const;
  // None when the file is missing, unreadable, damaged or newer than this version.
  static std::optional<RecordingEvents> load(const std::filesystem::path& url);
  // The same rules over a document already parsed (the history hands events on as JSON).
  static std::optional<RecordingEvents> fromJson(const nlohmann::json& json);
  // Reads only the version and frame rate, so damage elsewhere does not hide the rate.
  static std::optional<int> recordedFrameRate(const std::filesystem::path& url);

  bool operator==(const RecordingEvents&) const = default;
};

template <>
struct RawValues<RecordingEvents::MouseButton> {
  static constexpr auto entries = rawValueTable<RecordingEvents::MouseButton, std::string_view>(
      {{RecordingEvents::MouseButton::left, "left"},
       {RecordingEvents::MouseButton::right, "right"},
       {RecordingEvents::MouseButton::other, "other"}});
};

template <>
struct RawValues<RecordingEvents::CursorKind> {
  using K = RecordingEvents::CursorKind;
  static constexpr auto entries = rawValueTable<K, std::string_view>({
      {K::arrow, "arrow"},
      {K::iBeam, "iBeam"},
      {K::iBeamVertical, "iBeamVertical"},
      {K::pointingHand, "pointingHand"},
      {K::openHand, "openHand"},
      {K::closedHand, "closedHand"},
      {K::crosshair, "crosshair"},
      {K::operationNotAllowed, "operationNotAllowed"},
      {K::dragCopy, "dragCopy"},
      {K::dragLink, "dragLink"},
      {K::contextualMenu, "contextualMenu"},
      {K::disappearingItem, "disappearingItem"},
      {K::resizeLeft, "resizeLeft"},
      {K::resizeRight, "resizeRight"},
      {K::resizeLeftRight, "resizeLeftRight"},
      {K::resizeUp, "resizeUp"},
      {K::resizeDown, "resizeDown"},
      {K::resizeUpDown, "resizeUpDown"},
  });
};

template <>
struct RawValues<RecordingEvents::SourceKind> {
  using K = RecordingEvents::SourceKind;
  static constexpr auto entries = rawValueTable<K, std::string_view>(
      {{K::display, "display"}, {K::window, "window"}, {K::area, "area"}, {K::phone, "phone"}});
};

template <>
struct RawValues<RecordingEvents::Device::Kind> {
  using K = RecordingEvents::Device::Kind;
  static constexpr auto entries =
      rawValueTable<K, std::string_view>({{K::iPhone, "iPhone"}, {K::iPad, "iPad"}, {K::android, "android"}});
};

template <>
struct RawValues<RecordingEvents::Device::FrameColor> {
  using C = RecordingEvents::Device::FrameColor;
  static constexpr auto entries =
      rawValueTable<C, std::string_view>({{C::graphite, "graphite"}, {C::silver, "silver"}, {C::gold, "gold"}});
};

// The JSON form of the records, shared by "events.json" and the journal's lines. Writers keep each object's
// keys in the documented order and throw Invalid for a number JSON cannot hold; readers accept any key order,
// ignore unknown keys, read null as absent and throw Invalid for anything else they cannot accept.
namespace RecordingEventsJson {

using Writer = nlohmann::ordered_json;
using Reader = nlohmann::json;

// What a record of events, or one line of its journal, may hold: hours of pointer samples, a few levels deep.
json::ParseLimits readLimits();

struct Invalid : std::runtime_error {
  using std::runtime_error::runtime_error;
};

Writer encode(const RecordingEvents::Source& source);
Writer encode(const RecordingEvents::InVideo& flags);
Writer encode(const RecordingEvents::CursorSample& sample);
Writer encode(const RecordingEvents::Key& key);
Writer encode(const RecordingEvents::CursorShape& shape);
Writer encode(const RecordingEvents::CursorChange& change);
Writer encode(const RecordingEvents& document);

void decode(const Reader& json, RecordingEvents::Source& source);
void decode(const Reader& json, RecordingEvents::InVideo& flags);
void decode(const Reader& json, RecordingEvents::CursorSample& sample);
void decode(const Reader& json, RecordingEvents::Key& key);
void decode(const Reader& json, RecordingEvents::CursorShape& shape);
void decode(const Reader& json, RecordingEvents::CursorChange& change);
void decode(const Reader& json, RecordingEvents& document);

// Strict members of an object; `required` ones throw when missing or null.
const Reader* member(const Reader& object, const char* key);
const Reader& required(const Reader& object, const char* key);
void requireObject(const Reader& json);
double number(const Reader& json);
int integer(const Reader& json);
QString text(const Reader& json);
RecordingEvents::MouseButton mouseButton(const Reader& json);
// A finite number for writing.
double finite(double value);

// A list under `key`: missing or null reads as empty.
template <typename T, typename Decode>
std::vector<T> list(const Reader& object, const char* key, Decode decodeElement) {
  std::vector<T> values;
  const Reader* found = member(object, key);
  if (!found) return values;
  if (!found->is_array()) throw Invalid(std::string(key) + " is not a list");
  values.reserve(found->size());
  for (const Reader& element : *found) values.push_back(decodeElement(element));
  return values;
}

}  // namespace RecordingEventsJson

}  // namespace pictavo
