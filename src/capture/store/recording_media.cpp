#include "capture/store/recording_media.h"

#include "foundation/image/pixel_budget.h"
#include "platform/dispatch/dispatch_queue.h"

#include <QPainter>
#include <QThreadPool>
#include <QTransform>

#include <gif_lib.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <memory>

namespace pictavo {
namespace {

QSize fittedSize(int width, int height, double maxPixelSize) {
  const double longest = std::max(width, height);
  const double scale = longest > maxPixelSize ? maxPixelSize / longest : 1.0;
  return {std::max(1, int(std::lround(width * scale))), std::max(1, int(std::lround(height * scale)))};
}

// ---- movies ----

struct MovieInput {
  AVFormatContext* format = nullptr;
  int stream = -1;
  ~MovieInput() {
    if (format) avformat_close_input(&format);
  }
};

bool openMovie(const std::filesystem::path& file, MovieInput& input) {
  if (avformat_open_input(&input.format, file.c_str(), nullptr, nullptr) != 0) {
    input.format = nullptr;
    return false;
  }
  if (avformat_find_stream_info(input.format, nullptr) < 0) return false;
  for (unsigned i = 0; i < input.format->nb_streams; ++i) {
    const AVStream* stream = input.format->streams[i];
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
      input.stream = int(i);
      break;
    }
  }
  return true;
}

double movieRotation(const AVStream* stream) {
  const auto* matrix =
      reinterpret_cast<const std::int32_t*>(av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
  if (!matrix) return 0;
  const double angle = av_display_rotation_get(matrix);
  return std::isfinite(angle) ? -angle : 0;
}

QImage scaledFrame(const AVFrame* frame, double maxPixelSize) {
  if (frame->width <= 0 || frame->height <= 0) return {};
  const QSize size = fittedSize(frame->width, frame->height, maxPixelSize);
  SwsContext* scaler = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), size.width(),
                                      size.height(), AV_PIX_FMT_RGBA, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!scaler) return {};
  QImage image(size, QImage::Format_RGBA8888);
  if (image.isNull()) {
    sws_freeContext(scaler);
    return {};
  }
  std::uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
  int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
  const int rows = sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
  sws_freeContext(scaler);
  if (rows <= 0) return {};
  return image;
}

// The first frame at or after `seconds` (the last one when the movie ends first), upright and fitted.
std::optional<QImage> movieFrame(MovieInput& input, double seconds, double maxPixelSize) {
  if (input.stream < 0) return std::nullopt;
  AVStream* stream = input.format->streams[input.stream];
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) return std::nullopt;
  std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> decoder(avcodec_alloc_context3(codec), [](AVCodecContext* c) {
    avcodec_free_context(&c);
  });
  if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0) return std::nullopt;
  if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return std::nullopt;

  const AVRational base = stream->time_base;
  const std::int64_t target = av_rescale_q(std::int64_t(std::max(0.0, seconds) * AV_TIME_BASE), AV_TIME_BASE_Q, base);
  const std::int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
  if (av_seek_frame(input.format, input.stream, start + target, AVSEEK_FLAG_BACKWARD) < 0)
    av_seek_frame(input.format, input.stream, start, AVSEEK_FLAG_BACKWARD);

  std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
  std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
  std::unique_ptr<AVFrame, void (*)(AVFrame*)> last(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
  if (!packet || !frame || !last) return std::nullopt;
  bool haveLast = false, found = false, ended = false;
  while (!found) {
    if (!ended) {
      if (av_read_frame(input.format, packet.get()) < 0) {
        ended = true;
        avcodec_send_packet(decoder.get(), nullptr);
      } else {
        if (packet->stream_index == input.stream) avcodec_send_packet(decoder.get(), packet.get());
        av_packet_unref(packet.get());
      }
    }
    while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
      const std::int64_t pts = frame->best_effort_timestamp == AV_NOPTS_VALUE ? start : frame->best_effort_timestamp;
      av_frame_unref(last.get());
      av_frame_move_ref(last.get(), frame.get());
      haveLast = true;
      if (pts - start >= target) {
        found = true;
        break;
      }
    }
    // After the flush the decoder has given everything it had.
    if (ended) break;
  }
  if (!haveLast) return std::nullopt;
  QImage image = scaledFrame(last.get(), maxPixelSize);
  if (image.isNull()) return std::nullopt;
  if (const double rotation = movieRotation(stream); std::fmod(std::abs(rotation), 360.0) > 0.5)
    image = image.transformed(QTransform().rotate(rotation));
  return image;
}

