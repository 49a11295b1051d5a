#include "assistant/tools/mcp_client_notice.h"

#include "app/test_pictures.h"
#include "foundation/theme/theme_color.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/feedback/notice_center.h"
#include "foundation/widgets/surfaces/hud_panel.h"
#include "foundation/widgets/timing/main_timers.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

QImage renderedCard(HUDPanel* panel) {
  QApplication::processEvents();
  QImage image(panel->size() * 2, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  image.fill(Qt::transparent);
  panel->render(&image);
  return image;
}

TEST(AssistantClientNotice, ANewerClientReplacesTheCardAndSettingsOpenFromIt) {
  ManualMainTimers timers;
  MainTimers::setShared(&timers);
  int settingsOpened = 0;
  std::vector<QImage> shots;
  for (const bool dark : {false, true}) {
    SystemAppearance appearance;
    appearance.dark = dark;
    SystemAppearance::setCurrent(appearance);
    NoticeCenter center;
    center.show(MCPClientNotice::make(QStringLiteral("Claude Desktop"), [&] { ++settingsOpened; }));
    HUDPanel* panel = center.show(MCPClientNotice::make(QStringLiteral("Pictavo command line"), [&] { ++settingsOpened; }));
    ASSERT_EQ(center.cards().size(), 1u);
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Pictavo command line is using Pictavo"));
    shots.push_back(renderedCard(panel));
    // Nothing closes it but the user.
    timers.advance(std::chrono::minutes(5));
    EXPECT_EQ(center.cards().size(), 1u);
    // One way to close it, the card's ×, beside its one action.
    const QList<OBButton*> buttons = panel->findChildren<OBButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons.front()->text(), QStringLiteral("Open Settings"));
    EXPECT_NE(panel->findChild<QWidget*>(QStringLiteral("notice.close")), nullptr);
    buttons.back()->click();
    QApplication::processEvents();
    EXPECT_TRUE(center.cards().empty());
  }
  EXPECT_EQ(settingsOpened, 2);
  const QString path = testing::picturePath(QStringLiteral("assistant-client-notice.png"));
  EXPECT_TRUE(testing::sideBySide(shots).save(path)) << path.toStdString();
  SystemAppearance::setCurrent({});
  MainTimers::setShared(nullptr);
}

}  // namespace
}  // namespace pictavo
