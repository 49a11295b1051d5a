// The recording interface's containers as a screen reader meets them: each with its role and spoken name.
#include "recording/interface/pill/recording_control_pill.h"
#include "recording/interface/pill/recording_countdown_view.h"
#include "recording/interface/recording_access.h"
#include "recording/interface/recording_choice_menu.h"
#include "recording/interface/recording_options_popover.h"
#include "recording/interface/recording_selection_view.h"
#include "recording/interface/recording_setup_bar.h"
#include "capture/overlay/hud/recording_bar_button.h"

#include <QAccessible>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

struct Read {
  QAccessible::Role role = QAccessible::NoRole;
  QString name;
  int children = 0;
};

Read read(QWidget* view) {
  QAccessibleInterface* element = QAccessible::queryAccessibleInterface(view);
  if (!element) return {};
  return {element->role(), element->text(QAccessible::Name), element->childCount()};
}

TEST(RecordingInterfaceAccessibility, EachContainerHasItsRoleAndName) {
  RecordingAccess::opensDevices() = false;
  RecordingSelectionView selection(QRectF(0, 0, 1440, 900), 7, {}, RecordingOptions{}, true, 2,
                                   QRectF(0, 0, 1440, 875));
  RecordingSetupBar* bar = selection.setupBar();
  ASSERT_TRUE(bar);
  bar->cameraPill()->click();
  ASSERT_TRUE(bar->openMenu());
  QWidget* cameraMenu = bar->openMenu();
  bar->optionsButton()->click();
  ASSERT_TRUE(bar->optionsPopover());
  RecordingControlPill pill(RecordingOptions{}, std::nullopt, nullptr);
  QWidget* card = nullptr;
  for (QWidget* child : pill.findChildren<QWidget*>())
    if (QAccessible::queryAccessibleInterface(child)->role() == QAccessible::ToolBar) card = child;
  ASSERT_TRUE(card);

  struct Row {
    const char* identifier;
    QWidget* view;
    QAccessible::Role role;
    const char* name;
  };
  const Row rows[] = {
      {"rec.overlay", &selection, QAccessible::Grouping, "Select the area to record"},
      {"rec.setup", bar, QAccessible::ToolBar, "Recording Settings"},
      {"rec.menu.camera", cameraMenu, QAccessible::PopupMenu, "Camera"},
      {"rec.setup.optionsPanel", bar->optionsPopover(), QAccessible::Dialog, "Recording Options"},
      {"rec.pill card", card, QAccessible::ToolBar, "Recording Controls"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.identifier);
    const Read element = read(row.view);
    EXPECT_EQ(element.role, row.role);
    EXPECT_EQ(element.name, QString::fromUtf8(row.name));
    // A container's controls stay reachable inside it.
    EXPECT_GT(element.children, 0);
  }
  RecordingAccess::opensDevices() = true;
}

TEST(RecordingInterfaceAccessibility, TheCountdownIsReadAsTheSecondsLeft) {
  RecordingCountdownView countdown(3);
  EXPECT_EQ(read(&countdown).role, QAccessible::StaticText);
  EXPECT_EQ(read(&countdown).name, QStringLiteral("Recording starts in 3 s"));
  countdown.setSeconds(2);
  EXPECT_EQ(read(&countdown).name, QStringLiteral("Recording starts in 2 s"));
}

}  // namespace
}  // namespace pictavo
