#include "library/library_batch_bar.h"

#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/label/label.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(LibraryBatchBarTest, CountSelectAllAndButtonsFollowTheSelection) {
  struct Case {
    int selected;
    int visible;
    const char* selectAll;
    bool selectAllEnabled;
    bool actionsEnabled;
  };
  const Case cases[] = {
      {0, 12, "Select All", true, false},
      {12, 12, "Deselect All", true, true},
      {5, 12, "Select All", true, true},
      {5, 5, "Deselect All", true, true},
      {0, 0, "Select All", false, false},
      {3, 0, "Select All", false, true},
  };
  LibraryBatchBar bar;
  for (const Case& c : cases) {
    bar.update(c.selected, c.visible);
    EXPECT_EQ(bar.countLabel()->text(), QString("%1 selected").arg(c.selected));
    EXPECT_EQ(bar.selectAllButton()->title(), c.selectAll) << c.selected << "/" << c.visible;
    EXPECT_EQ(bar.selectAllButton()->isEnabled(), c.selectAllEnabled) << c.selected << "/" << c.visible;
    for (OBButton* button : {bar.copyButton(), bar.exportButton(), bar.deleteButton()})
      EXPECT_EQ(button->isEnabled(), c.actionsEnabled) << c.selected << "/" << c.visible;
  }
}

}  // namespace
}  // namespace pictavo
