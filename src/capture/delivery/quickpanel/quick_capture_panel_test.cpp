#include "capture/delivery/quickpanel/quick_capture_panel.h"

#include "capture/delivery/capture_actions.h"
#include "capture/delivery/delivery_hooks.h"
#include "capture/delivery/quick_drag.h"

#include "capture/delivery/quickpanel/capture_drag_view.h"
#include "capture/delivery/quickpanel/quick_compact_row.h"
#include "capture/delivery/quickpanel/quick_delete_question.h"
#include "capture/delivery/quickpanel/quick_look_window.h"
#include "capture/delivery/quickpanel/quick_more_row.h"
#include "capture/delivery/quickpanel/quick_panel_test_support.h"
#include "capture/delivery/quickpanel/quick_panel_window.h"
#include "capture/delivery/quickpanel/quick_root_view.h"
#include "capture/delivery/quickpanel/quick_video_card.h"
#include "capture/delivery/quickpanel/quick_video_preview.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/feedback/toast.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/progress/progress_line.h"
#include "foundation/widgets/surfaces/card_view.h"
#include "capture/store/capture_work.h"
#include "capture/store/recording_actions.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/clipboard/clipboard_request.h"
#include "imagelib/bridge/image_compressor.h"
#include "platform/files/file_ops.h"
#include "platform/testing/event_loop.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QPropertyAnimation>
#include <QScreen>
#include <QScopeGuard>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>

namespace pictavo {
namespace {

using namespace testsupport;
using namespace std::chrono_literals;

struct Panel : QuickHistory {
  ManualMainTimers timers;
  QPoint pointerAt{-5000, -5000};
  std::unique_ptr<QuickCapturePanel> panel;

