#include "media/scene/video_hdr.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(VideoHDR, ToneCurveIsTheIdentityUpToTheKnee) {
  const auto curve = VideoHDR::toneCurve();
  ASSERT_EQ(curve.size(), 4096u * 3);
  EXPECT_EQ(curve[0], 0);
  for (int i = 0; i < 4096; ++i) {
    const double x = i / 4095.0 * 8;
    EXPECT_EQ(curve[i * 3], curve[i * 3 + 2]);
    if (x <= 0.99) {
      ASSERT_FLOAT_EQ(curve[i * 3], float(x)) << i;
    } else {
      ASSERT_LT(curve[i * 3], 1.0f) << i;
    }
    if (i > 0) { ASSERT_GE(curve[i * 3], curve[(i - 1) * 3]) << i; }
  }
  EXPECT_NEAR(curve[4095 * 3], 0.9999878, 1e-6);
  EXPECT_NEAR(VideoHDR::toneMapped(0.5f), 0.5f, 1e-6);
  EXPECT_LT(VideoHDR::toneMapped(100.0f), 1.0f);
}

TEST(VideoHDR, RangesAndTags) {
  EXPECT_EQ(VideoHDR::colorRange(false, true), VideoColorRange::standard);
  EXPECT_EQ(VideoHDR::colorRange(true, true), VideoColorRange::hdr);
  EXPECT_EQ(VideoHDR::colorRange(true, false), VideoColorRange::toneMapped);
  EXPECT_TRUE(VideoHDR::isHDRTransfer(VideoColorTags::hlg));
  EXPECT_TRUE(VideoHDR::isHDRTransfer(VideoColorTags::pq));
  EXPECT_FALSE(VideoHDR::isHDRTransfer(VideoColorTags::bt709));

  const VideoColorTags source{VideoColorTags::bt2020, VideoColorTags::pq, VideoColorTags::bt2020Matrix, true};
  EXPECT_EQ(VideoHDR::tagged(source, VideoColorRange::standard), source);
  const VideoColorTags sdr = VideoHDR::tagged(source, VideoColorRange::toneMapped);
  EXPECT_EQ(sdr.transfer, VideoColorTags::bt709);
  EXPECT_FALSE(sdr.hasHDRMetadata);
  EXPECT_EQ(VideoHDR::tagged(source, VideoColorRange::hdr).transfer, VideoColorTags::pq);
}

}  // namespace
}  // namespace pictavo
