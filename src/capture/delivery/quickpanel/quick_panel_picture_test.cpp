#include "capture/delivery/quickpanel/quick_capture_panel.h"

#include "app/test_pictures.h"
#include "capture/delivery/quickpanel/capture_drag_view.h"
#include "capture/delivery/quickpanel/quick_panel_test_support.h"
#include "capture/delivery/quickpanel/quick_panel_window.h"
#include "capture/delivery/quickpanel/quick_root_view.h"
#include "foundation/theme/theme_color.h"
#include "foundation/widgets/layout/accessibility_audit.h"

#include <QMenu>
#include <QPainter>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace testsupport;

struct Pictures : QuickHistory {
  ManualMainTimers timers;
  Pictures() { MainTimers::setShared(&timers); }
  ~Pictures() override { MainTimers::setShared(nullptr); }

  CaptureDocument colourful(const QString& title, QColor colour, QSize size = QSize(800, 500)) {
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(colour);
    QPainter painter(&picture);
    painter.setBrush(colour.darker(160));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRect(QPoint(size.width() / 4, size.height() / 4), size / 2));
    painter.end();
    CaptureDocument made = documentWith(size, QSizeF(size));
    made.basePNG = pngBytes(picture);
    made.title = title;
    EXPECT_TRUE(writeNow(store, made));
    return made;
  }

  // The panel's content as the user sees it, over a plain desktop.
  QImage shot(QuickCapturePanel& panel) {
    EXPECT_EQ(accessibilityProblems(panel.root()).join(u'\n').toStdString(), "");
    QImage sheet(panel.root()->size(), QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(0x8a, 0x9b, 0xb0));
    panel.root()->render(&sheet, QPoint(), QRegion(), QWidget::DrawChildren);
    return sheet;
  }

  std::vector<QImage> scenes() {
    std::vector<QImage> out;
    settings.setOverlayAutoHide(6);
    {
      QuickCapturePanel panel(store, settings);
      panel.show(colourful(QStringLiteral("Screenshot one"), QColor(0xe8, 0x8a, 0x3c)), true, std::nullopt);
      out.push_back(shot(panel));
      panel.preview()->setHovered(true);
      out.push_back(shot(panel));
    }
    {
      QuickCapturePanel panel(store, settings);
      const QColor colours[] = {0x4c8bf5, 0x34a853, 0xfbbc05, 0xea4335, 0x9c27b0, 0x00acc1, 0x795548};
      for (int i = 0; i < 7; ++i)
        panel.show(colourful(QStringLiteral("Capture %1").arg(i + 1), colours[i], QSize(600 + 40 * i, 400)), false,
                   std::nullopt);
      out.push_back(shot(panel));
    }
    {
      QuickCapturePanel panel(store, settings);
      CaptureEntry clip = recording(QStringLiteral("Screen recording"));
      panel.show(clip);
      out.push_back(shot(panel));
    }
    {
      QuickCapturePanel panel(store, settings);
      const CaptureDocument made = colourful(QStringLiteral("To delete"), QColor(0x60, 0xa0, 0x60));
      panel.show(made, false, std::nullopt);
      panel.askDelete(made.id);
      out.push_back(shot(panel));
      auto menu = panel.makeMenu(made.id);
      menu->adjustSize();
      out.push_back(menu->grab().toImage());
      const CaptureEntry clip = recording(QStringLiteral("Clip"));
      auto recordingMenu = panel.makeMenu(clip.id);
      recordingMenu->adjustSize();
      out.push_back(recordingMenu->grab().toImage());
    }
    return out;
  }
};

TEST_F(Pictures, TheQuickPanelInLightAndDark) {
  SystemAppearance::setCurrent(SystemAppearance{});
  const QImage light = testing::sideBySide(scenes());
  SystemAppearance dark;
  dark.dark = true;
  SystemAppearance::setCurrent(dark);
  const QImage darkSheet = testing::sideBySide(scenes());
  SystemAppearance::setCurrent(SystemAppearance{});

  QImage sheet(std::max(light.width(), darkSheet.width()), light.height() + darkSheet.height() + 16,
               QImage::Format_ARGB32_Premultiplied);
  sheet.fill(Qt::lightGray);
  QPainter painter(&sheet);
  painter.drawImage(0, 0, light);
  painter.drawImage(0, light.height() + 16, darkSheet);
  painter.end();
  const QString path = testing::picturePath(QStringLiteral("quick-panel.png"));
  ASSERT_TRUE(sheet.save(path)) << path.toStdString();
  EXPECT_GT(light.width(), 5 * 300);
}

}  // namespace
}  // namespace pictavo