  Panel() {
    MainTimers::setShared(&timers);
    settings.setOverlayAutoHide(6);
    settings.setOverlayCorner(OverlayCorner::bottomRight);
    settings.setOverlaySize(QuickOverlaySize::standard);
    panel = std::make_unique<QuickCapturePanel>(store, settings);
    panel->pointer = [this] { return pointerAt; };
  }
  ~Panel() override {
    panel.reset();
    // A toast left shown stays the active window of a later test in this process.
    Toast::hide();
    MainTimers::setShared(nullptr);
  }
  QUuid showShot(const QString& title) {
    const CaptureDocument made = screenshot(title);
    panel->show(made, false, std::nullopt);
    return made.id;
  }
  void pointInside() { pointerAt = panel->window()->frameGeometry().center(); }
  std::vector<QString> titles() const {
    std::vector<QString> out;
    for (const auto& item : panel->list().items()) out.push_back(item.title);
    return out;
  }
  double remaining() const {
    return std::chrono::duration<double>(*panel->deadline() - timers.now()).count();
  }
};

TEST_F(Panel, TheCountdownHidesThePanelAndStopsWhileThePointerRestsOnIt) {
  showShot(QStringLiteral("A"));
  ASSERT_TRUE(panel->window()->isVisible());
  ASSERT_TRUE(panel->deadline());
  EXPECT_DOUBLE_EQ(remaining(), 6);

  timers.advance(4s);
  panel->setHovered(true);
  EXPECT_FALSE(panel->deadline());
  EXPECT_EQ(panel->progress()->fraction(), 1) << "the bar fills again";
  timers.advance(30s);
  EXPECT_TRUE(panel->window()->isVisible());

  panel->setHovered(false);
  EXPECT_DOUBLE_EQ(remaining(), 6) << "leaving restarts a full countdown";
  timers.advance(6s);
  EXPECT_TRUE(panel->isSlidingOut());
  EXPECT_TRUE(panel->list().isEmpty());
  timers.advance(200ms);
  EXPECT_FALSE(panel->window()->isVisible());
  EXPECT_TRUE(panel->canRestore());
}

// Warm-up ends on a later turn: a capture delivered meanwhile, or a store change, must not be hidden and cleared
// with the warm-up's placeholder.
TEST_F(Panel, ACaptureShownWhileTheWarmUpRunsStaysShown) {
  const CaptureDocument made = screenshot(QStringLiteral("Delivered"));
  QTimer::singleShot(0, panel.get(), [&] { panel->show(made, false, std::nullopt); });
  panel->warmUp();
  ASSERT_TRUE(processEventsUntil([&] { return !titles().empty() && titles().front() != QStringLiteral("Screenshot"); }));
  EXPECT_TRUE(panel->window()->isVisible());
  EXPECT_EQ(titles(), std::vector<QString>{QStringLiteral("Delivered")});
  timers.advance(1s);
  EXPECT_TRUE(panel->window()->isVisible());
}

TEST_F(Panel, WithoutAutoHideThereIsNoBarAndNoCountdown) {
  settings.setOverlayAutoHide(0);
  showShot(QStringLiteral("A"));
  EXPECT_FALSE(panel->deadline());
  EXPECT_FALSE(panel->progress()->isVisibleTo(panel->root()));
  settings.setOverlayAutoHide(5000);
  EXPECT_DOUBLE_EQ(settings.overlayAutoHide(), 6) << "a stored time out of range reads as 6";
}

TEST_F(Panel, ANewCaptureDuringTheSlideOutStaysWithAFreshList) {
  showShot(QStringLiteral("A"));
  panel->closeAll();
  ASSERT_TRUE(panel->isSlidingOut());
  timers.advance(100ms);
  showShot(QStringLiteral("B"));
  EXPECT_FALSE(panel->isSlidingOut());
  timers.advance(200ms);
  EXPECT_TRUE(panel->window()->isVisible()) << "the stale slide-out completion does nothing";
  EXPECT_EQ(titles(), std::vector<QString>{QStringLiteral("B")});
}

// Two captures in quick succession (the first one's delivery held up on a busy machine): the panel grows while it
// still slides in, and stands where it is laid out for both cards, not where the first one's slide ends.
TEST_F(Panel, ACaptureShownWhileThePanelSlidesInLeavesItWhereItIsLaidOut) {
  showShot(QStringLiteral("A"));
  showShot(QStringLiteral("B"));
  const QRect laidOut = panel->window()->geometry();
  ASSERT_TRUE(processEventsUntil([&] {
    const auto animations = panel->window()->findChildren<QPropertyAnimation*>(Qt::FindDirectChildrenOnly);
    return std::none_of(animations.begin(), animations.end(),
                        [](const QPropertyAnimation* a) { return a->state() == QAbstractAnimation::Running; });
  }, 10s)) << "the panel is still moving";
  EXPECT_EQ(panel->window()->geometry(), laidOut);
  EXPECT_TRUE(panel->window()->screen()->availableGeometry().contains(panel->window()->geometry()));
}

TEST_F(Panel, ClosedUnderThePointerANewCaptureComesBackHoveredWithoutCountdown) {
  showShot(QStringLiteral("A"));
  pointInside();
  panel->setHovered(true);
  panel->closeAll();
  timers.advance(200ms);
  showShot(QStringLiteral("B"));
  EXPECT_TRUE(panel->isHovered());
  EXPECT_FALSE(panel->deadline());
}

TEST_F(Panel, TheDeleteQuestionPausesExpiresAfterFiveSecondsAndAskingTwiceDeletes) {
  const QUuid older = showShot(QStringLiteral("Older"));
  const QUuid newer = showShot(QStringLiteral("Newer"));
  panel->askDelete(newer);
  ASSERT_TRUE(panel->deleteQuestion());
  EXPECT_EQ(panel->deleteQuestion()->geometry(), panel->card()->geometry());
  EXPECT_FALSE(panel->deadline());
  timers.advance(5s);
  EXPECT_FALSE(panel->deleteQuestion());
  EXPECT_TRUE(store.entry(newer)) << "an unanswered question deletes nothing";
  EXPECT_TRUE(panel->deadline());

  panel->askDelete(newer);
  panel->askDelete(older);
  ASSERT_TRUE(panel->deletingID());
  EXPECT_EQ(*panel->deletingID(), older) << "asking for another card moves the question";
  EXPECT_EQ(panel->deleteQuestion()->geometry(), panel->row(older)->geometry());

  panel->close(newer);
  panel->askDelete(older);
  panel->askDelete(older);
  EXPECT_FALSE(store.entry(older));
  EXPECT_TRUE(panel->list().isEmpty()) << "deleting the last card hides the panel";
  EXPECT_TRUE(panel->isSlidingOut());
  for (const auto& group : panel->list().closings())
    EXPECT_EQ(std::count(group.begin(), group.end(), older), 0) << "a deleted capture is never restored";
}

TEST_F(Panel, SixCardsShowAndASeventhCountsInTheMoreRow) {
  for (int i = 1; i <= 7; ++i) showShot(QStringLiteral("Shot %1").arg(i));
  EXPECT_EQ(panel->list().items().size(), 6u);
  ASSERT_TRUE(panel->moreRow()->isVisibleTo(panel->root()));
  EXPECT_EQ(panel->moreRow()->text(), QStringLiteral("+1 more in History"));
  EXPECT_EQ(panel->window()->height(), 677);
  EXPECT_TRUE(panel->header()->isVisibleTo(panel->root()));
}

TEST_F(Panel, CloseAllThenRestoreBringsTheCardsBackInTheirOrder) {
  for (int i = 1; i <= 4; ++i) showShot(QStringLiteral("Shot %1").arg(i));
  const auto before = titles();
  panel->closeAll();
  timers.advance(200ms);
  ASSERT_TRUE(panel->restoreRecentlyClosed());
  EXPECT_EQ(titles(), before);
  EXPECT_TRUE(panel->window()->isVisible());
}

TEST_F(Panel, ClickingARowBringsItsCaptureToTheLargeCard) {
  const QUuid first = showShot(QStringLiteral("First"));
  showShot(QStringLiteral("Second"));
  ASSERT_TRUE(panel->row(first));
  panel->bringToFront(first);
  EXPECT_EQ(titles(), (std::vector<QString>{QStringLiteral("First"), QStringLiteral("Second")}));
  EXPECT_FALSE(panel->row(first));
}

TEST_F(Panel, AStoreChangeDropsTheCardOfADeletedCapture) {
  const QUuid first = showShot(QStringLiteral("First"));
  const QUuid second = showShot(QStringLiteral("Second"));
  ASSERT_TRUE(store.delete_(first));
  ASSERT_TRUE(processEventsUntil([&] { return panel->list().items().size() == 1; }));
  ASSERT_TRUE(store.delete_(second));
  ASSERT_TRUE(processEventsUntil([&] { return panel->list().isEmpty(); }));
  EXPECT_TRUE(panel->isSlidingOut());
}

TEST_F(Panel, TheClipboardSavingReachesTheCopiedCard) {
  const CaptureDocument made = screenshot(QStringLiteral("Copied"));
  panel->show(made, true, std::nullopt);
  ImageCompressor::ClipboardCompression report;
  report.changeCount = ClipboardRequest::clipboardChangeCount();
  report.saving = ImageCompressor::Outcome{QByteArray(65, 'x'), 100};
  NotificationCenter::defaultCenter().post(ImageCompressor::clipboardCompressedNotification(),
                                           QVariant::fromValue(report));
  ASSERT_TRUE(processEventsUntil([&] { return panel->list().items().front().saving.has_value(); }));
  EXPECT_EQ(*panel->list().items().front().saving, QStringLiteral("35% smaller"));
}

TEST_F(Panel, AMenuPausesTheCountdownUntilItCloses) {
  const QUuid id = showShot(QStringLiteral("A"));
  std::optional<bool> counting;
  QTimer::singleShot(50, [&] {
    counting = panel->deadline().has_value();
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  });
  panel->showMenu(id, panel->preview(), QPoint(12, 12));
  ASSERT_TRUE(counting);
  EXPECT_FALSE(*counting);
  EXPECT_TRUE(panel->deadline());
}

struct MenuRow {
  QString title;
  QKeySequence key;
  bool enabled;
};

std::vector<MenuRow> rowsOf(QMenu& menu) {
  std::vector<MenuRow> rows;
  for (QAction* action : menu.actions())
    rows.push_back({action->isSeparator() ? QStringLiteral("-") : action->text().replace(QStringLiteral("&&"), QStringLiteral("&")),
                    action->shortcut(), action->isEnabled()});
  return rows;
}

TEST_F(Panel, TheScreenshotMenuListsEveryActionWithItsKey) {
  const CaptureDocument made = screenshot(QStringLiteral("A"));
  ASSERT_TRUE(store.setRecognizedText(QStringLiteral("  \n "), std::nullopt, made.id, [] { return true; }));
  panel->show(made, false, std::nullopt);
  auto menu = panel->makeMenu(made.id);
  const auto rows = rowsOf(*menu);
  const std::vector<std::pair<QString, QString>> expected = {
      {"Copy Image", "Ctrl+C"}, {"Copy as File", ""}, {"Copy Recognized Text", "Ctrl+Shift+C"},
      {"Save As…", "Ctrl+Shift+S"}, {"Show in Folder", ""}, {"Copy Link", "Ctrl+L"}, {"Share…", ""},
      {"Print…", ""}, {"-", ""}, {"Open Editor", "Ctrl+E"}, {"Pin to Screen", "Ctrl+P"}, {"Beautify…", "Ctrl+B"},
      {"Recognize Text & QR Codes", "Ctrl+T"}, {"Preview", "Space"}, {"-", ""},
      {"Delete Screenshot", "Ctrl+Backspace"}, {"Close", "Ctrl+W"}, {"Restore Recently Closed", "Ctrl+Z"}};
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].title, expected[i].first);
    EXPECT_EQ(rows[i].key.toString(), expected[i].second) << expected[i].first.toStdString();
  }
  EXPECT_FALSE(rows[2].enabled) << "recognised text of only white space cannot be copied";
  EXPECT_FALSE(rows.back().enabled) << "nothing was closed yet";
  EXPECT_TRUE(rows[0].enabled);

  showShot(QStringLiteral("B"));
  panel->close(made.id);
  EXPECT_TRUE(rowsOf(*panel->makeMenu(panel->list().items().front().id)).back().enabled);
}

