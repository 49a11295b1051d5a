#include "capture/delivery/quickpanel/quick_panel_items.h"

#include "capture/delivery/quickpanel/quick_panel_test_support.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace testsupport;

struct Items : QuickHistory {
  QuickPanelItems list;

  void showStored(const QUuid& id, bool fresh = false) {
    list.present(QuickPanelItems::imageItem(*store.entry(id), {}), fresh);
  }
  std::vector<QUuid> shownIDs() const {
    std::vector<QUuid> ids;
    for (const auto& item : list.items()) ids.push_back(item.id);
    return ids;
  }
};

TEST_F(Items, ASeventhCaptureGoesToOverflowAndCountsAsMoreWhileItLasts) {
  const auto ids = screenshots(7);
  for (const QUuid& id : ids) showStored(id);
  EXPECT_EQ(shownIDs(), std::vector<QUuid>(ids.rbegin(), ids.rbegin() + 6));
  EXPECT_EQ(list.overflow(), std::vector<QUuid>{ids[0]});
  ASSERT_EQ(list.closings().size(), 1u) << "the pushed-out capture is a closed group of its own";
  EXPECT_EQ(list.closings().back(), std::vector<QUuid>{ids[0]});
  EXPECT_EQ(list.overflowCount(store), 1);

  ASSERT_TRUE(store.delete_(ids[0]));
  EXPECT_EQ(list.overflowCount(store), 0) << "only captures still in the history count";
}

TEST_F(Items, TheSameCaptureDeliveredTwiceIsOneCardOnTop) {
  const auto ids = screenshots(3);
  for (const QUuid& id : ids) showStored(id);
  showStored(ids[0]);
  EXPECT_EQ(shownIDs(), (std::vector<QUuid>{ids[0], ids[2], ids[1]}));
}

TEST_F(Items, AHiddenPanelStartsAFreshListButKeepsWhatCanBeRestored) {
  const auto ids = screenshots(2);
  showStored(ids[0]);
  list.closeAll();
  showStored(ids[1], true);
  EXPECT_EQ(shownIDs(), std::vector<QUuid>{ids[1]});
  EXPECT_TRUE(list.canRestore());
}

TEST_F(Items, RestoringBringsGroupsBackNewestGroupFirstInTheirOldOrder) {
  const auto ids = screenshots(5);
  showStored(ids[4]);
  list.close(ids[4]);  // an older group of one
  for (int i = 0; i < 4; ++i) showStored(ids[i]);
  const auto before = shownIDs();  // ids 3, 2, 1, 0
  list.closeAll();

  auto group = list.takeRestorableGroup(store);
  ASSERT_TRUE(group);
  for (const CaptureEntry& entry : *group) showStored(entry.id);
  EXPECT_EQ(shownIDs(), before) << "the former newest ends on top";

  group = list.takeRestorableGroup(store);
  ASSERT_TRUE(group);
  ASSERT_EQ(group->size(), 1u);
  EXPECT_EQ(group->front().id, ids[4]);
  EXPECT_FALSE(list.takeRestorableGroup(store));
}

TEST_F(Items, RestoreSkipsAGroupWhoseCapturesAreAllGone) {
  const auto ids = screenshots(3);
  showStored(ids[0]);
  list.closeAll();
  showStored(ids[1], true);
  showStored(ids[2]);
  list.closeAll();
  ASSERT_TRUE(store.delete_(ids[1]));
  ASSERT_TRUE(store.delete_(ids[2]));

  const auto group = list.takeRestorableGroup(store);
  ASSERT_TRUE(group);
  EXPECT_EQ(group->front().id, ids[0]);
  EXPECT_FALSE(list.takeRestorableGroup(store));
}

TEST_F(Items, ADeletedCaptureLeavesEveryClosedGroupAndEmptyGroupsGo) {
  const auto ids = screenshots(3);
  showStored(ids[0]);
  list.close(ids[0]);
  showStored(ids[0]);
  showStored(ids[1]);
  list.closeAll();  // {0}, {1, 0}
  showStored(ids[2], true);

  list.forgetDeleted(ids[0]);
  ASSERT_EQ(list.closings().size(), 1u);
  EXPECT_EQ(list.closings().front(), std::vector<QUuid>{ids[1]});
}

