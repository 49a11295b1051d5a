#pragma once

#include <optional>
#include <utility>
#include <vector>

namespace pictavo {

// A horizontal two-finger swipe that may throw a card off the screen. Travel is positive towards the edge
// the panel sits at.
struct QuickSwipe {
  double edge = 1;     // +1 in a right corner, -1 in a left one
  double width = 320;  // the card's width
  double travel = 0;
  std::vector<std::pair<double, double>> samples;  // (seconds, travel) of the last 0.1 s

  static constexpr double sampleWindow = 0.1;

  void move(double dx, double now);
  // How far the card is drawn from its place: away from the edge it follows at a quarter of the fingers.
  static double resisted(double travel) { return travel >= 0 ? travel : 0.25 * travel; }
  double offset() const { return resisted(travel) * edge; }
  double alpha() const;
  // Points per second between the first and last sample; none when they are 0.004 s apart or less.
  std::optional<double> velocity() const;

  struct Release {
    bool flyOut = false;
    double targetOffset = 0;  // from the card's place, signed like the screen's x axis
    double duration = 0;
  };
  Release release(bool cancelled, bool reducedMotion, bool compact) const;
};

// Qt reports no gesture phases on X11: a burst of smooth-scroll events is one gesture, and a pause of
// `gap` seconds ends it.
class ScrollBurst {
 public:
  enum class Phase { began, changed };
  static constexpr double gap = 0.1;

  Phase feed(double now);
  // True once when the burst has ended by `now`.
  bool endedBy(double now);
  bool isActive() const { return last_.has_value(); }

 private:
  std::optional<double> last_;
};

}  // namespace pictavo