// "Delete Screenshot" must not read like "Close" beside it: its row is drawn in the danger colour.
TEST_F(Panel, TheDeleteItemOfBothMenusIsDrawnInTheDangerColour) {
  const QUuid shot = showShot(QStringLiteral("Shot"));
  const QUuid clip = recording(QStringLiteral("Clip")).id;
  const auto redIn = [](const QImage& image, const QRect& row, const QColor& danger) {
    int red = 0;
    for (int y = row.top(); y <= row.bottom(); ++y)
      for (int x = row.left(); x <= row.right(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (std::abs(c.red() - danger.red()) + std::abs(c.green() - danger.green()) + std::abs(c.blue() - danger.blue()) < 60)
          ++red;
      }
    return red;
  };
  for (const QUuid& id : {shot, clip}) {
    auto menu = panel->makeMenu(id);
    menu->adjustSize();
    const QImage shown = menu->grab().toImage();
    const double scale = shown.devicePixelRatio();
    const auto row = [&](const QString& title) {
      for (QAction* action : menu->actions())
        if (action->text() == title) {
          const QRect r = menu->actionGeometry(action);
          return QRect((QPointF(r.topLeft()) * scale).toPoint(), (QSizeF(r.size()) * scale).toSize());
        }
      return QRect();
    };
    const QColor danger = Theme::dangerText().resolve(effectiveAppearance(menu.get()));
    const QString remove = id == shot ? QStringLiteral("Delete Screenshot") : QStringLiteral("Delete Recording");
    EXPECT_GT(redIn(shown, row(remove), danger), 20) << remove.toStdString();
    EXPECT_EQ(redIn(shown, row(QStringLiteral("Close")), danger), 0);
  }
}

// A screen reader reaches the card's actions without the hover buttons; each acts on the newest card.
TEST_F(Panel, TheNewestCardsActionsReachAScreenReader) {
  QAccessibleInterface* preview = QAccessible::queryAccessibleInterface(panel->preview());
  ASSERT_TRUE(preview && preview->actionInterface());
  EXPECT_EQ(preview->role(), QAccessible::Graphic);
  const QStringList names = preview->actionInterface()->actionNames();
  const QStringList expected = {"Copy Image", "Save to Folder", "Open Editor", "Pin to Screen",
                                "Recognize Text & QR Codes", "Beautify", "Preview", "Copy Link", "Share…", "Close",
                                QAccessibleActionInterface::showMenuAction()};
  EXPECT_EQ(names, expected);
  const QStringList videoNames =
      QAccessible::queryAccessibleInterface(panel->videoCard())->actionInterface()->actionNames();
  EXPECT_EQ(videoNames, (QStringList{"Copy Video", "Save to Recordings Folder", "Edit & Export…", "Save as GIF",
                                     "Preview", "Copy Link", "Share…", "Close",
                                     QAccessibleActionInterface::showMenuAction()}));

  // Empty: answered, and nothing happens.
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  preview->actionInterface()->doAction(QStringLiteral("Copy Image"));
  preview->actionInterface()->doAction(QStringLiteral("Close"));
  processEventsUntil([] { return false; }, 100ms);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
  EXPECT_FALSE(panel->window()->isVisible());

  recording(QStringLiteral("Clip"));
  const QUuid shot = showShot(QStringLiteral("Shot"));
  EXPECT_TRUE(preview->text(QAccessible::Name).startsWith(QStringLiteral("Shot, ")));
  preview->actionInterface()->doAction(QStringLiteral("Copy Image"));
  ASSERT_TRUE(processEventsUntil([&] { return panel->list().item(shot)->copied; }));
  EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("image/png")));
}

