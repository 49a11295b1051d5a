#include "recognition/recognition_helper_server.h"

#include "recognition/in_process_recognition.h"
#include "recognition/recognition_cancellation.h"
#include "recognition/recognition_helper_pool.h"
#include "recognition/recognition_helper_request.h"
#include "recognition/recognition_pixels.h"
#include "recognition/recognition_wire.h"
#include "recognition/vision_guard.h"

#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <thread>

namespace pictavo::RecognitionHelper {

namespace {

using Clock = std::chrono::steady_clock;

// A read-only mapping of a pixel file, opened without following a link; the file unmaps it when it goes.
class PixelFileMapping {
 public:
  explicit PixelFileMapping(const std::filesystem::path& path) {
    if (!isPixelFile(path)) return;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    if (!file_.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
      ::close(fd);
      return;
    }
    const qint64 size = file_.size();
    if (size <= 0) return;
    if (const uchar* data = file_.map(0, size))
      bytes_ = std::span(reinterpret_cast<const std::byte*>(data), std::size_t(size));
  }
  std::optional<std::span<const std::byte>> bytes() const { return bytes_; }

 private:
  QFile file_;
  std::optional<std::span<const std::byte>> bytes_;
};

class Server {
 public:
  explicit Server(double idle) : idle_(idle) {}

  int serve() {
    const pid_t parent = ::getppid();
    if (parent < 2) return 0;
    watchParent(parent);
    if (::getppid() != parent) return 0;
    armIdleTimer(idle_);
    std::thread([this] { idleTimerLoop(); }).detach();
    VisionGuard::setProgressHandler([this] { sendProgress(); });
    RecognitionMessage hello = RecognitionMessage::make(RecognitionMessage::Kind::hello, 0);
    hello.build = build();
    send(hello);
    for (;;) {
      waitForInput();
      {
        std::lock_guard guard(state_);
        receiving_ = true;
      }
      auto frame = RecognitionWire::read(0);
      if (!frame) ::_exit(0);
      if (frame->message.kind == RecognitionMessage::Kind::read) {
        start(std::move(frame->message), std::move(frame->pixels));
      } else if (frame->message.kind == RecognitionMessage::Kind::cancel) {
        std::shared_ptr<RecognitionCancellation> token;
        {
          std::lock_guard guard(state_);
          if (current_ && current_->first == frame->message.id) token = current_->second;
        }
        if (token) token->cancel();
      }
      std::lock_guard guard(state_);
      receiving_ = false;
    }
  }

 private:
  // Ends the process as soon as the application has gone; getppid() is re-read by the caller.
  static void watchParent(pid_t parent) {
    const int pidfd = int(::syscall(SYS_pidfd_open, parent, 0));
    std::thread([pidfd, parent] {
      if (pidfd >= 0) {
        pollfd entry{pidfd, POLLIN, 0};
        while (::poll(&entry, 1, -1) < 0 && errno == EINTR) {
        }
      } else {
        while (::getppid() == parent) std::this_thread::sleep_for(std::chrono::milliseconds(500));
      }
      ::_exit(0);
    }).detach();
  }

  void send(const RecognitionMessage& message) {
    std::lock_guard guard(output_);
    RecognitionWire::write(message, {}, 1, std::nullopt);
  }

  void sendProgress() {
    std::optional<std::uint64_t> id;
    {
      std::lock_guard guard(state_);
      if (current_) id = current_->first;
    }
    if (id) send(RecognitionMessage::make(RecognitionMessage::Kind::progress, *id));
  }

  void armIdleTimer(std::optional<double> seconds) {
    {
      std::lock_guard guard(timerLock_);
      idleDeadline_ = seconds ? std::optional(Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                                  std::chrono::duration<double>(*seconds)))
                              : std::nullopt;
    }
    timerChanged_.notify_all();
  }

  void idleTimerLoop() {
    std::unique_lock guard(timerLock_);
    for (;;) {
      if (!idleDeadline_) {
        timerChanged_.wait(guard);
        continue;
      }
      if (Clock::now() < *idleDeadline_) {
        timerChanged_.wait_until(guard, *idleDeadline_);
        continue;
      }
      idleDeadline_.reset();
      std::lock_guard state(state_);
      if (current_) continue;
      // Kept from running past its idle time (at idle priority on a busy machine) with a reading sent meanwhile:
      // that reading is served, not lost with the child.
      if (receiving_ || inputWaiting()) {
        // Looked at again a while later (at least a second, so a short idle time does not spin meanwhile).
        idleDeadline_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(std::max(idle_, 1.0)));
        continue;
      }
      ::_exit(0);
    }
  }

