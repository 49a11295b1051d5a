#include "capture/engine/recording/ffmpeg_log.h"

#include "platform/log/log.h"
#include "platform/testing/captured_standard_error.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

#include <QStringList>

#include <gtest/gtest.h>


namespace pictavo {
namespace {

QStringList& logged() {
  static QStringList lines;
  return lines;
}

// What the process writes to standard error while `work` runs.
template <typename Work>
std::string standardErrorOf(Work work) {
  testing::CapturedStandardError captured;
  work();
  return captured.text();
}

// A few frames through libx264, which announces itself and prints its statistics at information level.
void encodeWithX264() {
  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  ASSERT_NE(codec, nullptr);
  AVCodecContext* context = avcodec_alloc_context3(codec);
  context->width = 64;
  context->height = 64;
  context->pix_fmt = AV_PIX_FMT_YUV420P;
  context->time_base = {1, 30};
  ASSERT_EQ(avcodec_open2(context, codec, nullptr), 0);
  AVFrame* frame = av_frame_alloc();
  frame->width = 64;
  frame->height = 64;
  frame->format = AV_PIX_FMT_YUV420P;
  ASSERT_EQ(av_frame_get_buffer(frame, 0), 0);
  AVPacket* packet = av_packet_alloc();
  for (int i = 0; i <= 5; ++i) {
    ASSERT_EQ(av_frame_make_writable(frame), 0);
    for (int plane = 0; plane < 3; ++plane)
      for (int y = 0; y < (plane ? 32 : 64); ++y)
        std::fill_n(frame->data[plane] + y * frame->linesize[plane], plane ? 32 : 64, std::uint8_t(16 + i * 20 + y));
    frame->pts = i;
    avcodec_send_frame(context, i < 5 ? frame : nullptr);
    while (avcodec_receive_packet(context, packet) == 0) av_packet_unref(packet);
  }
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&context);
}

TEST(FFmpegLogTest, AnEncodersBannerAndStatisticsStayOutOfStandardErrorAndTheLog) {
  FFmpegLog::install();
  logged().clear();
  Log::setTestSink([](const QString& line) { logged().push_back(line); });
  const std::string written = standardErrorOf(encodeWithX264);
  Log::setTestSink(nullptr);
  EXPECT_EQ(written, "");
  EXPECT_TRUE(logged().isEmpty()) << logged().join(u'\n').toStdString();
}

TEST(FFmpegLogTest, WarningsAndErrorsReachTheLogAsWholeLinesNamingTheirSource) {
  FFmpegLog::install();
  FFmpegLog::install();
  EXPECT_TRUE(FFmpegLog::isInstalled());
  logged().clear();
  Log::setTestSink([](const QString& line) { logged().push_back(line); });
  AVCodecContext* context = avcodec_alloc_context3(avcodec_find_encoder_by_name("libx264"));
  const std::string written = standardErrorOf([context] {
    av_log(nullptr, AV_LOG_INFO, "an announcement\n");
    av_log(nullptr, AV_LOG_VERBOSE, "details\n");
    av_log(nullptr, AV_LOG_WARNING, "a line written ");
    av_log(nullptr, AV_LOG_WARNING, "in %d pieces\n", 2);
    av_log(context, AV_LOG_ERROR, "no frames\n");
  });
  avcodec_free_context(&context);
  Log::setTestSink(nullptr);
  EXPECT_EQ(written.find("announcement"), std::string::npos);
  EXPECT_EQ(written.find("details"), std::string::npos);
  EXPECT_EQ(logged(), QStringList({QStringLiteral("[com.tessarine.quensor:FFmpeg] a line written in 2 pieces"),
                                   QStringLiteral("[com.tessarine.quensor:FFmpeg] [libx264] no frames")}));
}

}  // namespace
}  // namespace pictavo
