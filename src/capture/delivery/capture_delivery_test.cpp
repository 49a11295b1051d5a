#include "capture/delivery/capture_actions.h"

#include "capture/delivery/delivery_settings.h"
#include "capture/delivery/delivery_test_support.h"
#include "capture/store/capture_work.h"
#include "imagelib/bridge/image_compression.h"
#include "platform/dispatch/foreground_work.h"
#include "platform/testing/event_loop.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace pictavo {
namespace {

using namespace testsupport;
using Strings = std::vector<std::string>;

struct Delivery : DeliveryFixture {
  DeliveryRecorder recorder;

  std::optional<CaptureDocument> deliver(std::optional<AfterCapture> then = std::nullopt) {
    return CaptureActions::deliver(document, then, ClipboardRequest::begin(), false, store, settings);
  }
  bool stored() const { return store.entry(document.id).has_value(); }
  // Makes the history refuse writes: its folder is a file.
  void breakHistory() {
    std::filesystem::create_directories(store.directory().parent_path());
    FileOps::writeAtomically(store.directory(), std::string_view("not a folder"));
  }
};

TEST_F(Delivery, ThePlanFollowsTheChoiceOrTheSettings) {
  const struct {
    std::optional<AfterCapture> then;
    bool copySetting, saveSetting, editorSetting;
    bool copy, save, pin, openEditor;
  } rows[] = {
      {std::nullopt, true, false, false, true, false, false, false},
      {std::nullopt, false, true, true, false, true, false, true},
      {AfterCapture::copy, false, true, true, true, false, false, false},
      {AfterCapture::save, true, false, true, false, true, false, false},
      {AfterCapture::pin, true, true, true, false, false, true, false},
      {AfterCapture::edit, true, true, true, false, false, false, false},
  };
  for (const auto& row : rows) {
    settings.setCopyAfterCapture(row.copySetting);
    settings.setSaveAfterCapture(row.saveSetting);
    settings.setOpenEditorAfterCapture(row.editorSetting);
    settings.setShowQuickOverlay(true);
    const auto plan = CaptureActions::plan(row.then, settings);
    EXPECT_EQ(std::tuple(plan.copy, plan.save, plan.pin, plan.openEditor, plan.quickOverlay),
              std::tuple(row.copy, row.save, row.pin, row.openEditor, true))
        << (row.then ? int(*row.then) : -1);
  }
}

TEST_F(Delivery, AnUneditedCaptureIsStoredAndCopiedAsItsOwnPNG) {
  settings.setCopyAfterCapture(true);
  std::vector<QUuid> completed;
  auto observation = NotificationCenter::defaultCenter().addObserver(
      CaptureStore::completedNotification, [&](const Notification& n) { completed.push_back(n.object.value<QUuid>()); });
  EXPECT_EQ(deliver(), document);
  EXPECT_TRUE(stored());
  EXPECT_EQ(clipboardPNG(), document.basePNG) << "no re-encoding";
  EXPECT_EQ(recorder.copied.details, std::vector<QString>{QStringLiteral("40 × 30")});
  EXPECT_EQ(completed, std::vector<QUuid>{document.id});
}

// Filing blocks here until the clipboard holds the picture: the copy must never wait for the save.
TEST_F(Delivery, TheClipboardIsOfferedBeforeTheCaptureIsFiledAndSaved) {
  settings.setCopyAfterCapture(true);
  settings.setSaveAfterCapture(true);
  std::mutex mutex;
  std::condition_variable changed;
  bool offered = false;
  CaptureStore::setCrashPointForTesting([&](std::string_view) {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, std::chrono::seconds(40), [&] { return offered; });
  });
  bool delivered = false;
  const auto release = CaptureWork::hold();  // queued, as a large capture is
  CaptureActions::deliver(document, std::nullopt, ClipboardRequest::begin(), false, store, settings,
                          [&](const std::optional<CaptureDocument>&) { delivered = true; });
  release();
  processEventsUntil([&] { return !clipboardPNG().isEmpty() || delivered; });
  const bool copiedFirst = !delivered && clipboardPNG() == document.basePNG;
  {
    std::lock_guard lock(mutex);
    offered = true;
  }
  changed.notify_all();
  EXPECT_TRUE(processEventsUntil([&] { return delivered; }));
  CaptureStore::setCrashPointForTesting({});
  EXPECT_TRUE(copiedFirst);
  EXPECT_TRUE(stored());
  EXPECT_EQ(filesIn(saveFolder).size(), 1u);
  EXPECT_EQ(clipboardPNG(), document.basePNG);
  EXPECT_EQ(recorder.all(), Strings{"Copied"}) << "copied once";
}