// A row is a button: its press brings it to the card, its show-menu opens the menu at x 12, half-way down.
TEST_F(Panel, ARowIsAButtonWhosePressSelectsItAndWhoseMenuOpensBesideItsTitle) {
  settings.setOverlayCorner(OverlayCorner::bottomLeft);  // room to the right: the menu keeps its x
  const QUuid older = showShot(QStringLiteral("Older"));
  showShot(QStringLiteral("Newer"));
  QuickCompactRow* row = panel->row(older);
  ASSERT_NE(row, nullptr);
  QAccessibleInterface* element = QAccessible::queryAccessibleInterface(row);
  EXPECT_EQ(element->role(), QAccessible::Button);
  EXPECT_EQ(element->childCount(), 0) << "one element, not its labels";
  const QPoint expected = row->mapToGlobal(QPoint(12, row->height() / 2));
  std::optional<QRect> menuAt;
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      menuAt = menu->geometry();
      menu->close();
    }
  });
  probe.start(10);
  element->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
  ASSERT_TRUE(processEventsUntil([&] { return menuAt.has_value(); }));
  probe.stop();
  EXPECT_EQ(menuAt->x(), expected.x());
  // From the point down, or moved up as far as the screen's end asks.
  EXPECT_TRUE(menuAt->top() <= expected.y() && expected.y() <= menuAt->bottom() + 1)
      << menuAt->top() << " " << menuAt->bottom() << " " << expected.y();

  element->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  ASSERT_TRUE(processEventsUntil([&] { return panel->list().items().front().id == older; }));
}

