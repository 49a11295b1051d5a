#include "media/export/video_export_captions.h"

#include "media/export/gif_export.h"
#include "media/export/video_export.h"
#include "media/export/video_export_test_support.h"
#include "media/export/video_still_frame.h"
#include "media/scene/video_edit.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

namespace pictavo {
namespace {

using exporttest::ffmpeg;

// A block of pure green in the lower left corner while 0.5 s to 1.5 s of the source plays.
class GreenBlock final : public VideoSceneCaptions {
 public:
  bool isEmpty() const override { return false; }
  std::optional<std::pair<QImage, QRectF>> image(double t, QSizeF, const CaptionStyle&) const override {
    if (t < 0.5 || t >= 1.5) return std::nullopt;
    QImage block(40, 40, QImage::Format_ARGB32_Premultiplied);
    block.fill(Qt::green);
    return std::pair{block, QRectF(0, 0, 40, 40)};
  }
};

class ExportCaptions : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ffmpeg({"-f", "lavfi", "-i", "color=gray:size=160x90:rate=10:duration=2", "-c:v", "libx264", "-pix_fmt",
                      "yuv444p", "-qp", "0", QString::fromStdString(movie.string())})
                  .exitCode,
              0);
    VideoExportCaptions::loader() = [this](const std::filesystem::path& asked, const VideoEdit&, double duration) {
      ++loads;
      EXPECT_EQ(asked, movie);
      EXPECT_NEAR(duration, 2, 0.1);
      return std::make_shared<const GreenBlock>();
    };
    burning.captions = VideoCaptionOptions{};
  }
  void TearDown() override { VideoExportCaptions::loader() = nullptr; }

  bool greenAt(const QImage& frame, QPoint at) {
    const QRgb p = frame.pixel(at);
    return qGreen(p) > 200 && qRed(p) < 60 && qBlue(p) < 60;
  }
  QImage frameOf(const std::filesystem::path& file, double t) {
    const QString png = folder.filePath(QStringLiteral("frame.png"));
    EXPECT_EQ(ffmpeg({"-ss", QString::number(t), "-i", QString::fromStdString(file.string()), "-frames:v", "1", png}).exitCode, 0);
    return QImage(png);
  }

  QTemporaryDir folder;
  std::filesystem::path movie = folder.filePath("recording.mp4").toStdString();
  std::atomic<int> loads = 0;
  VideoEdit burning;
};

TEST_F(ExportCaptions, StillsBurnCaptionsInOnlyWhenTheEditAsks) {
  const auto at = [&](const VideoEdit& edit, double t) {
    auto still = VideoExport::renderStill(movie, edit, nullptr, VideoResolution::original, VideoCodec::h264, 10, t);
    EXPECT_TRUE(still);
    return still.value_or(QImage(160, 90, QImage::Format_RGB32));
  };
  EXPECT_TRUE(greenAt(at(burning, 1.0), QPoint(10, 80)));
  EXPECT_FALSE(greenAt(at(burning, 0.2), QPoint(10, 80)));
  const int before = loads;
  VideoEdit shownOnly = burning;
  shownOnly.captions->burnsIn = false;
  EXPECT_FALSE(greenAt(at(shownOnly, 1.0), QPoint(10, 80)));
  EXPECT_FALSE(greenAt(at(VideoEdit{}, 1.0), QPoint(10, 80)));
  EXPECT_EQ(loads, before);  // nothing loaded for edits that burn nothing in
}

TEST_F(ExportCaptions, MoviesAndGIFsBurnCaptionsIn) {
  VideoExportTask movieTask;
  const std::filesystem::path mp4 = folder.filePath("out.mp4").toStdString();
  ASSERT_TRUE(VideoExport::writeMovie(movie, burning, nullptr, VideoExportSettings{}, mp4, movieTask, {}));
  EXPECT_TRUE(greenAt(frameOf(mp4, 1.0), QPoint(10, 80)));
  EXPECT_FALSE(greenAt(frameOf(mp4, 0.1), QPoint(10, 80)));

  VideoExportTask gifTask;
  const std::filesystem::path gif = folder.filePath("out.gif").toStdString();
  ASSERT_TRUE(VideoExport::writeGIF(movie, burning, nullptr, 10, VideoResolution::original, gif, gifTask, {}));
  EXPECT_TRUE(greenAt(frameOf(gif, 1.0), QPoint(10, 80)));
}

}  // namespace
}  // namespace pictavo
