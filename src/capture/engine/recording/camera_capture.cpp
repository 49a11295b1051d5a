#include "capture/engine/recording/camera_capture.h"

#include "capture/engine/recording/ffmpeg_error.h"
#include "foundation/l10n/l10n.h"
#include "platform/log/log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <dlfcn.h>
#include <linux/videodev2.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <expected>

namespace pictavo {

struct CameraCapture::Session {
  QString format;
  QString url;
  FrameHandler frame;
  FailureHandler failure;
  std::atomic<bool> stopping{false};
  std::atomic<int> deviceTimes{-1};  // -1 not known yet, else 0 or 1
};

namespace {

// A device time this far behind the arrival still reads as the monotonic clock; a packet time counted from
// zero (or from the epoch) never does.
constexpr MediaTime kCameraClockWindow = MediaTime::seconds(2);
// How long to wait before asking a device opened without blocking again; stop() waits at most this long for
// a quiet camera.
constexpr auto kCameraPollInterval = std::chrono::milliseconds(2);
// Damaged buffers in a row after which the camera counts as broken (a few seconds of pictures).
constexpr int kCameraDamagedLimit = 90;

struct FormatCloser {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecFreer {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFreer {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFreer {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct ScalerFreer {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};

CameraCaptureError openError(int code) {
  // ENODEV here is a node that is not a camera (a metadata node), not a missing one.
  if (code == AVERROR(ENOENT)) return {CameraCaptureError::Kind::notFound, ffmpegErrorText(code)};
  if (code == AVERROR(EBUSY)) return {CameraCaptureError::Kind::busy, ffmpegErrorText(code)};
  if (code == AVERROR(EACCES) || code == AVERROR(EPERM)) return {CameraCaptureError::Kind::denied, ffmpegErrorText(code)};
  return {CameraCaptureError::Kind::failed, ffmpegErrorText(code)};
}

CameraCaptureError readError(int code) {
  // An unplugged camera answers with ENODEV or EIO; an input that simply ends is gone as well.
  if (code == AVERROR(ENODEV) || code == AVERROR(EIO) || code == AVERROR_EOF) {
    return {CameraCaptureError::Kind::disconnected, ffmpegErrorText(code)};
  }
  return {CameraCaptureError::Kind::failed, ffmpegErrorText(code)};
}

int interruptCameraRead(void* opaque) { return static_cast<CameraCapture::Session*>(opaque)->stopping.load() ? 1 : 0; }

// libavdevice is opened when a camera first is, not linked: it and the libraries it brings (SDL, the sound
// servers' clients, terminal drawing...) would otherwise be mapped and relocated in every start. Without it no
// camera input is known, which opening reports.
void registerDevicesOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    void* library = dlopen("libavdevice.so." AV_STRINGIFY(LIBAVDEVICE_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      Log(QStringLiteral("Recording")).error(QStringLiteral("No camera input: %1").arg(QString::fromLocal8Bit(dlerror())));
      return;
    }
    if (auto registerAll = reinterpret_cast<decltype(&avdevice_register_all)>(dlsym(library, "avdevice_register_all")))
      registerAll();
  });
}

// Opens the input without blocking, so that stop() never waits on a camera that has stopped sending.
int openCameraInputWith(CameraCapture::Session& session, const AVInputFormat* format,
                        std::initializer_list<std::pair<const char*, const char*>> options, AVFormatContext*& opened) {
  AVFormatContext* context = avformat_alloc_context();
  if (!context) return AVERROR(ENOMEM);
  context->flags |= AVFMT_FLAG_NONBLOCK;
  context->interrupt_callback = {&interruptCameraRead, &session};
  AVDictionary* dictionary = nullptr;
  for (const auto& [key, value] : options) av_dict_set(&dictionary, key, value, 0);
  const QByteArray url = session.url.toUtf8();
  const int r = avformat_open_input(&context, url.constData(), format, &dictionary);  // frees the context on failure
  av_dict_free(&dictionary);
  if (r >= 0) opened = context;
  return r;
}

// A camera asked for nothing keeps whatever mode it was left in, often full-size raw pictures at a few frames
// a second; the bubble wants 720p at 30 frames a second, which USB cameras give as MJPEG. Cameras without it
// are opened as they are.
int openCameraInput(CameraCapture::Session& session, const AVInputFormat* format, AVFormatContext*& opened) {
  if (session.format == QLatin1String(CameraCapture::deviceFormat)) {
    const int r = openCameraInputWith(
        session, format, {{"input_format", "mjpeg"}, {"video_size", "1280x720"}, {"framerate", "30"}}, opened);
    const bool worthRetrying = r < 0 && r != AVERROR(ENOENT) && r != AVERROR(EBUSY) && r != AVERROR(EACCES) &&
                               r != AVERROR(EPERM) && r != AVERROR_EXIT;
    if (!worthRetrying) return r;
  }
  return openCameraInputWith(session, format, {}, opened);
}

// Rows padded to 64 bytes and slack after the last one, as the scaler's vector code may write whole blocks.
QImage paddedCameraImage(int width, int height, QImage::Format format) {
  const qsizetype stride = (qsizetype(width) * 4 + 63) & ~qsizetype(63);
  void* data = av_malloc(std::size_t(stride) * std::size_t(height) + 64);
  if (!data) return {};
  return QImage(static_cast<uchar*>(data), width, height, stride, format, [](void* p) { av_free(p); }, data);
}

// The opened input, its decoder and the converter to 32-bit pictures.
class CameraReader {
 public:
  static std::expected<std::unique_ptr<CameraReader>, CameraCaptureError> open(CameraCapture::Session& session);