RecordingMedia::Info movieInfo(const std::filesystem::path& file) {
  RecordingMedia::Info info;
  MovieInput input;
  if (!openMovie(file, input)) return info;
  if (input.format->duration != AV_NOPTS_VALUE && input.format->duration >= 0)
    info.duration = double(input.format->duration) / AV_TIME_BASE;
  if (input.stream < 0) return info;
  const AVStream* stream = input.format->streams[input.stream];
  AVRational rate = stream->avg_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) rate = stream->r_frame_rate;
  if (rate.num > 0 && rate.den > 0) info.framesPerSecond = double(float(av_q2d(rate)));
  // The size as displayed: a quarter turn of the display matrix swaps the sides, as the frames are turned.
  if (stream->codecpar->width > 0) {
    const bool quarterTurn = std::abs(std::fmod(std::abs(movieRotation(stream)), 180.0) - 90) < 0.5;
    info.pixelSize = quarterTurn ? QSizeF(stream->codecpar->height, stream->codecpar->width)
                                 : QSizeF(stream->codecpar->width, stream->codecpar->height);
  }
  info.poster = movieFrame(input, 0, RecordingMedia::posterPixelSize);
  return info;
}

// ---- GIFs ----

// Reads a GIF record by record, composing frames on one canvas only when asked, so a long recording is never
// held in memory frame by frame.
class GifReader {
 public:
  explicit GifReader(const std::filesystem::path& file) {
    int error = 0;
    gif_ = DGifOpenFileName(file.c_str(), &error);
  }
  ~GifReader() {
    if (gif_) DGifCloseFile(gif_, nullptr);
  }
  GifReader(const GifReader&) = delete;
  GifReader& operator=(const GifReader&) = delete;

  bool isOpen() const { return gif_ != nullptr; }
  QSize canvasSize() const { return gif_ ? QSize(gif_->SWidth, gif_->SHeight) : QSize(); }

  struct Frame {
    std::optional<double> delay;  // seconds, as declared
  };
  // Reads the next image; composes it onto the canvas when `compose`. False at the end or on a broken file.
  bool next(Frame& frame, bool compose) {
    frame = {};
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    bool hasControl = false;
    while (true) {
      GifRecordType type = UNDEFINED_RECORD_TYPE;
      if (DGifGetRecordType(gif_, &type) != GIF_OK) return false;
      if (type == TERMINATE_RECORD_TYPE) return false;
      if (type == EXTENSION_RECORD_TYPE) {
        int code = 0;
        GifByteType* data = nullptr;
        if (DGifGetExtension(gif_, &code, &data) != GIF_OK) return false;
        if (code == GRAPHICS_EXT_FUNC_CODE && data && data[0] >= 4) {
          hasControl = DGifExtensionToGCB(data[0], data + 1, &control) == GIF_OK;
        }
        while (data) {
          if (DGifGetExtensionNext(gif_, &data) != GIF_OK) return false;
        }
        continue;
      }
      if (type != IMAGE_DESC_RECORD_TYPE) continue;
      if (DGifGetImageDesc(gif_) != GIF_OK) return false;
      if (hasControl) frame.delay = control.DelayTime / 100.0;
      return compose ? draw(control) : skip();
    }
  }

  // The canvas as it shows after the last composed frame.
  const QImage& canvas() const { return canvas_; }

