#include "media/scene/video_key_card.h"

#include "capture/engine/recording/events/recording_events.h"

#include <algorithm>
#include <cmath>

namespace pictavo {

namespace {

bool isPlainKey(const QString& text) {
  static const QString modifiers = QStringLiteral("\u2303\u2325\u21E7\u2318");
  return text.size() == 1 && !modifiers.contains(text[0]);
}

}  // namespace

std::vector<VideoKeyCard> VideoKeyCard::cards(const RecordingEvents& events) {
  std::vector<RecordingEvents::Key> keys;
  for (const auto& key : events.keys)
    if (std::isfinite(key.t) && key.t >= 0 && !key.text.isEmpty()) keys.push_back(key);
  std::ranges::stable_sort(keys, {}, &RecordingEvents::Key::t);
  std::vector<VideoKeyCard> cards;
  bool previousPlain = false;
  for (const auto& key : keys) {
    const bool plain = isPlainKey(key.text);
    if (!cards.empty() && cards.back().end > key.t) {
      VideoKeyCard& last = cards.back();
      const QString typed = last.text();
      if (previousPlain && plain && typed.size() < longestText) {
        last.steps.emplace_back(key.t, typed + key.text);
        last.end = key.t + holdTime;
        previousPlain = true;
        continue;
      }
      last.end = key.t;
      cards.push_back({key.t, key.t + holdTime, {{key.t, key.text}}, true});
    } else {
      cards.push_back({key.t, key.t + holdTime, {{key.t, key.text}}, false});
    }
    previousPlain = plain;
  }
  return cards;
}

}  // namespace pictavo
