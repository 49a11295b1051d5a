#pragma once

#include <functional>
#include <mutex>

namespace pictavo {

// Turns an export's stream of progress fractions into at most twenty rising updates a second, delivered on the
// main thread; 1.0 always passes once.
class ProgressThrottle {
 public:
  using Handler = std::function<void(double)>;
  using Post = std::function<void(std::function<void()>)>;

  // `post` delivers to the main thread; tests give their own.
  explicit ProgressThrottle(Handler handler, Post post = {});

  void report(double fraction);
  const Handler& handler() const { return handler_; }

 private:
  Handler handler_;
  Post post_;
  std::mutex lock_;
  double last_ = -1.0;
  double lastTime_ = 0.0;
};

}  // namespace pictavo