 private:
  bool skip() {
    int size = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(gif_, &size, &block) != GIF_OK) return false;
    while (block) {
      if (DGifGetCodeNext(gif_, &block) != GIF_OK) return false;
    }
    pendingDisposal_ = DISPOSAL_UNSPECIFIED;
    return true;
  }

  bool draw(const GraphicsControlBlock& control) {
    const QSize size = canvasSize();
    if (!PixelBudget::fits(size)) return false;
    if (canvas_.isNull()) {
      canvas_ = QImage(size, QImage::Format_ARGB32);
      if (canvas_.isNull()) return false;
      canvas_.fill(Qt::transparent);
    }
    // The previous frame's disposal happens before this one is drawn.
    if (pendingDisposal_ == DISPOSE_BACKGROUND) {
      QPainter painter(&canvas_);
      painter.setCompositionMode(QPainter::CompositionMode_Clear);
      painter.fillRect(pendingRect_, Qt::transparent);
    } else if (pendingDisposal_ == DISPOSE_PREVIOUS && !saved_.isNull()) {
      canvas_ = saved_;
    }
    const GifImageDesc& desc = gif_->Image;
    const ColorMapObject* colors = desc.ColorMap ? desc.ColorMap : gif_->SColorMap;
    pendingDisposal_ = control.DisposalMode;
    pendingRect_ = QRect(desc.Left, desc.Top, desc.Width, desc.Height);
    if (pendingDisposal_ == DISPOSE_PREVIOUS) saved_ = canvas_.copy();
    if (desc.Width <= 0 || desc.Height <= 0) return skip();
    std::vector<GifPixelType> line(std::size_t(desc.Width));
    auto drawRow = [&](int row) {
      const int y = desc.Top + row;
      if (y < 0 || y >= canvas_.height()) return;
      auto* out = reinterpret_cast<QRgb*>(canvas_.scanLine(y));
      for (int i = 0; i < desc.Width; ++i) {
        const int x = desc.Left + i;
        const int index = line[std::size_t(i)];
        if (x < 0 || x >= canvas_.width() || index == control.TransparentColor) continue;
        if (!colors || index >= colors->ColorCount) continue;
        const GifColorType c = colors->Colors[index];
        out[x] = qRgb(c.Red, c.Green, c.Blue);
      }
    };
    if (desc.Interlace) {
      static constexpr int offsets[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int row = offsets[pass]; row < desc.Height; row += steps[pass]) {
          if (DGifGetLine(gif_, line.data(), desc.Width) != GIF_OK) return false;
          drawRow(row);
        }
    } else {
      for (int row = 0; row < desc.Height; ++row) {
        if (DGifGetLine(gif_, line.data(), desc.Width) != GIF_OK) return false;
        drawRow(row);
      }
    }
    return true;
  }

  GifFileType* gif_ = nullptr;
  QImage canvas_, saved_;
  int pendingDisposal_ = DISPOSAL_UNSPECIFIED;
  QRect pendingRect_;
};