// A recording's copy can end after the panel went; its completion must not touch the panel's store.
TEST_F(Panel, ARecordingCopyEndingAfterThePanelWentTouchesNothingOfIt) {
  const CaptureEntry clip = recording(QStringLiteral("Clip"));
  ASSERT_TRUE(store.setVideoEdit(nlohmann::json{{"trimStart", 1.5}}, clip.id));
  RecordingHooks::Rendered finish;
  RecordingHooks::renderShareable() = [&](const auto&, const auto&,
                                          RecordingHooks::Rendered done,
                                          RecordingHooks::Rendered) -> RecordingHooks::Withdrawal {
    finish = std::move(done);
    return {};
  };
  panel->show(*store.entry(clip.id));
  panel->copy(clip.id);
  ASSERT_TRUE(finish) << "the copy waits for its render";
  panel.reset();
  const auto rendered = AppPaths::home() / "rendered.mp4";
  std::ofstream(rendered) << "rendered";
  finish(rendered);
  EXPECT_TRUE(processEventsUntil([] { return QGuiApplication::clipboard()->mimeData()->hasUrls(); }));
  RecordingHooks::renderShareable() = nullptr;
}

TEST_F(Panel, TheLargePreviewAndTheVideoCardEachCarryAnUploadBadgeFollowingTheirCapture) {
  std::vector<std::pair<QWidget*, std::optional<QUuid>>> shown;
  std::vector<QWidget*> badges;
  panel->hooks.uploadBadge = [&](QWidget* parent) {
    auto* view = new QWidget(parent);
    badges.push_back(view);
    return QuickCapturePanel::Hooks::UploadBadge{view, [&shown, view](const std::optional<QUuid>& id) {
                                                   shown.emplace_back(view->parentWidget(), id);
                                                 }};
  };
  const CaptureEntry clip = recording(QStringLiteral("Clip"));
  panel->show(clip);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().first, static_cast<QWidget*>(panel->videoCard()->preview()));
  EXPECT_EQ(shown.back().second, clip.id);
  const QUuid shot = showShot(QStringLiteral("Shot"));
  EXPECT_EQ(shown.back().first, static_cast<QWidget*>(panel->preview()));
  EXPECT_EQ(shown.back().second, shot);

  // The badge covers none of the preview's controls or texts shown on hover, so each reads whole.
  QWidget* badge = badges.back();
  ASSERT_EQ(badge->parentWidget(), static_cast<QWidget*>(panel->preview()));
  int checked = 0;
  for (QWidget* control : panel->preview()->findChildren<QWidget*>()) {
    if (control == badge || control->objectName().isEmpty() || control->isHidden()) continue;
    const QRect frame(control->mapTo(panel->preview(), QPoint()), control->size());
    EXPECT_FALSE(frame.intersects(badge->geometry()))
        << control->objectName().toStdString() << " under the badge";
    ++checked;
  }
  EXPECT_GT(checked, 5);
}

