#include "capture/engine/recording/events/recording_event_journal_chunk.h"

#include "platform/json/json_qt.h"

#include <cmath>

namespace pictavo {

namespace {

namespace EJ = RecordingEventsJson;
using JournalLine = RecordingEventJournalChunk;

template <typename T>
T decodedElement(const EJ::Reader& json) {
  T value;
  EJ::decode(json, value);
  return value;
}

template <typename T, typename Encode>
EJ::Writer chunkList(const std::vector<T>& values, Encode encodeElement) {
  EJ::Writer json = EJ::Writer::array();
  for (const T& value : values) json.push_back(encodeElement(value));
  return json;
}

EJ::Writer encodeHeader(const JournalLine::Header& header) {
  EJ::Writer json = EJ::Writer::object();
  json["framesPerSecond"] = header.framesPerSecond;
  json["source"] = EJ::encode(header.source);
  json["inVideo"] = EJ::encode(header.inVideo);
  if (header.shows) json["shows"] = EJ::encode(*header.shows);
  if (header.clickColor) json["clickColor"] = header.clickColor->toStdString();
  return json;
}

JournalLine::Header decodeHeader(const EJ::Reader& json) {
  EJ::requireObject(json);
  JournalLine::Header header;
  header.framesPerSecond = EJ::integer(EJ::required(json, "framesPerSecond"));
  EJ::decode(EJ::required(json, "source"), header.source);
  EJ::decode(EJ::required(json, "inVideo"), header.inVideo);
  if (const auto* shows = EJ::member(json, "shows")) header.shows = decodedElement<RecordingEvents::InVideo>(*shows);
  if (const auto* color = EJ::member(json, "clickColor")) header.clickColor = EJ::text(*color);
  return header;
}

EJ::Writer encodeDown(const JournalLine::Down& down) {
  EJ::Writer json = EJ::Writer::object();
  json["t"] = EJ::finite(down.t);
  json["x"] = EJ::finite(down.x);
  json["y"] = EJ::finite(down.y);
  json["button"] = rawValue(down.button).toStdString();
  json["count"] = down.count;
  return json;
}

JournalLine::Down decodeDown(const EJ::Reader& json) {
  EJ::requireObject(json);
  return {EJ::number(EJ::required(json, "t")), EJ::number(EJ::required(json, "x")),
          EJ::number(EJ::required(json, "y")), EJ::mouseButton(EJ::required(json, "button")),
          EJ::integer(EJ::required(json, "count"))};
}

EJ::Writer encodeUp(const JournalLine::Up& up) {
  EJ::Writer json = EJ::Writer::object();
  json["t"] = EJ::finite(up.t);
  json["button"] = rawValue(up.button).toStdString();
  return json;
}

JournalLine::Up decodeUp(const EJ::Reader& json) {
  EJ::requireObject(json);
  return {EJ::number(EJ::required(json, "t")), EJ::mouseButton(EJ::required(json, "button"))};
}

EJ::Writer encodeTimeline(const JournalLine::Timeline& timeline) {
  EJ::Writer json = EJ::Writer::object();
  if (timeline.start) json["start"] = EJ::finite(*timeline.start);
  EJ::Writer pauses = EJ::Writer::array();
  for (const auto& pause : timeline.pauses) {
    EJ::Writer numbers = EJ::Writer::array();
    for (double value : pause) numbers.push_back(EJ::finite(value));
    pauses.push_back(std::move(numbers));
  }
  json["pauses"] = std::move(pauses);
  return json;
}

JournalLine::Timeline decodeTimeline(const EJ::Reader& json) {
  EJ::requireObject(json);
  JournalLine::Timeline timeline;
  if (const auto* start = EJ::member(json, "start")) timeline.start = EJ::number(*start);
  const EJ::Reader& pauses = EJ::required(json, "pauses");
  if (!pauses.is_array()) throw EJ::Invalid("pauses is not a list");
  for (const EJ::Reader& pause : pauses) {
    if (!pause.is_array()) throw EJ::Invalid("a pause is not a list");
    std::vector<double> numbers;
    for (const EJ::Reader& value : pause) numbers.push_back(EJ::number(value));
    timeline.pauses.push_back(std::move(numbers));
  }
  return timeline;
}

double plainNumber(const EJ::Reader& json) { return EJ::number(json); }

}  // namespace

MediaTime clockTimeFromSeconds(double seconds) {
  // Far beyond any clock reading: hold at the edge instead of overflowing.
  constexpr double limit = 9.2e18;
  const double ns = std::clamp(std::round(seconds * 1e9), -limit, limit);
  return MediaTime::nanoseconds(std::isnan(ns) ? 0 : static_cast<std::int64_t>(ns));
}

RecordingEventJournalChunk::Timeline::Timeline(const RecordingTimeline& timeline) {
  if (timeline.start) start = timeline.start->seconds();
  for (const RecordingTimeline::Pause& pause : timeline.pauses) {
    std::vector<double> numbers{pause.start.seconds()};
    if (pause.end) numbers.push_back(pause.end->seconds());
    pauses.push_back(std::move(numbers));
  }
}

RecordingTimeline RecordingEventJournalChunk::Timeline::recordingTimeline() const {
  RecordingTimeline timeline;
  if (start) timeline.start = clockTimeFromSeconds(*start);
  for (const auto& numbers : pauses) {
    if (numbers.empty()) continue;
    RecordingTimeline::Pause pause{clockTimeFromSeconds(numbers[0]), std::nullopt};
    if (numbers.size() > 1) pause.end = clockTimeFromSeconds(numbers[1]);
    timeline.pauses.push_back(pause);
  }
  return timeline;
}

std::optional<std::string> RecordingEventJournalChunk::encode() const {
  try {
    EJ::Writer json = EJ::Writer::object();
    if (header) json["header"] = encodeHeader(*header);
    json["moves"] = chunkList(moves, [](const auto& v) { return EJ::encode(v); });
    json["downs"] = chunkList(downs, encodeDown);
    json["ups"] = chunkList(ups, encodeUp);
    json["keys"] = chunkList(keys, [](const auto& v) { return EJ::encode(v); });
    json["typed"] = chunkList(typed, EJ::finite);
    json["marks"] = chunkList(marks, EJ::finite);
    json["shapes"] = chunkList(shapes, [](const auto& v) { return EJ::encode(v); });
    json["shapeChanges"] = chunkList(shapeChanges, [](const auto& v) { return EJ::encode(v); });
    if (timeline) json["timeline"] = encodeTimeline(*timeline);
    return json.dump();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<RecordingEventJournalChunk> RecordingEventJournalChunk::decode(std::string_view line) {
  const auto json = json::parseOrDiscarded(line, EJ::readLimits());
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  try {
    JournalLine chunk;
    if (const auto* header = EJ::member(json, "header")) chunk.header = decodeHeader(*header);
    chunk.moves = EJ::list<RecordingEvents::CursorSample>(json, "moves", decodedElement<RecordingEvents::CursorSample>);
    chunk.downs = EJ::list<Down>(json, "downs", decodeDown);
    chunk.ups = EJ::list<Up>(json, "ups", decodeUp);
    chunk.keys = EJ::list<RecordingEvents::Key>(json, "keys", decodedElement<RecordingEvents::Key>);
    chunk.typed = EJ::list<double>(json, "typed", plainNumber);
    chunk.marks = EJ::list<double>(json, "marks", plainNumber);
    chunk.shapes = EJ::list<RecordingEvents::CursorShape>(json, "shapes", decodedElement<RecordingEvents::CursorShape>);
    chunk.shapeChanges =
        EJ::list<RecordingEvents::CursorChange>(json, "shapeChanges", decodedElement<RecordingEvents::CursorChange>);
    if (const auto* timeline = EJ::member(json, "timeline")) chunk.timeline = decodeTimeline(*timeline);
    return chunk;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace pictavo