// The saved file is written before the interface thread hands the copy to its compression. Its own compression
// must wait for the copy's from the start and take its output, or it optimises the same picture a second time.
TEST_F(Delivery, ASavedFileWrittenBeforeTheCopyIsHandedOverWaitsForTheCopysCompression) {
  settings.setCopyAfterCapture(true);
  settings.setSaveAfterCapture(true);
  CompressionSettings::setCompressImages(settings, true);
  CompressionSettings::setCompressLossless(settings, true);
  bool delivered = false;
  const auto release = CaptureWork::hold();  // queued, as a large capture is
  CaptureActions::deliver(document, std::nullopt, ClipboardRequest::begin(), false, store, settings,
                          [&](const std::optional<CaptureDocument>&) { delivered = true; });
  release();
  // No event runs here, so the copy is not yet handed over when the file appears.
  const auto savedFile = [&]() -> std::optional<std::filesystem::path> {
    for (const auto& file : filesIn(saveFolder))
      if (file.extension() == ".png") return file;
    return std::nullopt;
  };
  waitUntil([&] { return savedFile().has_value(); }, std::chrono::seconds(60));
  const auto file = savedFile();
  ASSERT_TRUE(file);
  EXPECT_TRUE(ForegroundWork::anyOpen()) << "the file's compression would not wait for the copy's";
  EXPECT_EQ(FileOps::readFile(*file).value(), document.basePNG.toStdString());

  const auto bytes = [&] { return QByteArray::fromStdString(FileOps::readFile(*file).value_or(std::string())); };
  ASSERT_TRUE(processEventsUntil([&] { return delivered && clipboardPNG() != document.basePNG; }));
  ASSERT_TRUE(processEventsUntil([&] { return bytes() != document.basePNG; }));
  EXPECT_EQ(bytes(), clipboardPNG()) << "the copy's output, once";
  EXPECT_LT(clipboardPNG().size(), document.basePNG.size());
}

TEST_F(Delivery, WhatIsShownAfterwardsFollowsThePlan) {
  const struct {
    const char* name;
    std::optional<AfterCapture> then;
    bool copy, save, editor, panel;
    Strings shown;
  } rows[] = {
      {"editor wins over panel and toasts", std::nullopt, true, true, true, true, {"editor"}},
      {"copy and save without panel", std::nullopt, true, true, false, false, {"Copied"}},
      {"panel", std::nullopt, true, false, false, true, {"panel copied"}},
      {"explicit copy never shows the panel", AfterCapture::copy, false, false, false, true, {"Copied"}},
      {"pin", AfterCapture::pin, false, false, false, true, {"pin"}},
      {"edit", AfterCapture::edit, false, false, false, true, {"editor"}},
  };
  for (const auto& row : rows) {
    DeliveryRecorder seen;
    seen.recordPanel();
    if (!row.panel) DeliveryHooks::shared().showQuickPanel = {};
    settings.setCopyAfterCapture(row.copy);
    settings.setSaveAfterCapture(row.save);
    settings.setOpenEditorAfterCapture(row.editor);
    settings.setShowQuickOverlay(row.panel);
    document.id = QUuid::createUuid();
    deliver(row.then);
    EXPECT_EQ(seen.all(), row.shown) << row.name;
  }
}

TEST_F(Delivery, ExplicitSaveWritesTheFileAndSaysSo) {
  settings.setFilenameTemplate(QStringLiteral("Shot {title}"));
  deliver(AfterCapture::save);
  EXPECT_EQ(filesIn(saveFolder), std::vector{saveFolder / "Shot Screenshot.png"});
  EXPECT_EQ(recorder.all(), Strings{"Saved Shot Screenshot.png"});
}

TEST_F(Delivery, TallAndScrollingCapturesReachThePanelWithoutAPreview) {
  recorder.recordPanel();
  settings.setShowQuickOverlay(true);
  const struct {
    QSize pixels;
    std::optional<CaptureKind> kind;
    bool preview;
  } rows[] = {{{40, 30}, CaptureKind::area, true},
              {{20, 60}, CaptureKind::area, false},
              {{40, 30}, CaptureKind::scrolling, false},
              {{40, 30}, std::nullopt, true}};
  for (const auto& row : rows) {
    document = documentWith(row.pixels, QSizeF(row.pixels));
    document.kind = row.kind;
    recorder.panelPreview.reset();
    deliver();
    EXPECT_EQ(recorder.panelPreview.has_value(), row.preview) << row.pixels.width() << "x" << row.pixels.height();
  }
  document = documentWith(QSize(1800, 900), QSizeF(1800, 900));
  deliver();
  ASSERT_TRUE(recorder.panelPreview);
  EXPECT_EQ(recorder.panelPreview->size(), QSize(900, 450));
}

TEST_F(Delivery, AStaleTicketCopiesNothingAndStaysSilent) {
  settings.setCopyAfterCapture(true);
  const ClipboardRequest ticket = ClipboardRequest::begin();
  QGuiApplication::clipboard()->setText(QStringLiteral("the user's own text"));
  CaptureActions::deliver(document, std::nullopt, ticket, false, store, settings);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("the user's own text"));
  EXPECT_TRUE(stored());
  EXPECT_TRUE(recorder.all().empty());
}