  static void waitForInput() {
    pollfd input{0, POLLIN, 0};
    while (::poll(&input, 1, -1) < 0 && errno == EINTR) {
    }
  }

  static bool inputWaiting() {
    pollfd input{0, POLLIN, 0};
    return ::poll(&input, 1, 0) > 0 && (input.revents & POLLIN);
  }

  void start(RecognitionMessage message, QByteArray pixels) {
    auto token = std::make_shared<RecognitionCancellation>();
    {
      std::lock_guard guard(state_);
      current_ = {message.id, token};
    }
    armIdleTimer(std::nullopt);
    std::thread([this, message = std::move(message), pixels = std::move(pixels), token] {
      RecognitionMessage answer = reply(message, pixels, *token);
      {
        std::lock_guard guard(state_);
        current_.reset();
      }
      armIdleTimer(idle_);
      send(answer);
    }).detach();
  }

  RecognitionMessage reply(const RecognitionMessage& message, const QByteArray& pixels,
                           RecognitionCancellation& cancellation) {
    RecognitionMessage answer = RecognitionMessage::make(RecognitionMessage::Kind::failure, message.id);
    answer.failure = RecognitionMessage::Failure::failed;
    if (!message.image) return answer;
    std::optional<QImage> image;
    {
      std::optional<PixelFileMapping> mapped;
      std::optional<std::span<const std::byte>> bytes =
          RecognitionWire::bytes(pixels);
      if (message.image->file) {
        mapped.emplace(message.image->file->toStdString());
        bytes = mapped->bytes();
      }
      if (bytes) image = RecognitionPixelLayout::image(*message.image, *bytes);
    }
    if (!image) return answer;
    if (message.warm.value_or(false)) VisionGuard::markWarm();
    auto result = CaptureRecognition::recognizeInProcess(*image, message.languages.value_or(QStringList()),
                                                         message.detectsLanguage.value_or(false), cancellation);
    if (result) {
      answer = RecognitionMessage::make(RecognitionMessage::Kind::result, message.id);
      answer.result = std::move(*result);
      answer.qos = message.qos.value_or(0x11);
    } else if (result.error().isCancellation()) {
      answer.failure = RecognitionMessage::Failure::cancelled;
    } else if (result.error().kind == RecognitionError::Kind::stalled) {
      answer.failure = RecognitionMessage::Failure::stalled;
      send(answer);
      ::_exit(3);
    } else {
      answer.message = result.error().errorDescription();
    }
    if (message.image->file && isPixelFile(message.image->file->toStdString()))
      ::unlink(message.image->file->toStdString().c_str());
    return answer;
  }

  double idle_;
  std::mutex output_;
  std::mutex state_;
  std::optional<std::pair<std::uint64_t, std::shared_ptr<RecognitionCancellation>>> current_;
  std::mutex timerLock_;
  std::condition_variable timerChanged_;
  std::optional<Clock::time_point> idleDeadline_;
  bool receiving_ = false;  // a message is being read; under state_
};

}  // namespace

double idleSeconds(const std::optional<QString>& value) {
  if (!value || value->isEmpty() || value->front().isSpace()) return 60;
  const std::string text = value->toStdString();
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(seconds) || seconds < 0 || seconds > 86'400) return 60;
  return seconds;
}

int runServer() {
  ::signal(SIGPIPE, SIG_IGN);
  setHelperProcess();
  // A helper of the history pass runs only when nothing else wants the processor, before it starts a thread
  // (they inherit it); the lowest nice also puts its file reads last.
  if (const char* background = std::getenv(backgroundVariable); background && std::string_view(background) == "1") {
    const sched_param parameters{};
    ::sched_setscheduler(0, SCHED_IDLE, &parameters);
    ::setpriority(PRIO_PROCESS, 0, 19);
  }
  const char* idle = std::getenv("ORBENI_RECOGNIZE_IDLE");
  static Server* server = new Server(idleSeconds(idle ? std::optional(QString::fromLocal8Bit(idle)) : std::nullopt));
  return server->serve();
}

}  // namespace pictavo::RecognitionHelper
