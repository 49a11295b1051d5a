#pragma once

#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace pictavo {

struct MCPListenerError {
  int code = 0;
  std::string message;
};

// The application's end of the local socket: accepts connections from this user only, reads one request line at
// a time on each and writes the handler's answer back as one line. Every request gets exactly one answer: the
// handler's, or a failure when the handler drops the request or does not answer in time.
class MCPListener : public std::enable_shared_from_this<MCPListener> {
 public:
  // Called once per request line on a connection's thread; `reply` may be called from any thread, once.
  using Reply = std::function<void(const std::string& replyLine)>;
  using Handler = std::function<void(const std::string& request, Reply reply)>;

  static constexpr int backlog = 8;
  static constexpr std::int64_t largestRequest = 1048576;
  // Each open connection holds a thread while it waits for its request (at most requestTimeLimit) and while the
  // request runs.
  static constexpr std::size_t maxConnections = 32;

  static std::shared_ptr<MCPListener> make(std::string path, Handler handler);
  ~MCPListener();
  MCPListener(const MCPListener&) = delete;
  MCPListener& operator=(const MCPListener&) = delete;

  // Refuses when another listener holds the path: a live socket is never replaced.
  std::expected<void, MCPListenerError> start();
  // Stops accepting, cuts open connections and removes the socket file while it is still this listener's.
  void stop();
  bool isListening() const;
  const std::string& path() const { return path_; }

  // How long a connection waits for the handler's answer to a request; by default the tool's own limit and
  // half the relay's margin, so the relay still hears the answer.
  std::function<double(const std::string& request)> replyTimeLimit = defaultReplyTimeLimit;
  static double defaultReplyTimeLimit(const std::string& request);
  // How long a connection may take to send a whole request line, from its opening or its last answer, before it
  // is closed: an idle peer must not hold one of the connection slots. Set before start().
  double requestTimeLimit = 10;

  // The answers the listener gives itself.
  static const std::string tooLargeMessage;
  static const std::string busyMessage;
  static const std::string timedOutMessage;
  static const std::string droppedMessage;

 private:
  struct ReplySlot;
  class ReplyToken;

  MCPListener(std::string path, Handler handler);
  void acceptLoop();
  void acceptPending();
  void serve(int fd);
  void closeListening();

  std::string path_;
  Handler handler_;

  mutable std::mutex lock_;
  std::condition_variable connectionsChanged_;
  bool listening_ = false;
  bool stopping_ = false;
  int listenFd_ = -1;
  int lockFd_ = -1;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::uint64_t socketInode_ = 0;
  std::thread acceptThread_;
  std::map<int, std::shared_ptr<ReplySlot>> connections_;
};

}  // namespace pictavo