  // Reads until the session stops or the input fails; the failure, unless the session was stopped.
  std::optional<CameraCaptureError> run(CameraCapture::Session& session);

 private:
  void deliver(CameraCapture::Session& session, MediaTime arrival);
  QImage convert(const AVFrame& frame);
  std::optional<MediaTime> deviceTime(const AVFrame& frame) const;

  std::unique_ptr<AVFormatContext, FormatCloser> input_;
  std::unique_ptr<AVCodecContext, CodecFreer> decoder_;
  std::unique_ptr<AVPacket, PacketFreer> packet_{av_packet_alloc()};
  std::unique_ptr<AVFrame, FrameFreer> frame_{av_frame_alloc()};
  std::unique_ptr<SwsContext, ScalerFreer> scaler_;
  int stream_ = -1;
  AVRational timeBase_{1, 1'000'000};
  CameraCapture::FrameClock clock_;
};

std::expected<std::unique_ptr<CameraReader>, CameraCaptureError> CameraReader::open(CameraCapture::Session& session) {
  registerDevicesOnce();
  const QByteArray formatName = session.format.toUtf8();
  const AVInputFormat* format = av_find_input_format(formatName.constData());
  if (!format) return std::unexpected(CameraCaptureError(CameraCaptureError::Kind::failed, "unknown input " + session.format));

  auto reader = std::unique_ptr<CameraReader>(new CameraReader);
  if (!reader->packet_ || !reader->frame_) return std::unexpected(openError(AVERROR(ENOMEM)));
  AVFormatContext* context = nullptr;
  if (const int r = openCameraInput(session, format, context); r < 0) return std::unexpected(openError(r));
  reader->input_.reset(context);

  reader->stream_ = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (reader->stream_ < 0) return std::unexpected(openError(reader->stream_));
  const AVStream* stream = context->streams[reader->stream_];
  reader->timeBase_ = stream->time_base;
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) return std::unexpected(openError(AVERROR_DECODER_NOT_FOUND));
  reader->decoder_.reset(avcodec_alloc_context3(codec));
  if (!reader->decoder_) return std::unexpected(openError(AVERROR(ENOMEM)));
  if (const int r = avcodec_parameters_to_context(reader->decoder_.get(), stream->codecpar); r < 0) {
    return std::unexpected(openError(r));
  }
  // One picture in, one picture out: a frame is never held back behind the next.
  reader->decoder_->thread_count = 1;
  reader->decoder_->flags |= AV_CODEC_FLAG_LOW_DELAY;
  if (const int r = avcodec_open2(reader->decoder_.get(), codec, nullptr); r < 0) return std::unexpected(openError(r));
  return reader;
}

std::optional<CameraCaptureError> CameraReader::run(CameraCapture::Session& session) {
  int damaged = 0;
  while (!session.stopping) {
    const int r = av_read_frame(input_.get(), packet_.get());
    if (r == AVERROR(EAGAIN)) {
      std::this_thread::sleep_for(kCameraPollInterval);
      continue;
    }
    // A short or damaged buffer is left out and the camera goes on, unless nothing usable comes any more.
    if (r == AVERROR_INVALIDDATA && ++damaged < kCameraDamagedLimit) continue;
    if (r < 0) {
      if (session.stopping) break;
      return readError(r);
    }
    damaged = 0;
    const MediaTime arrival = MediaTime::now();
    const bool ours = packet_->stream_index == stream_;
    const int sent = ours ? avcodec_send_packet(decoder_.get(), packet_.get()) : -1;
    av_packet_unref(packet_.get());
    // A damaged picture (a torn MJPEG frame) is left out; the next one decodes on its own.
    if (sent < 0) continue;
    deliver(session, arrival);
  }
  return std::nullopt;
}

void CameraReader::deliver(CameraCapture::Session& session, MediaTime arrival) {
  while (avcodec_receive_frame(decoder_.get(), frame_.get()) == 0) {
    const QImage image = convert(*frame_);
    const MediaTime time = clock_.stamp(deviceTime(*frame_), arrival);
    av_frame_unref(frame_.get());
    if (image.isNull()) continue;
    if (session.deviceTimes < 0 && clock_.usesDeviceTimes()) {
      session.deviceTimes = *clock_.usesDeviceTimes() ? 1 : 0;
      Log(QStringLiteral("Recording"))
          .info(QStringLiteral("Camera %1: %2 times").arg(session.url, *clock_.usesDeviceTimes() ? "capture" : "arrival"));
    }
    if (session.stopping) return;
    session.frame(image, time);
  }
}

std::optional<MediaTime> CameraReader::deviceTime(const AVFrame& frame) const {
  const std::int64_t pts = frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
  if (pts == AV_NOPTS_VALUE) return std::nullopt;
  return MediaTime::nanoseconds(av_rescale_q(pts, timeBase_, AVRational{1, 1'000'000'000}));
}

QImage CameraReader::convert(const AVFrame& frame) {
  if (frame.width <= 0 || frame.height <= 0) return {};
  const auto format = static_cast<AVPixelFormat>(frame.format);
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
  if (!descriptor) return {};
  // The accurate path: the fast one leaves the last pixels of rows whose width is not a multiple of 16 unwritten
  // and writes past the end of some of them.
  scaler_.reset(sws_getCachedContext(scaler_.release(), frame.width, frame.height, format, frame.width, frame.height,
                                     AV_PIX_FMT_BGRA, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
  if (!scaler_) return {};
  // BGRA in memory is Qt's 0xAARRGGBB; cameras have no alpha, and without one the scaler writes it opaque.
  QImage image = paddedCameraImage(frame.width, frame.height,
                                   (descriptor->flags & AV_PIX_FMT_FLAG_ALPHA) ? QImage::Format_ARGB32
                                                                               : QImage::Format_RGB32);
  if (image.isNull()) return {};
  uint8_t* destination[4] = {image.bits(), nullptr, nullptr, nullptr};
  const int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
  if (sws_scale(scaler_.get(), frame.data, frame.linesize, 0, frame.height, destination, strides) != frame.height) {
    return {};
  }
  return image;
}

// The session whose thread this is, so that stop() from a handler does not wait for itself.
thread_local const CameraCapture::Session* currentCameraSession = nullptr;

void runCameraSession(const std::shared_ptr<CameraCapture::Session>& session) {
  pthread_setname_np(pthread_self(), "Orbeni.Camera");
  currentCameraSession = session.get();
  std::optional<CameraCaptureError> failure;
  if (auto reader = CameraReader::open(*session)) {
    failure = (*reader)->run(*session);
  } else {
    failure = reader.error();
  }
  if (failure && !session->stopping) {
    Log(QStringLiteral("Recording")).error(QStringLiteral("Camera %1: %2").arg(session->url, failure->message()));
    session->failure(*failure);
  }
}

bool isVideoNodeName(const std::string& name) {
  if (!name.starts_with("video") || name.size() == 5) return false;
  return std::all_of(name.begin() + 5, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<QString> captureDeviceName(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<QString> name;
  struct stat info {};
  v4l2_capability capability{};
  if (::fstat(fd, &info) == 0 && S_ISCHR(info.st_mode) && ::ioctl(fd, VIDIOC_QUERYCAP, &capability) == 0) {
    // A camera's metadata node answers too, without video capture among its own capabilities.
    const std::uint32_t caps =
        (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps : capability.capabilities;
    if (caps & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE)) {
      const auto* card = reinterpret_cast<const char*>(capability.card);
      name = QString::fromUtf8(card, qsizetype(strnlen(card, sizeof capability.card)));
    }
  }
  ::close(fd);
  return name;
}

}  // namespace

QString CameraCaptureError::message() const {
  switch (kind_) {
    case Kind::notFound: return L10n::localized(QStringLiteral("The camera is not connected."));
    case Kind::busy: return L10n::localized(QStringLiteral("The camera is in use by another application."));
    case Kind::denied: return L10n::localized(QStringLiteral("Pictavo is not allowed to use the camera."));
    case Kind::disconnected: return L10n::localized(QStringLiteral("The camera was disconnected."));
    case Kind::failed: break;
  }
  if (detail_.isEmpty()) return L10n::localized(QStringLiteral("The camera can't be used."));
  return L10n::localized(QStringLiteral("The camera can't be used: %@"), {detail_});
}

MediaTime CameraCapture::FrameClock::stamp(std::optional<MediaTime> deviceTime, MediaTime arrival) {
  const auto readsAsClock = [&] {
    return deviceTime && deviceTime->isValid() && *deviceTime <= arrival && arrival - *deviceTime <= kCameraClockWindow;
  };
  if (!usesDeviceTimes_) usesDeviceTimes_ = readsAsClock();
  if (!*usesDeviceTimes_) return arrival;
  // A time after the arrival cannot be a capture time; the arrival is the best left.
  return deviceTime && deviceTime->isValid() && *deviceTime <= arrival ? *deviceTime : arrival;
}

std::vector<CameraDevice> CameraCapture::devices(const std::filesystem::path& folder) {
  std::vector<std::pair<unsigned long, CameraDevice>> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (!isVideoNodeName(name) || name.size() > 12) continue;
    if (auto card = captureDeviceName(entry.path())) found.push_back({std::stoul(name.substr(5)), {entry.path(), *card}});
  }
  std::ranges::sort(found, {}, &decltype(found)::value_type::first);
  std::vector<CameraDevice> devices;
  for (auto& [number, device] : found) devices.push_back(std::move(device));
  return devices;
}

CameraCapture::~CameraCapture() { stop(); }

void CameraCapture::start(const std::filesystem::path& device, FrameHandler frame, FailureHandler failure) {
  start(QString::fromLatin1(deviceFormat), QString::fromStdString(device.string()), std::move(frame), std::move(failure));
}

void CameraCapture::start(const QString& inputFormat, const QString& url, FrameHandler frame, FailureHandler failure) {
  auto session = std::make_shared<Session>();
  session->format = inputFormat;
  session->url = url;
  session->frame = frame ? std::move(frame) : [](const QImage&, MediaTime) {};
  session->failure = failure ? std::move(failure) : [](const CameraCaptureError&) {};
  std::lock_guard lifecycle(lifecycle_);
  endSession();
  std::lock_guard lock(mutex_);
  session_ = session;
  thread_ = std::thread([session] { runCameraSession(session); });
}

void CameraCapture::stop() {
  {
    std::lock_guard lock(mutex_);
    // From a handler the thread cannot wait for itself: it ends once the handler returns, keeping its session.
    if (session_ && session_.get() == currentCameraSession) {
      session_->stopping = true;
      if (thread_.joinable()) thread_.detach();
      return;
    }
  }
  std::lock_guard lifecycle(lifecycle_);
  endSession();
}

void CameraCapture::endSession() {
  std::thread thread;
  {
    std::lock_guard lock(mutex_);
    if (session_) session_->stopping = true;
    thread = std::move(thread_);
  }
  if (thread.joinable()) thread.join();
}

std::optional<bool> CameraCapture::usesDeviceTimes() const {
  std::lock_guard lock(mutex_);
  if (!session_ || session_->deviceTimes < 0) return std::nullopt;
  return session_->deviceTimes == 1;
}

}  // namespace pictavo