TEST_F(Panel, TheRecordingMenuEnablesGIFAndSilentCopiesOnlyWithTheirExporters) {
  const CaptureEntry clip = recording(QStringLiteral("Clip"), true);
  panel->show(clip);
  const auto titlesAndStates = [&] {
    std::vector<std::pair<QString, bool>> out;
    for (const auto& row : rowsOf(*panel->makeMenu(clip.id))) out.emplace_back(row.title, row.enabled);
    return out;
  };
  auto rows = titlesAndStates();
  const std::vector<QString> expected = {"Copy Video", "Copy as GIF", "Copy Without Sound", "-", "Save…",
                                         "Show in Folder", "Copy Link", "Share…", "Edit & Export…",
                                         "Preview", "-", "Delete Recording", "Close", "Restore Recently Closed"};
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].first, expected[i]);
  EXPECT_FALSE(rows[1].second);
  EXPECT_FALSE(rows[2].second);

  RecordingHooks::makeGIF() = [](const auto&, const auto&, auto) {};
  RecordingHooks::renderShareable() = [](const auto&, const auto&, auto, auto) -> RecordingHooks::Withdrawal {
    return {};
  };
  rows = titlesAndStates();
  EXPECT_TRUE(rows[1].second);
  EXPECT_TRUE(rows[2].second) << "a recording with a microphone can be copied without sound";
  RecordingHooks::makeGIF() = nullptr;
  RecordingHooks::renderShareable() = nullptr;
}

// Copy Without Sound puts a copy of the render from the drag folder on the clipboard; when the drag folder cannot
// take it, the rendered movie itself goes there, kept, and no error shows.
TEST_F(Panel, CopyWithoutSoundPutsTheRenderOnTheClipboardEvenWhenTheDragFolderFails) {
  const auto restoreDragFolder = qScopeGuard([] { std::filesystem::remove_all(QuickDrag::directory()); });
  for (const bool dragFolderWorks : {true, false}) {
    SCOPED_TRACE(dragFolderWorks ? "drag folder works" : "drag folder is a file");
    std::filesystem::remove_all(QuickDrag::directory());
    if (!dragFolderWorks) {
      ASSERT_TRUE(FileOps::writeAtomically(QuickDrag::directory(), std::string_view("in the way")));
    }
    std::vector<QString> errors;
    CaptureUI::Presenter presenter;
    presenter.showNotice = [&](const CaptureNotice& notice) { errors.push_back(notice.message); };
    CaptureUI::setPresenter(presenter);
    const CaptureEntry clip = recording(QStringLiteral("Clip"), true);
    const auto rendered = AppPaths::home() / "muted.mp4";
    RecordingHooks::renderShareable() = [&](const auto&, const nlohmann::json& edit,
                                            RecordingHooks::Rendered done,
                                            RecordingHooks::Rendered) -> RecordingHooks::Withdrawal {
      EXPECT_TRUE(edit.value("mutesMicrophone", false));
      EXPECT_TRUE(FileOps::writeAtomically(rendered, std::string_view("silent")));
      done(rendered);
      return {};
    };
    QGuiApplication::clipboard()->clear();
    panel->show(clip);
    panel->copyMuted(clip.id);
    ASSERT_TRUE(processEventsUntil([] {
      const QMimeData* data = QGuiApplication::clipboard()->mimeData();
      return data && data->hasUrls();
    }));
    const std::filesystem::path copied =
        QGuiApplication::clipboard()->mimeData()->urls().value(0).toLocalFile().toStdString();
    EXPECT_EQ(*FileOps::readFile(copied), "silent");
    EXPECT_EQ(copied == rendered, !dragFolderWorks);
    EXPECT_EQ(std::filesystem::exists(rendered), !dragFolderWorks) << "a copied render goes, a kept one stays";
    EXPECT_TRUE(errors.empty());
    RecordingHooks::renderShareable() = nullptr;
    CaptureUI::setPresenter({});
  }
}

