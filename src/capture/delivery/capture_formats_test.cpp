#include "capture/delivery/capture_actions.h"

#include "capture/delivery/delivery_test_support.h"
#include "foundation/image/image_encoder.h"
#include "imagelib/bridge/webp_encoder.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace testsupport;

TEST(SavedFormats, EachFormatOpensInItsOwnTool) {
  ImageEncoder::setWebPEncoder(WebPEncoder::encodeForExport);
  AppSettings& settings = AppSettings::shared();
  const auto folder = quietSettings(settings);
  const CaptureDocument document = documentWith(QSize(64, 48), QSizeF(32, 24));
  const struct {
    ImageFormat format;
    const char* tool;
    QStringList arguments;
  } rows[] = {
      {ImageFormat::jpeg, "identify", {}},
      {ImageFormat::webp, "webpinfo", {}},
      {ImageFormat::heic, "heif-info", {}},
      {ImageFormat::png, "identify", {}},
  };
  for (const auto& row : rows) {
    ExportOptions options = ExportOptions::fromSettings(settings);
    options.format = row.format;
    options.name = QStringLiteral("Shot");
    const auto written = CaptureActions::writeImageFile(document, options);
    ASSERT_TRUE(written) << written.error().message().toStdString();
    EXPECT_EQ(written->extension().string(), "." + fileExtension(row.format).toStdString());
    QProcess tool;
    tool.start(QString::fromLatin1(row.tool), row.arguments + QStringList{QString::fromStdString(written->string())});
    ASSERT_TRUE(tool.waitForFinished(60'000));
    EXPECT_EQ(tool.exitCode(), 0) << row.tool << ": " << tool.readAllStandardError().toStdString();
    if (row.format == ImageFormat::jpeg) {
      EXPECT_TRUE(tool.readAllStandardOutput().contains("JPEG 64x48")) << "full resolution";
    }
  }
}

}  // namespace
}  // namespace pictavo
