#include "platform/wayland/testing/pipewire_test_support.h"

#include "platform/testing/child_process.h"
#include "platform/wayland/pipewire_loop.h"

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pictavo::wayland::testing {
namespace {

using pictavo::testing::spawnQuiet;
using pictavo::testing::stopProcessGroup;

// The daemons' environment: their own runtime folder and session bus, not the test's.
std::vector<std::pair<std::string, std::string>> environment(const std::string& runtime) {
  return {{"XDG_RUNTIME_DIR", runtime}, {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + runtime + "/bus"}};
}

}  // namespace

int connectToPipeWire(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    ::close(fd);
    return -1;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::unique_ptr<PipeWireDaemon> PipeWireDaemon::start(std::string* error) {
  char folder[] = "/tmp/pictavo-pipewire-XXXXXX";
  if (!::mkdtemp(folder)) {
    if (error) *error = "no runtime folder";
    return nullptr;
  }
  ::chmod(folder, 0700);
  std::unique_ptr<PipeWireDaemon> daemon(new PipeWireDaemon);
  daemon->runtime_ = folder;
  // The session manager wants a session bus: a private one.
  const std::string bus = "--address=unix:path=" + daemon->runtime_ + "/bus";
  daemon->bus_ = spawnQuiet({"dbus-daemon", "--session", "--nofork", bus}, environment(daemon->runtime_));
  daemon->pipewire_ = spawnQuiet({"pipewire"}, environment(daemon->runtime_));
  // A bound for a saturated machine (the daemons took over 10 s there), not a wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!std::filesystem::exists(daemon->runtime_ + "/bus") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  int probe = -1;
  while ((probe = daemon->connect()) < 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (probe < 0) {
    if (error) *error = "pipewire did not start";
    return nullptr;
  }
  ::close(probe);
  daemon->sessionManager_ = spawnQuiet({"wireplumber"}, environment(daemon->runtime_));
  return daemon;
}

PipeWireDaemon::~PipeWireDaemon() {
  kill();
  std::error_code ignored;
  if (!runtime_.empty()) std::filesystem::remove_all(runtime_, ignored);
}

int PipeWireDaemon::connect() const { return connectToPipeWire(runtime_ + "/pipewire-0"); }

void PipeWireDaemon::kill() {
  stopProcessGroup(sessionManager_);
  stopProcessGroup(pipewire_);
  stopProcessGroup(bus_);
}

struct PipeWireTestProducer::Impl {
  int width = 0;
  int height = 0;
  int fps = 30;
  Order order = Order::bgrx;
  PipeWireLoop pipewire;
  pw_core* core = nullptr;
  pw_stream* stream = nullptr;
  spa_source* timer = nullptr;
  spa_hook streamListener{};
  pw_stream_events events{};
  std::atomic<Fault> fault{Fault::none};
  std::atomic<int> red{0};
  std::atomic<int> sent{0};
  std::atomic<std::uint32_t> node{SPA_ID_INVALID};
  std::mutex pictureMutex;
  QImage picture;

  ~Impl() {
    const PipeWireLoop::Lock lock(pipewire);
    if (timer) pw_loop_destroy_source(pw_thread_loop_get_loop(pipewire.loop()), timer);
    if (stream) {
      spa_hook_remove(&streamListener);
      pw_stream_destroy(stream);
    }
    if (core) pw_core_disconnect(core);
  }

  static void stateChanged(void* self, pw_stream_state, pw_stream_state state, const char*) {
    auto* d = static_cast<Impl*>(self);
    if (state == PW_STREAM_STATE_PAUSED || state == PW_STREAM_STATE_STREAMING) {
      d->node = pw_stream_get_node_id(d->stream);
    }
  }

  static void paramChanged(void* self, std::uint32_t id, const spa_pod* param) {
    auto* d = static_cast<Impl*>(self);
    if (id != SPA_PARAM_Format || !param) return;
    const int stride = d->width * 4;
    std::uint8_t storage[256];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(storage, sizeof storage);
    const auto* buffers = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
        SPA_POD_CHOICE_RANGE_Int(4, 2, 8), SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1), SPA_PARAM_BUFFERS_size,
        SPA_POD_Int(stride * d->height), SPA_PARAM_BUFFERS_stride, SPA_POD_Int(stride),
        SPA_PARAM_BUFFERS_dataType, SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr))));
    pw_stream_update_params(d->stream, &buffers, 1);
  }

  static void process(void* self) {
    auto* d = static_cast<Impl*>(self);
    pw_buffer* buffer = pw_stream_dequeue_buffer(d->stream);
    if (!buffer) return;
    spa_data& data = buffer->buffer->datas[0];
    const int stride = d->width * 4;
    const std::uint32_t bytes = std::uint32_t(stride * d->height);
    if (data.data && data.maxsize >= bytes) {
      auto* rows = static_cast<std::uint8_t*>(data.data);
      const int red = d->red;
      std::lock_guard lock(d->pictureMutex);
      for (int y = 0; y < d->height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(rows + std::size_t(y) * stride);
        if (!d->picture.isNull()) {
          std::memcpy(row, d->picture.constScanLine(y), std::size_t(stride));
        } else {
          for (int x = 0; x < d->width; ++x) row[x] = pixel(x, y, red);
        }
        if (d->order == Order::rgbx) {
          // Bytes R, G, B, x in memory, read as a little-endian word.
          for (int x = 0; x < d->width; ++x) {
            const QRgb v = row[x];
            row[x] = 0xff000000u | std::uint32_t(qBlue(v)) << 16 | std::uint32_t(qGreen(v)) << 8 | qRed(v);
          }
        }
      }
      data.chunk->offset = 0;
      data.chunk->size = bytes;
      data.chunk->stride = stride;
      data.chunk->flags = 0;
      switch (d->fault.load()) {
        case Fault::none: break;
        case Fault::shortChunk: data.chunk->size = bytes / 2; break;
        case Fault::narrowStride: data.chunk->stride = stride - 4; break;
        case Fault::offsetPastEnd: data.chunk->offset = data.maxsize - 16; break;
      }
      d->sent.fetch_add(1);
    }
    pw_stream_queue_buffer(d->stream, buffer);
  }

  static void tick(void* self, std::uint64_t) {
    auto* d = static_cast<Impl*>(self);
    if (d->stream && pw_stream_get_state(d->stream, nullptr) == PW_STREAM_STATE_STREAMING) {
      pw_stream_trigger_process(d->stream);
    }
  }
};

