#include "capture/store/capture_document.h"

#include "imagelib/bridge/banded_png.h"
#include "imagelib/bridge/banded_png_test_support.h"

#include <QColorSpace>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using testsupport::noisePicture;
using testsupport::pngcheckAccepts;
using testsupport::qtPng;

TEST(CaptureDocumentPngTest, ACapturesPngCarriesTheGeneralWritersChunksAndSize) {
  QImage picture = noisePicture(1600, 1400, QImage::Format_RGB32, 5);
  picture.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
  picture.setText(QStringLiteral("Title"), QStringLiteral("Ünïcode title"));
  auto ours = CaptureDocument::pngData(picture);
  ASSERT_TRUE(ours);
  EXPECT_TRUE(pngcheckAccepts(*ours));
  const QImage back = QImage::fromData(*ours, "png");
  EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), picture);
  EXPECT_EQ(back.colorSpace(), picture.colorSpace());
  EXPECT_EQ(back.text(QStringLiteral("Title")), QStringLiteral("Ünïcode title"));
  // Stored at 72 dpi, as every capture's picture is.
  EXPECT_EQ(back.dotsPerMeterX(), 2835);

  QImage stamped = picture;
  stamped.setDotsPerMeterX(2835);
  stamped.setDotsPerMeterY(2835);
  const QByteArray general = qtPng(stamped);
  EXPECT_EQ(BandedPng::ancillaryChunks(*ours), BandedPng::ancillaryChunks(general));
  // The same filters and a stronger deflate: no more than about the general writer's bytes.
  EXPECT_LT(double(ours->size()), general.size() * 1.02);
}

}  // namespace
}  // namespace pictavo
