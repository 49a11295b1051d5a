#include "capture/engine/recording/events/recording_event_log.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>

namespace pictavo {

namespace {

double roundedToMillisecond(double seconds) { return std::round(seconds * 1000.0) / 1000.0; }
std::int64_t wholeMilliseconds(double seconds) { return std::llround(seconds * 1000.0); }
double roundedToTenth(double value) { return std::round(value * 10.0) / 10.0; }

// Whether an event at `t` happened while the movie was being written.
bool isLiveInMovie(const RecordingTimeline& timeline, MediaTime t) {
  return timeline.start && !timeline.isPaused(t) && timeline.outputTime(t) >= *timeline.start;
}

RecordingEvents::CursorShape shapeRecord(const RecordingCursorShape& shape, int id) {
  return {id, shape.kind, {shape.size.width(), shape.size.height()}, {shape.hotspot.x(), shape.hotspot.y()},
          QString::fromLatin1(shape.png.toBase64())};
}

// Picks each press's release: the first unclaimed release of the same button at or after the press. Every
// press claims one, also those the document leaves out, so a release never ends a later press by mistake.
class ReleaseMatcher {
 public:
  template <typename Up>
  explicit ReleaseMatcher(const std::vector<Up>& ups) {
    times_.reserve(ups.size());
    for (std::size_t i = 0; i < ups.size(); ++i) {
      times_.push_back(ups[i].t);
      byButton_[static_cast<int>(ups[i].button)].push_back(i);
    }
    taken_.assign(ups.size(), false);
  }

  std::optional<MediaTime> claim(RecordingEvents::MouseButton button, MediaTime pressed) {
    const int b = static_cast<int>(button);
    auto& indexes = byButton_[b];
    std::size_t& first = firstOpen_[b];
    while (first < indexes.size() && taken_[indexes[first]]) ++first;
    for (std::size_t k = first; k < indexes.size(); ++k) {
      const std::size_t i = indexes[k];
      if (taken_[i] || times_[i] < pressed) continue;
      taken_[i] = true;
      return times_[i];
    }
    return std::nullopt;
  }