QImage fittedImage(const QImage& image, double maxPixelSize) {
  const QSize size = fittedSize(image.width(), image.height(), maxPixelSize);
  if (size == image.size()) return image.copy();
  return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

RecordingMedia::Info gifInfo(const std::filesystem::path& file) {
  RecordingMedia::Info info;
  GifReader reader(file);
  if (!reader.isOpen()) return info;
  double sum = 0;
  int count = 0;
  GifReader::Frame frame;
  while (reader.next(frame, count == 0)) {
    if (count == 0 && !reader.canvas().isNull())
      info.poster = fittedImage(reader.canvas(), RecordingMedia::posterPixelSize);
    sum += RecordingMedia::gifFrameDelay(frame.delay);
    ++count;
  }
  info.duration = sum;
  if (count >= 2 && sum > 0) info.framesPerSecond = std::round(count / sum * 10) / 10;
  if (const QSize canvas = reader.canvasSize(); canvas.width() > 0 && canvas.height() > 0)
    info.pixelSize = QSizeF(canvas);
  return info;
}

std::vector<std::optional<QImage>> gifFrames(const std::filesystem::path& file, int count, double maxPixelSize) {
  const int n = count >= 2 ? count : 1;
  std::vector<std::optional<QImage>> result(static_cast<std::size_t>(n));
  // The image count is needed before the indices are known: one pass that decodes nothing, then one that
  // composes up to the last wanted image.
  int images = 0;
  {
    GifReader counter(file);
    if (!counter.isOpen()) return result;
    GifReader::Frame frame;
    while (counter.next(frame, false)) ++images;
  }
  if (images < 1) return result;
  const std::vector<int> wanted = RecordingMedia::gifFrameIndices(n, images);
  GifReader reader(file);
  if (!reader.isOpen()) return result;
  GifReader::Frame frame;
  std::size_t j = 0;
  for (int index = 0; j < wanted.size() && reader.next(frame, true); ++index) {
    std::optional<QImage> picture;
    while (j < wanted.size() && wanted[j] == index) {
      if (!picture && !reader.canvas().isNull()) picture = fittedImage(reader.canvas(), double(int(maxPixelSize)));
      result[j++] = picture;
    }
  }
  return result;
}

}  // namespace

bool RecordingMedia::isGIF(const std::filesystem::path& file) {
  return QString::fromStdString(file.extension().string()).toLower() == QLatin1String(".gif");
}

std::vector<double> RecordingMedia::frameTimes(int count, double duration) {
  const int n = count >= 2 ? count : 1;
  std::vector<double> times;
  times.reserve(std::size_t(n));
  for (int j = 0; j < n; ++j) times.push_back(j * duration / n);
  return times;
}

std::vector<int> RecordingMedia::gifFrameIndices(int count, int imageCount) {
  const int n = count >= 2 ? count : 1;
  std::vector<int> indices;
  for (int j = 0; j < n; ++j)
    indices.push_back(int(std::min<std::int64_t>(std::int64_t(imageCount) * j / n, imageCount - 1)));
  return indices;
}

double RecordingMedia::gifFrameDelay(std::optional<double> declared) {
  const double d = declared.value_or(0.1);
  return d < 0.02 ? 0.1 : d;
}

RecordingMedia::Info RecordingMedia::readInfo(const std::filesystem::path& file) {
  return isGIF(file) ? gifInfo(file) : movieInfo(file);
}

std::vector<std::optional<QImage>> RecordingMedia::readFrames(const std::filesystem::path& file, int count,
                                                              double duration, double maxPixelSize) {
  if (!std::isfinite(maxPixelSize) || maxPixelSize < 1) maxPixelSize = 1;
  if (isGIF(file)) return gifFrames(file, count, maxPixelSize);
  const std::vector<double> times = frameTimes(count, duration);
  std::vector<std::optional<QImage>> result(times.size());
  MovieInput input;
  if (!openMovie(file, input)) return result;
  // One after another, never in parallel: each seeks the same input.
  for (std::size_t j = 0; j < times.size(); ++j) result[j] = movieFrame(input, times[j], maxPixelSize);
  return result;
}

void RecordingMedia::info(const std::filesystem::path& file, std::function<void(Info)> completion) {
  QThreadPool::globalInstance()->start([file, completion = std::move(completion)] { completion(readInfo(file)); });
}

void RecordingMedia::frames(const std::filesystem::path& file, int count, double duration, double maxPixelSize,
                            std::function<void(std::vector<std::optional<QImage>>)> completion) {
  QThreadPool::globalInstance()->start([=, completion = std::move(completion)]() mutable {
    auto list = std::make_shared<std::vector<std::optional<QImage>>>(readFrames(file, count, duration, maxPixelSize));
    MainQueue::async([list, completion = std::move(completion)] { completion(std::move(*list)); });
  });
}

}  // namespace pictavo
