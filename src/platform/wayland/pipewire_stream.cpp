#include "platform/wayland/pipewire_stream.h"

#include "platform/wayland/pipewire_library.h"
#include "platform/wayland/pipewire_loop.h"

#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>
#include <spa/utils/result.h>

#include <atomic>
#include <unistd.h>

namespace pictavo::wayland {
namespace {

constexpr int kLargestSide = 16384;

std::optional<QImage::Format> imageFormat(std::uint32_t format) {
  switch (format) {
    case SPA_VIDEO_FORMAT_BGRx: return QImage::Format_RGB32;
    case SPA_VIDEO_FORMAT_BGRA: return QImage::Format_ARGB32;
    case SPA_VIDEO_FORMAT_RGBx: return QImage::Format_RGBX8888;
    case SPA_VIDEO_FORMAT_RGBA: return QImage::Format_RGBA8888;
    default: return std::nullopt;
  }
}

// The first bytes of the frame when `data` holds all of it as the chunk describes; none otherwise. All sums in
// 64 bits: the producer's numbers are not trusted.
const std::uint8_t* wholeFrame(const spa_data& data, int width, int height, int* stride) {
  if (data.type != SPA_DATA_MemFd && data.type != SPA_DATA_MemPtr) return nullptr;
  if (!data.data || !data.chunk || width <= 0 || height <= 0) return nullptr;
  const spa_chunk& chunk = *data.chunk;
  if (chunk.flags & SPA_CHUNK_FLAG_CORRUPTED) return nullptr;
  const std::int64_t rowBytes = std::int64_t(width) * 4;
  const std::int64_t pitch = chunk.stride;
  const std::int64_t offset = chunk.offset;
  const std::int64_t size = chunk.size;
  if (pitch < rowBytes || offset > std::int64_t(data.maxsize) || size > std::int64_t(data.maxsize) - offset) {
    return nullptr;
  }
  if (pitch * (height - 1) + rowBytes > size) return nullptr;
  *stride = int(pitch);
  return static_cast<const std::uint8_t*>(data.data) + offset;
}

}  // namespace

struct PipeWireStream::Impl {
  Callbacks callbacks;
  std::uint32_t nodeId = 0;
  PipeWireLoop pipewire;
  pw_core* core = nullptr;
  pw_registry* registry = nullptr;
  pw_stream* stream = nullptr;
  spa_hook coreListener{};
  spa_hook registryListener{};
  spa_hook streamListener{};
  pw_core_events coreEvents{};
  pw_registry_events registryEvents{};
  pw_stream_events streamEvents{};
  // On the loop thread.
  std::uint32_t format = 0;
  bool lostReported = false;
  // Read from any thread.
  std::atomic<int> width{0};
  std::atomic<int> height{0};
  std::atomic<std::uint64_t> dropped{0};

  ~Impl() {
    const PipeWireLoop::Lock lock(pipewire);
    // Tearing down reports the stream unconnected: that is no loss to tell anyone about.
    lostReported = true;
    if (stream) {
      spa_hook_remove(&streamListener);
      pipewire.library()->streamDestroy(stream);
    }
    if (registry) {
      spa_hook_remove(&registryListener);
      pipewire.library()->proxyDestroy(reinterpret_cast<pw_proxy*>(registry));
    }
    if (core) {
      spa_hook_remove(&coreListener);
      pipewire.library()->coreDisconnect(core);
    }
  }

  void lose(const QString& reason) {
    if (std::exchange(lostReported, true)) return;
    if (callbacks.lost) callbacks.lost(reason);
  }

  static void coreError(void* self, std::uint32_t id, int, int res, const char* message) {
    // Errors of single requests come with the object's id; only the core's own means the remote is gone.
    if (id != PW_ID_CORE) return;
    static_cast<Impl*>(self)->lose(QStringLiteral("The PipeWire remote failed: %1 (%2)")
                                       .arg(QString::fromUtf8(message ? message : ""),
                                            QString::fromUtf8(spa_strerror(res))));
  }

  static void globalRemoved(void* self, std::uint32_t id) {
    auto* d = static_cast<Impl*>(self);
    if (id == d->nodeId) d->lose(QStringLiteral("The screen-cast stream ended."));
  }

  static void stateChanged(void* self, pw_stream_state, pw_stream_state state, const char* error) {
    auto* d = static_cast<Impl*>(self);
    if (state == PW_STREAM_STATE_ERROR) {
      d->lose(QStringLiteral("The screen-cast stream failed: %1").arg(QString::fromUtf8(error ? error : "")));
    } else if (state == PW_STREAM_STATE_UNCONNECTED) {
      d->lose(QStringLiteral("The screen-cast stream was disconnected."));
    }
  }