 private:
  std::vector<MediaTime> times_;
  std::vector<bool> taken_;
  std::vector<std::size_t> byButton_[3];
  std::size_t firstOpen_[3] = {0, 0, 0};
};

}  // namespace

RecordingEventLog::RecordingEventLog(const QRectF& area) : area_(area.normalized()) {}

RecordingEventLog::RecordingEventLog(const std::vector<RecordingEventJournalChunk>& chunks) {
  for (const RecordingEventJournalChunk& chunk : chunks) {
    for (const auto& m : chunk.moves) moves_.push_back({clockTimeFromSeconds(m.t), {m.x, m.y}});
    for (const auto& d : chunk.downs) downs_.push_back({clockTimeFromSeconds(d.t), {d.x, d.y}, d.button, d.count});
    for (const auto& u : chunk.ups) ups_.push_back({clockTimeFromSeconds(u.t), u.button});
    for (const auto& k : chunk.keys) keys_.push_back({clockTimeFromSeconds(k.t), k.text});
    for (double t : chunk.typed) typed_.push_back(clockTimeFromSeconds(t));
    for (double t : chunk.marks) marks_.push_back(clockTimeFromSeconds(t));
    for (const auto& s : chunk.shapes) {
      // Identifiers count up from 0 across the journal; anything else is a duplicate or out of sequence.
      if (s.id != static_cast<int>(shapes_.size())) continue;
      auto png = QByteArray::fromBase64Encoding(s.image.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
      shapes_.push_back({s.kind, QSizeF(s.size.width, s.size.height), QPointF(s.hotspot.x, s.hotspot.y),
                         png ? *png : QByteArray(), s.id});
    }
    for (const auto& c : chunk.shapeChanges) {
      const bool known = c.shape && *c.shape >= 0 && *c.shape < static_cast<int>(shapes_.size());
      shapeChanges_.push_back({clockTimeFromSeconds(c.t), known ? c.shape : std::nullopt});
    }
  }
}

QRectF RecordingEventLog::area() const {
  std::lock_guard guard(lock_);
  return area_;
}

void RecordingEventLog::setArea(const QRectF& area) {
  std::lock_guard guard(lock_);
  area_ = area.normalized();
}

QPointF RecordingEventLog::relative(const QPointF& point) const {
  return {point.x() - area_.x(), area_.y() + area_.height() - point.y()};
}

void RecordingEventLog::record(const RecordingInputEvent& event, MediaTime at) {
  std::lock_guard guard(lock_);
  if (const auto* move = std::get_if<RecordingInputEvent::Move>(&event.value)) {
    const QPointF point = relative(move->point);
    if (!moves_.empty()) {
      const QPointF last = moves_.back().point;
      if (std::abs(point.x() - last.x()) < moveThreshold && std::abs(point.y() - last.y()) < moveThreshold) return;
    }
    moves_.push_back({at, point});
  } else if (const auto* down = std::get_if<RecordingInputEvent::Down>(&event.value)) {
    downs_.push_back({at, relative(down->point), down->button, down->count});
  } else if (const auto* up = std::get_if<RecordingInputEvent::Up>(&event.value)) {
    ups_.push_back({at, up->button});
  } else if (const auto* shape = std::get_if<RecordingInputEvent::Shape>(&event.value)) {
    recordShape(shape->shape, at);
  }
}

void RecordingEventLog::recordShape(const std::optional<RecordingCursorShape>& shape, MediaTime at) {
  std::optional<int> index;
  if (shape) {
    const auto found = std::ranges::find(shapes_, shape->fingerprint, &RecordingCursorShape::fingerprint);
    index = static_cast<int>(found - shapes_.begin());
    if (found == shapes_.end()) shapes_.push_back(*shape);
  }
  if (!shapeChanges_.empty() && shapeChanges_.back().shape == index) return;
  shapeChanges_.push_back({at, index});
}

void RecordingEventLog::addKey(const QString& text, MediaTime at) {
  std::lock_guard guard(lock_);
  keys_.push_back({at, text});
}

void RecordingEventLog::addTyped(MediaTime at) {
  std::lock_guard guard(lock_);
  typed_.push_back(at);
}

void RecordingEventLog::addMark(MediaTime at) {
  std::lock_guard guard(lock_);
  marks_.push_back(at);
}

RecordingEventJournalChunk RecordingEventLog::takeChunk() {
  std::lock_guard guard(lock_);
  RecordingEventJournalChunk chunk;
  for (std::size_t i = journaled_.moves; i < moves_.size(); ++i)
    chunk.moves.push_back({moves_[i].t.seconds(), moves_[i].point.x(), moves_[i].point.y()});
  for (std::size_t i = journaled_.downs; i < downs_.size(); ++i) {
    const Down& d = downs_[i];
    chunk.downs.push_back({d.t.seconds(), d.point.x(), d.point.y(), d.button, d.count});
  }
  for (std::size_t i = journaled_.ups; i < ups_.size(); ++i) chunk.ups.push_back({ups_[i].t.seconds(), ups_[i].button});
  for (std::size_t i = journaled_.keys; i < keys_.size(); ++i)
    chunk.keys.push_back({keys_[i].t.seconds(), keys_[i].text});
  for (std::size_t i = journaled_.typed; i < typed_.size(); ++i) chunk.typed.push_back(typed_[i].seconds());
  for (std::size_t i = journaled_.marks; i < marks_.size(); ++i) chunk.marks.push_back(marks_[i].seconds());
  for (std::size_t i = journaled_.shapes; i < shapes_.size(); ++i)
    chunk.shapes.push_back(shapeRecord(shapes_[i], static_cast<int>(i)));
  for (std::size_t i = journaled_.shapeChanges; i < shapeChanges_.size(); ++i)
    chunk.shapeChanges.push_back({shapeChanges_[i].t.seconds(), shapeChanges_[i].shape});
  journaled_ = {moves_.size(), downs_.size(), ups_.size(),    keys_.size(),
                typed_.size(), marks_.size(), shapes_.size(), shapeChanges_.size()};
  return chunk;
}

RecordingEvents RecordingEventLog::makeEvents(const RecordingTimeline& timeline, int framesPerSecond,
                                              const RecordingEvents::Source& source,
                                              const RecordingEvents::InVideo& inVideo,
                                              const std::optional<RecordingEvents::InVideo>& shows,
                                              double duration) const {
  std::lock_guard guard(lock_);
  RecordingEvents events(roundedToMillisecond(duration), framesPerSecond, source, inVideo, shows);

  // Moves are not tested for liveness: those of a pause all land on its start, so the last one stays there.
  for (const Move& move : moves_) {
    const auto s = timeline.elapsed(move.t);
    if (!s) continue;
    const double u = roundedToMillisecond(*s);
    if (u > duration) continue;
    const RecordingEvents::CursorSample sample{u, roundedToTenth(move.point.x()), roundedToTenth(move.point.y())};
    if (!events.cursor.empty() && events.cursor.back().t == u)
      events.cursor.back() = sample;
    else
      events.cursor.push_back(sample);
  }

  ReleaseMatcher releases(ups_);
  for (const Down& down : downs_) {
    const auto release = releases.claim(down.button, down.t);
    const auto s = timeline.elapsed(down.t);
    if (!isLiveInMovie(timeline, down.t) || !s || *s > duration) continue;
    RecordingEvents::Click click{roundedToMillisecond(*s), roundedToTenth(down.point.x()),
                                 roundedToTenth(down.point.y()), down.button, std::nullopt,
                                 down.count < 2 ? 1 : down.count};
    if (release) {
      if (const auto ended = timeline.elapsed(*release)) click.end = roundedToMillisecond(std::min(duration, *ended));
    }
    events.clicks.push_back(click);
  }

  for (const Key& key : keys_) {
    const auto s = timeline.elapsed(key.t);
    if (!isLiveInMovie(timeline, key.t) || !s || *s > duration) continue;
    events.keys.push_back({roundedToMillisecond(*s), key.text});
  }

  // Typing and markers are kept in whole milliseconds so that gaps and duplicates compare exactly.
  const auto liveMilliseconds = [&](const std::vector<MediaTime>& times) {
    std::vector<std::int64_t> values;
    for (MediaTime t : times) {
      const auto s = timeline.elapsed(t);
      if (isLiveInMovie(timeline, t) && s && *s <= duration) values.push_back(wholeMilliseconds(*s));
    }
    std::ranges::sort(values);
    return values;
  };
  std::int64_t runEnd = 0;
  for (std::int64_t ms : liveMilliseconds(typed_)) {
    const double v = static_cast<double>(ms) / 1000.0;
    if (!events.typing.empty() && ms - runEnd < 1000) {
      events.typing.back().end = v;
      events.typing.back().keys += 1;
    } else {
      events.typing.push_back({v, v, 1});
    }
    runEnd = ms;
  }
  auto markMilliseconds = liveMilliseconds(marks_);
  const auto duplicates = std::ranges::unique(markMilliseconds);
  markMilliseconds.erase(duplicates.begin(), duplicates.end());
  for (std::int64_t ms : markMilliseconds) events.markers.push_back({static_cast<double>(ms) / 1000.0});

  for (const ShapeChange& change : shapeChanges_) {
    const auto s = timeline.elapsed(change.t);
    if (!s) continue;
    const double u = roundedToMillisecond(*s);
    if (u > duration) continue;
    // Within one millisecond the later change wins, and it may then repeat the change before.
    if (!events.cursorChanges.empty() && events.cursorChanges.back().t == u) events.cursorChanges.pop_back();
    if (!events.cursorChanges.empty() && events.cursorChanges.back().shape == change.shape) continue;
    events.cursorChanges.push_back({u, change.shape});
  }

  std::set<int> referenced;
  for (const auto& change : events.cursorChanges) {
    if (change.shape) referenced.insert(*change.shape);
  }
  for (int index : referenced) {
    if (index >= 0 && index < static_cast<int>(shapes_.size()))
      events.cursorShapes.push_back(shapeRecord(shapes_[static_cast<std::size_t>(index)], index));
  }
  return events;
}

}  // namespace pictavo