TEST_F(Panel, ARecordingIsSavedAndOfferedInTheRecordingsFolder) {
  const auto recordings = AppPaths::home() / "A";
  const auto pictures = AppPaths::home() / "B";
  std::filesystem::create_directories(recordings);
  std::filesystem::create_directories(pictures);
  settings.setRecordingFolder(recordings);
  settings.setSaveFolder(pictures);
  const CaptureEntry clip = recording(QStringLiteral("Clip"));
  const QString name = RecordingActions::fileName(clip, settings);
  RecordingHooks::makeGIF() = [](const std::filesystem::path&, const nlohmann::json&, RecordingHooks::Rendered done) {
    const auto gif = AppPaths::home() / "render.gif";
    EXPECT_TRUE(FileOps::writeAtomically(gif, std::string_view("GIF89a")));
    done(gif);
  };
  std::optional<std::filesystem::path> offered;
  RecordingPresenter::shared().chooseDestination = [&](const QString&, const QString&,
                                                       const std::optional<std::filesystem::path>& folder) {
    offered = folder;
    return std::optional<std::filesystem::path>();
  };
  const auto filesIn = [](const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& child : std::filesystem::directory_iterator(folder)) names.push_back(child.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  };

  const std::vector<std::string> saved{(name + ".gif").toStdString(), (name + ".mp4").toStdString()};
  panel->save(clip.id);
  panel->saveGIF(clip.id);
  EXPECT_TRUE(processEventsUntil([&] { return filesIn(recordings) == saved; }));
  EXPECT_TRUE(filesIn(pictures).empty());
  panel->saveAs(clip.id);
  EXPECT_EQ(offered, recordings);
  RecordingHooks::makeGIF() = nullptr;
  RecordingPresenter::shared().chooseDestination = nullptr;
}

// The card's Save after automatic saving wrote the capture: the toast names that file and no copy appears
// beside it.
TEST_F(Panel, SaveAfterAutomaticSavingKeepsTheOneFile) {
  settings.setSaveAfterCapture(true);
  settings.setFilenameTemplate(QStringLiteral("Shot"));
  // Every toast comes here, the automatic save's too: a shown one would stay active into the next test.
  std::optional<QString> toast;
  bool saving = false;
  DeliveryHooks::shared().showToast = [&](const QString&, const std::optional<QString>& detail, const QString&,
                                          double) {
    if (saving) toast = detail.value_or(QString());
  };
  const auto unhook = qScopeGuard([] { DeliveryHooks::shared().showToast = nullptr; });
  CaptureDocument shot = documentWith(QSize(40, 30), QSizeF(40, 30));
  CaptureActions::deliver(shot, std::nullopt, ClipboardRequest::begin(), false, store, settings);
  const auto filesIn = [](const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& child : std::filesystem::directory_iterator(folder)) names.push_back(child.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  };
  ASSERT_EQ(filesIn(saveFolder), std::vector<std::string>{"Shot.png"});
  saving = true;
  panel->save(shot.id);
  ASSERT_TRUE(processEventsUntil([&] { return toast.has_value(); }));
  EXPECT_EQ(*toast, QStringLiteral("Shot.png"));
  EXPECT_EQ(filesIn(saveFolder), std::vector<std::string>{"Shot.png"});
}

TEST_F(Panel, QuickLookPausesTheCountdownAndEndsWhenItsWindowCloses) {
  const QUuid id = showShot(QStringLiteral("A"));
  panel->quickLook(id);
  ASSERT_TRUE(panel->quickLookWindow());
  EXPECT_TRUE(panel->quickLookWindow()->isVisible());
  EXPECT_FALSE(panel->quickLookWindow()->picture().isNull());
  EXPECT_EQ(panel->quickLookWindow()->windowTitle(), QStringLiteral("A"));
  EXPECT_FALSE(panel->deadline());
  EXPECT_TRUE(panel->window()->takesKey());

  panel->quickLook(id);  // toggles it off
  EXPECT_FALSE(panel->quickLookID());
  EXPECT_FALSE(panel->window()->takesKey());
  EXPECT_TRUE(panel->deadline());
}

TEST_F(Panel, HoverKeysActOnTheCardUnderThePointer) {
  const QUuid older = showShot(QStringLiteral("Older"));
  const QUuid newer = showShot(QStringLiteral("Newer"));
  pointerAt = panel->row(older)->mapToGlobal(panel->row(older)->rect().center());
  panel->setHovered(true);
  EXPECT_TRUE(panel->hoverKeysOn());
  EXPECT_EQ(panel->hoveredCardID(), older);

  panel->handleHoverKey(QuickHoverKey::delete_);
  ASSERT_TRUE(panel->deletingID());
  panel->handleHoverKey(QuickHoverKey::escape);
  EXPECT_FALSE(panel->deletingID()) << "Escape only withdraws the question";
  EXPECT_EQ(panel->list().items().size(), 2u);

  pointInside();
  pointerAt = panel->preview()->mapToGlobal(panel->preview()->rect().center());
  panel->handleHoverKey(QuickHoverKey::escape);
  EXPECT_FALSE(panel->list().item(newer)) << "Escape without a question closes the hovered card";
  panel->handleHoverKey(QuickHoverKey::restore);
  EXPECT_TRUE(panel->list().item(newer));

  pointerAt = QPoint(-5000, -5000);
  panel->handleHoverKey(QuickHoverKey::close);
  EXPECT_EQ(panel->list().items().size(), 2u) << "a key that arrives after the pointer left does nothing";
  EXPECT_FALSE(panel->hoverKeysOn());
}