PipeWireTestProducer::PipeWireTestProducer(std::unique_ptr<Impl> impl) : d_(std::move(impl)) {}
PipeWireTestProducer::~PipeWireTestProducer() = default;

std::unique_ptr<PipeWireTestProducer> PipeWireTestProducer::start(int fd, QSize size, int fps, std::string* error,
                                                                  Order order) {
  auto fail = [error](const char* reason) -> std::unique_ptr<PipeWireTestProducer> {
    if (error) *error = reason;
    return nullptr;
  };
  auto d = std::make_unique<Impl>();
  d->width = size.width();
  d->height = size.height();
  d->fps = fps;
  d->order = order;
  if (!d->pipewire.start("test-producer")) return fail("no thread loop");
  const PipeWireLoop::Lock lock(d->pipewire);
  d->core = pw_context_connect_fd(d->pipewire.context(), fd, nullptr, 0);
  if (!d->core) return fail("no connection");
  d->stream = pw_stream_new(d->core, "test screen",
                            pw_properties_new(PW_KEY_MEDIA_CLASS, "Video/Source", PW_KEY_MEDIA_ROLE, "Screen",
                                              nullptr));
  d->events.version = PW_VERSION_STREAM_EVENTS;
  d->events.state_changed = &Impl::stateChanged;
  d->events.param_changed = &Impl::paramChanged;
  d->events.process = &Impl::process;
  pw_stream_add_listener(d->stream, &d->streamListener, &d->events, d.get());

  std::uint8_t storage[512];
  spa_pod_builder b = SPA_POD_BUILDER_INIT(storage, sizeof storage);
  spa_rectangle frameSize = SPA_RECTANGLE(std::uint32_t(d->width), std::uint32_t(d->height));
  spa_fraction rate = SPA_FRACTION(0, 1);
  const auto* format = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
      SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
      SPA_POD_Id(order == Order::rgbx ? SPA_VIDEO_FORMAT_RGBx : SPA_VIDEO_FORMAT_BGRx), SPA_FORMAT_VIDEO_size,
      SPA_POD_Rectangle(&frameSize),
      SPA_FORMAT_VIDEO_framerate, SPA_POD_Fraction(&rate)));
  if (pw_stream_connect(d->stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                        pw_stream_flags(PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS), &format, 1) < 0) {
    return fail("stream refused");
  }
  d->timer = pw_loop_add_timer(pw_thread_loop_get_loop(d->pipewire.loop()), &Impl::tick, d.get());
  timespec interval{0, 1'000'000'000L / std::max(fps, 1)};
  pw_loop_update_timer(pw_thread_loop_get_loop(d->pipewire.loop()), d->timer, &interval, &interval, false);
  return std::unique_ptr<PipeWireTestProducer>(new PipeWireTestProducer(std::move(d)));
}

std::optional<std::uint32_t> PipeWireTestProducer::nodeId(std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (d_->node == SPA_ID_INVALID && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (d_->node == SPA_ID_INVALID) return std::nullopt;
  return d_->node.load();
}

void PipeWireTestProducer::setFault(Fault fault) { d_->fault = fault; }
void PipeWireTestProducer::setRed(int red) { d_->red = red; }

void PipeWireTestProducer::setPicture(const QImage& picture) {
  QImage frame = picture.convertToFormat(QImage::Format_RGB32);
  if (frame.size() != QSize(d_->width, d_->height)) frame = frame.scaled(d_->width, d_->height);
  std::lock_guard lock(d_->pictureMutex);
  d_->picture = std::move(frame);
}
int PipeWireTestProducer::framesSent() const { return d_->sent; }

}  // namespace pictavo::wayland::testing
