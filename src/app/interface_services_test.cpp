#include "app/interface_services.h"

#include "app/shell_services.h"
#include "capture/delivery/delivery_hooks.h"
#include "capture/store/capture_document.h"

#include "foundation/image/image_encoder.h"
#include "foundation/widgets/feedback/toast.h"
#include "foundation/widgets/surfaces/hud_panel.h"
#include "imagelib/bridge/image_compressor.h"
#include "imagelib/bridge/webp_encoder.h"

#include <QImage>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(InterfaceServices, WebPExportAndTheCopiedToastAreConnected) {
  QImage image(8, 6, QImage::Format_RGB32);
  image.fill(qRgb(200, 40, 90));
  EXPECT_FALSE(ImageEncoder::encode(image, ImageFormat::webp, false, 1));  // nothing installed yet

  installInterfaceServices();
  const auto webp = ImageEncoder::encode(image, ImageFormat::webp, false, 1);
  ASSERT_TRUE(webp) << webp.error().description.toStdString();
  EXPECT_TRUE(isWebPData(*webp));

  ImageCompressor::showCopiedToast(std::nullopt, QStringLiteral("checkmark"));
  ASSERT_NE(Toast::panel(), nullptr);
  EXPECT_TRUE(Toast::panel()->isVisible());
  Toast::hide();
}

}  // namespace
}  // namespace pictavo

namespace pictavo {
namespace {

TEST(InterfaceServices, DeliveryReachesTheShellAndSaysWhatIsNotBuilt) {
  installInterfaceServices();
  EXPECT_TRUE(ShellServices::shared().sweepDragFiles);
  EXPECT_TRUE(ShellServices::shared().importProject);
  ASSERT_TRUE(DeliveryHooks::shared().openEditor);
  ShellServices::shared().openEditor = {};
  DeliveryHooks::shared().openEditor(CaptureDocument{});
  ASSERT_NE(Toast::panel(), nullptr);
  EXPECT_TRUE(Toast::panel()->isVisible()) << "no editor in this build: a visible notice";
  Toast::hide();
}

}  // namespace
}  // namespace pictavo