TEST_F(Panel, AHorizontalSwipeThrowsACardAwayAndAVerticalOneNeverSwipes) {
  const QUuid older = showShot(QStringLiteral("Older"));
  showShot(QStringLiteral("Newer"));
  const QPointF onRow = QRectF(panel->row(older)->geometry()).center();
  using Phase = QuickCapturePanel::ScrollPhase;

  EXPECT_TRUE(panel->handleScrollPhase(Phase::began, 1, 4, onRow, 1.0));
  EXPECT_FALSE(panel->handleScrollPhase(Phase::changed, 1, 4, onRow, 1.01)) << "mostly vertical: not taken";
  EXPECT_FALSE(panel->handleScrollPhase(Phase::changed, 40, 0, onRow, 1.02)) << "nor later in the same gesture";
  EXPECT_FALSE(panel->swipe());
  EXPECT_FALSE(panel->handleScrollPhase(Phase::ended, 0, 0, onRow, 1.03));

  EXPECT_TRUE(panel->handleScrollPhase(Phase::began, 4, 0, onRow, 2.0));
  EXPECT_TRUE(panel->handleScrollPhase(Phase::changed, 4, 0, onRow, 2.01));
  ASSERT_TRUE(panel->swipe());
  EXPECT_FALSE(panel->deadline()) << "a swipe pauses the countdown";
  EXPECT_TRUE(panel->handleScrollPhase(Phase::changed, 150, 0, onRow, 2.5));
  EXPECT_EQ(panel->row(older)->x(), 16 + 158);
  EXPECT_TRUE(panel->handleScrollPhase(Phase::ended, 0, 0, onRow, 2.6));
  EXPECT_EQ(panel->swipeLeavingID(), older);
  timers.advance(300ms);
  EXPECT_FALSE(panel->list().item(older));
  EXPECT_EQ(panel->list().items().size(), 1u);
  EXPECT_TRUE(panel->canRestore());
}

TEST_F(Panel, WithNoCardTheNewestActionsDoNothing) {
  panel->closeNewest();
  panel->copy(std::nullopt);
  panel->save(std::nullopt);
  panel->edit(std::nullopt);
  EXPECT_FALSE(panel->window()->isVisible());
  EXPECT_FALSE(panel->restoreRecentlyClosed());
}

// Projects are read on the capture-work queue: the action returns before the read, and the card goes only once
// the editor has the project; an unreadable project is reported and its card stays.
TEST_F(Panel, EditReadsTheProjectOffTheInterfaceThreadAndAFailureKeepsTheCard) {
  const QUuid good = showShot(QStringLiteral("Good"));
  const QUuid damaged = showShot(QStringLiteral("Damaged"));
  {
    QFile project(QString::fromStdString(store.fileURL(damaged, CaptureFiles::project).string()));
    ASSERT_TRUE(project.open(QIODevice::WriteOnly | QIODevice::Truncate));
    project.write("{not a project");
  }
  std::vector<QUuid> opened;
  std::vector<std::optional<QuickCapturePanel::EditorPane>> panes;
  panel->hooks.openEditor = [&](const CaptureDocument& document, std::optional<QuickCapturePanel::EditorPane> pane) {
    opened.push_back(document.id);
    panes.push_back(pane);
  };
  std::vector<QString> errors;
  CaptureUI::Presenter presenter;
  presenter.showNotice = [&](const CaptureNotice& notice) { errors.push_back(notice.message); };
  CaptureUI::setPresenter(presenter);

  panel->edit(good, QuickCapturePanel::EditorPane::beautify);
  EXPECT_TRUE(opened.empty()) << "the project was read on the interface thread";
  EXPECT_EQ(CaptureWork::pendingCount(), 1);
  ASSERT_TRUE(processEventsUntil([&] { return !opened.empty(); }));
  EXPECT_EQ(opened, std::vector<QUuid>{good});
  EXPECT_EQ(panes.at(0), QuickCapturePanel::EditorPane::beautify);
  EXPECT_FALSE(panel->list().item(good));

  panel->edit(damaged);
  ASSERT_TRUE(processEventsUntil([&] { return !errors.empty(); }));
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_TRUE(panel->list().item(damaged)) << "a project that cannot be read keeps its card";
  CaptureUI::setPresenter({});
}

}  // namespace
}  // namespace pictavo