  static void paramChanged(void* self, std::uint32_t id, const spa_pod* param) {
    auto* d = static_cast<Impl*>(self);
    if (id != SPA_PARAM_Format) return;
    d->width = 0;
    d->height = 0;
    if (!param) return;
    std::uint32_t mediaType = 0;
    std::uint32_t mediaSubtype = 0;
    spa_video_info_raw info{};
    if (spa_format_parse(param, &mediaType, &mediaSubtype) < 0 || mediaType != SPA_MEDIA_TYPE_video ||
        mediaSubtype != SPA_MEDIA_SUBTYPE_raw || spa_format_video_raw_parse(param, &info) < 0 ||
        !imageFormat(info.format) || info.size.width == 0 || info.size.height == 0 ||
        info.size.width > kLargestSide || info.size.height > kLargestSide) {
      d->pipewire.library()->streamSetError(d->stream, -EINVAL, "unsupported video format");
      return;
    }
    d->format = info.format;
    d->width = int(info.size.width);
    d->height = int(info.size.height);

    std::uint8_t storage[256];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(storage, sizeof storage);
    const auto* buffers = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
        SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr))));
    d->pipewire.library()->streamUpdateParams(d->stream, &buffers, 1);
  }

  static void process(void* self) {
    auto* d = static_cast<Impl*>(self);
    // The newest frame only: older ones waiting behind it go straight back.
    const PipeWireLibrary& pw = *d->pipewire.library();
    pw_buffer* newest = nullptr;
    while (pw_buffer* next = pw.streamDequeueBuffer(d->stream)) {
      if (newest) pw.streamQueueBuffer(d->stream, newest);
      newest = next;
    }
    if (!newest) return;
    const int w = d->width;
    const int h = d->height;
    const spa_buffer* buffer = newest->buffer;
    int stride = 0;
    const std::uint8_t* pixels =
        buffer && buffer->n_datas > 0 ? wholeFrame(buffer->datas[0], w, h, &stride) : nullptr;
    const std::optional<QImage::Format> format = imageFormat(d->format);
    if (!pixels || !format) {
      // An empty chunk is a frame with nothing new (a cursor move, say), not a fault of the producer.
      if (!(buffer && buffer->n_datas > 0 && buffer->datas[0].chunk && buffer->datas[0].chunk->size == 0)) {
        d->dropped.fetch_add(1);
      }
    } else if (!d->lostReported && d->callbacks.frame) {
      d->callbacks.frame(QImage(pixels, w, h, stride, *format));
    }
    pw.streamQueueBuffer(d->stream, newest);
  }
};

PipeWireStream::PipeWireStream(std::unique_ptr<Impl> impl) : d_(std::move(impl)) {}
PipeWireStream::~PipeWireStream() = default;

std::unique_ptr<PipeWireStream> PipeWireStream::open(int fd, std::uint32_t nodeId, Callbacks callbacks,
                                                     QString* error) {
  auto fail = [error](const QString& reason) -> std::unique_ptr<PipeWireStream> {
    if (error) *error = reason;
    return nullptr;
  };
  auto d = std::make_unique<Impl>();
  d->callbacks = std::move(callbacks);
  d->nodeId = nodeId;
  if (!d->pipewire.start("pictavo-cast")) {
    if (fd >= 0) ::close(fd);
    return fail(QStringLiteral("PipeWire could not be started."));
  }

  const PipeWireLoop::Lock lock(d->pipewire);
  const PipeWireLibrary& pw = *d->pipewire.library();

  // The socket is closed by the core from here on, also when connecting fails.
  d->core = pw.contextConnectFd(d->pipewire.context(), fd, nullptr, 0);
  if (!d->core) return fail(QStringLiteral("The PipeWire remote could not be reached."));
  d->coreEvents.version = PW_VERSION_CORE_EVENTS;
  d->coreEvents.error = &Impl::coreError;
  pw_core_add_listener(d->core, &d->coreListener, &d->coreEvents, d.get());

  d->registry = pw_core_get_registry(d->core, PW_VERSION_REGISTRY, 0);
  if (d->registry) {
    d->registryEvents.version = PW_VERSION_REGISTRY_EVENTS;
    d->registryEvents.global_remove = &Impl::globalRemoved;
    pw_registry_add_listener(d->registry, &d->registryListener, &d->registryEvents, d.get());
  }

  pw_properties* props = pw.propertiesNew(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                          PW_KEY_MEDIA_ROLE, "Screen", PW_KEY_NODE_DONT_RECONNECT, "true", nullptr);
  d->stream = pw.streamNew(d->core, "Pictavo screen recording", props);
  if (!d->stream) return fail(QStringLiteral("The screen-cast stream could not be made."));
  d->streamEvents.version = PW_VERSION_STREAM_EVENTS;
  d->streamEvents.state_changed = &Impl::stateChanged;
  d->streamEvents.param_changed = &Impl::paramChanged;
  d->streamEvents.process = &Impl::process;
  pw.streamAddListener(d->stream, &d->streamListener, &d->streamEvents, d.get());

  std::uint8_t storage[512];
  spa_pod_builder b = SPA_POD_BUILDER_INIT(storage, sizeof storage);
  spa_rectangle preferred = SPA_RECTANGLE(1920, 1080);
  spa_rectangle smallest = SPA_RECTANGLE(1, 1);
  spa_rectangle largest = SPA_RECTANGLE(kLargestSide, kLargestSide);
  const auto* formats = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
      SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
      SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                             SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA),
      SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&preferred, &smallest, &largest)));
  const int res = pw.streamConnect(d->stream, PW_DIRECTION_INPUT, nodeId,
                                   pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS),
                                   &formats, 1);
  if (res < 0) {
    return fail(QStringLiteral("The screen-cast stream could not be connected: %1")
                    .arg(QString::fromUtf8(spa_strerror(res))));
  }
  return std::unique_ptr<PipeWireStream>(new PipeWireStream(std::move(d)));
}

QSize PipeWireStream::size() const { return {d_->width, d_->height}; }

std::uint64_t PipeWireStream::droppedBuffers() const { return d_->dropped; }

}  // namespace pictavo::wayland