TEST_F(Items, AtMostTenClosedGroupsAreKept) {
  const auto ids = screenshots(12);
  for (const QUuid& id : ids) {
    showStored(id);
    list.close(id);
  }
  ASSERT_EQ(list.closings().size(), 10u);
  EXPECT_EQ(list.closings().front(), std::vector<QUuid>{ids[2]});
}

TEST_F(Items, RefreshFollowsRenamesAndDropsCardsWhoseCaptureIsGone) {
  const auto ids = screenshots(2);
  for (const QUuid& id : ids) showStored(id);
  EXPECT_FALSE(list.refresh(store, {})) << "nothing changed";

  ASSERT_TRUE(store.rename(ids[0], QStringLiteral("Renamed")));
  ASSERT_TRUE(store.delete_(ids[1]));
  EXPECT_TRUE(list.refresh(store, {}));
  ASSERT_EQ(list.items().size(), 1u);
  EXPECT_EQ(list.items().front().title, QStringLiteral("Renamed"));

  std::filesystem::remove(store.imageURL(ids[0]));
  EXPECT_TRUE(list.refresh(store, {}));
  EXPECT_TRUE(list.isEmpty()) << "a screenshot whose picture file is gone cannot be shown";
}

TEST_F(Items, ARecordingCardKeepsItsCopiedFlagWhenItsEntryChanges) {
  const CaptureEntry entry = recording(QStringLiteral("Clip"));
  auto item = QuickPanelItems::recordingItem(entry, store);
  EXPECT_TRUE(item.isRecording);
  EXPECT_EQ(item.mediaBadge, QStringLiteral("MP4"));
  item.copied = true;
  list.present(item, true);
  ASSERT_TRUE(store.rename(entry.id, QStringLiteral("Clip, renamed")));
  EXPECT_TRUE(list.refresh(store, {}));
  ASSERT_EQ(list.items().size(), 1u);
  EXPECT_EQ(list.items().front().title, QStringLiteral("Clip, renamed"));
  EXPECT_TRUE(list.items().front().copied);
}

TEST_F(Items, ASavingNoteGoesOnlyToTheCardCopiedAtThatChangeCount) {
  const auto ids = screenshots(2);
  for (const QUuid& id : ids) showStored(id);
  list.noteCopied(ids[0], 7);
  EXPECT_FALSE(list.applySaving(QStringLiteral("35% smaller"), 6)) << "an older copy changes nothing";
  EXPECT_TRUE(list.applySaving(QStringLiteral("35% smaller"), 7));
  EXPECT_EQ(list.item(ids[0])->saving, QStringLiteral("35% smaller"));
  EXPECT_FALSE(list.item(ids[1])->saving);

  list.noteCopied(ids[0], 8);
  EXPECT_FALSE(list.item(ids[0])->saving) << "copying again clears the note until the next report";
}

TEST_F(Items, ADocumentCardTakesTheEntrysFactsAndThePreviewUnlessItIsLong) {
  const CaptureDocument shot = screenshot(QStringLiteral("Stored title"), QSize(100, 300));
  CaptureDocument renamed = shot;
  renamed.title = QStringLiteral("Document title");
  const QImage preview(10, 10, QImage::Format_RGB32);
  int asked = 0;
  const auto source = [&](const QUuid&, const std::optional<QDateTime>&, bool isLong) {
    ++asked;
    EXPECT_TRUE(isLong);
    return std::optional<QImage>();
  };
  const auto item = QuickPanelItems::documentItem(renamed, store.entry(shot.id), true, preview, source);
  EXPECT_EQ(item.title, QStringLiteral("Stored title"));
  EXPECT_EQ(item.pixelSize, QSizeF(100, 300));
  EXPECT_TRUE(item.isLong);
  EXPECT_EQ(asked, 1) << "a long capture is decoded taller than the delivered preview";
  EXPECT_TRUE(item.copied);
}

}  // namespace
}  // namespace pictavo
