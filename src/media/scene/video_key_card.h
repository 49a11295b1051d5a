#pragma once

#include <QString>

#include <utility>
#include <vector>

namespace pictavo {

struct RecordingEvents;

// One keystroke card as the renderer draws it; not stored in the edit.
struct VideoKeyCard {
  static constexpr double holdTime = 1.4;
  static constexpr int longestText = 24;

  double start = 0;
  double end = 0;
  std::vector<std::pair<double, QString>> steps;  // each text shows from its time on
  bool follows = false;                           // replaced a card still showing

  bool operator==(const VideoKeyCard&) const = default;

  QString text() const { return steps.empty() ? QString() : steps.back().second; }

  // Typing grows one card; a shortcut, a modifier, a named key or a 25th character starts a following one.
  static std::vector<VideoKeyCard> cards(const RecordingEvents& events);
};

}  // namespace pictavo