TEST_F(Delivery, ACaptureTheHistoryRefusedEndsOnTheClipboardOrInTheSaveFolder) {
  breakHistory();
  deliver();
  EXPECT_EQ(clipboardPNG(), document.basePNG);
  ASSERT_EQ(recorder.all().size(), 2u);
  EXPECT_TRUE(recorder.all()[0].starts_with("error ")) << "the history error is shown";
  EXPECT_EQ(recorder.all()[1], "Copied");

  // With the clipboard taken by the user meanwhile, the file goes to the save folder.
  DeliveryRecorder later;
  const ClipboardRequest ticket = ClipboardRequest::begin();
  QGuiApplication::clipboard()->setText(QStringLiteral("mine"));
  settings.setFilenameTemplate(QStringLiteral("{title}"));
  const auto kept = CaptureActions::deliver(document, std::nullopt, ticket, false, store, settings);
  EXPECT_EQ(kept, document);
  ASSERT_TRUE(processEventsUntil([&] { return !filesIn(saveFolder).empty(); }));
  EXPECT_EQ(filesIn(saveFolder), std::vector{saveFolder / "Screenshot.png"});
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("mine"));
}

TEST_F(Delivery, ARefusedCaptureOpensAsUnsavedWorkWhenTheEditorTakesIt) {
  breakHistory();
  recorder.recordUnsaved();
  settings.setCopyAfterCapture(true);
  const ClipboardRequest ticket = ClipboardRequest::begin();
  QGuiApplication::clipboard()->setText(QStringLiteral("mine"));
  CaptureActions::deliver(document, AfterCapture::copy, ticket, false, store, settings);
  EXPECT_EQ(recorder.shown.back(), "unsaved");
  EXPECT_TRUE(filesIn(saveFolder).empty());
}

TEST_F(Delivery, AnInvalidCaptureThatNothingKeptIsDropped) {
  breakHistory();
  document.logicalSize = QSizeF(0, 0);
  const ClipboardRequest ticket = ClipboardRequest::begin();
  QGuiApplication::clipboard()->setText(QStringLiteral("mine"));
  EXPECT_EQ(CaptureActions::deliver(document, std::nullopt, ticket, false, store, settings), std::nullopt);
}

struct NameQuestion : Delivery {
  std::vector<CaptureActions::Completion> unused;
  std::vector<DeliveryHooks::AnswerFileName> answers;
  std::vector<bool> discardable;
  NameQuestion() {
    settings.setSaveAfterCapture(true);
    settings.setValue(DeliverySettings::askForFileNameKey, true);
    settings.setFilenameTemplate(QStringLiteral("Shot {counter}"));
    settings.setValue(DeliverySettings::fileCounterKey, std::int64_t(7));
    DeliveryHooks::shared().askFileName = [this](const QString& suggested, const std::filesystem::path&,
                                                 bool canDiscard, DeliveryHooks::AnswerFileName answer) {
      EXPECT_EQ(suggested, QStringLiteral("Shot 7"));
      answers.push_back(std::move(answer));
      discardable.push_back(canDiscard);
    };
  }
  std::int64_t counter() const { return DeliverySettings::fileCounter(settings); }
};

TEST_F(NameQuestion, DiscardAfterTheDeliveryDeletesAtOnce) {
  deliver();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(discardable, std::vector<bool>{true});
  EXPECT_TRUE(stored());
  EXPECT_TRUE(filesIn(saveFolder).empty()) << "the question took the save over";
  answers[0](FileNameAnswer::discard());
  EXPECT_FALSE(stored());
  EXPECT_EQ(counter(), 7);
}

TEST_F(NameQuestion, DiscardBeforeAQueuedDeliveryDeletesRightAfterIt) {
  auto release = CaptureWork::hold();
  deliver();
  answers[0](FileNameAnswer::discard());
  bool delivered = false;
  CaptureWork::afterPending([&] { delivered = true; });
  release();
  ASSERT_TRUE(processEventsUntil([&] { return delivered; }));
  EXPECT_FALSE(stored());
}

TEST_F(NameQuestion, KeepLeavesTheEntryAndTheCounter) {
  deliver();
  answers[0](FileNameAnswer::keep());
  EXPECT_TRUE(stored());
  EXPECT_TRUE(filesIn(saveFolder).empty());
  EXPECT_EQ(counter(), 7);
}

TEST_F(NameQuestion, ANameWritesTheFileAndConsumesTheCounter) {
  deliver();
  answers[0](FileNameAnswer::name(QStringLiteral("Report {counter}.PNG")));
  EXPECT_EQ(filesIn(saveFolder), std::vector{saveFolder / "Report 7.png"});
  EXPECT_EQ(counter(), 8);
  EXPECT_TRUE(stored());
}

TEST_F(Delivery, AutoBeautifyNeverReplacesAStyleTheCaptureCarries) {
  settings.setAutoApplyBeautify(true);
  BeautifyStyle own;
  own.padding = 3;
  document.beautify = own;
  const auto delivered = CaptureActions::deliver(document, std::nullopt, ClipboardRequest::begin(), true, store, settings);
  ASSERT_TRUE(delivered && delivered->beautify);
  EXPECT_EQ(*delivered->beautify, own);
  document.beautify.reset();
  document.id = QUuid::createUuid();
  const auto styled = CaptureActions::deliver(document, std::nullopt, ClipboardRequest::begin(), true, store, settings);
  ASSERT_TRUE(styled && styled->beautify);
}

}  // namespace
}  // namespace pictavo
