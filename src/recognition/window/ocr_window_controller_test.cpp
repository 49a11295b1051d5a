#include "recognition/window/ocr_window_controller.h"

#include "foundation/settings/app_settings.h"
#include "foundation/widgets/accessibility/announcement.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/kept_settings.h"
#include "recognition/ocr_language_choice.h"
#include "recognition/recognition_cancellation.h"
#include "recognition/recognition_helper_pool.h"
#include "recognition/vision_engine.h"
#include "recognition/window/ocr_image_canvas.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace pictavo {
namespace {

using State = OCRWindowController::State;

}  // namespace

// Stands in for the desktop's URL handlers.
class URLCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
  Q_INVOKABLE void open(const QUrl& url) { opened << url; }
};

namespace {

RecognizedBlock block(const QString& text, QRectF box, QStringList lines = {}) {
  if (lines.isEmpty()) lines = {text};
  return {text, box, lines};
}

CaptureRecognitionResult threeBlocks() {
  return {{block(QStringLiteral("Alpha"), {0.1, 0.8, 0.5, 0.1}),
           block(QStringLiteral("Beta gamma"), {0.1, 0.5, 0.5, 0.1}, {QStringLiteral("Beta"), QStringLiteral("gamma")}),
           block(QStringLiteral("Delta"), {0.1, 0.2, 0.5, 0.1})},
          {}};
}

// A recogniser the test answers: each call takes the next scripted outcome once the gate is open.
struct Script {
  std::mutex mutex;
  std::condition_variable opened;
  bool open = true;
  std::deque<Recognized<CaptureRecognitionResult>> answers;
  std::vector<RecognitionLanguages> asked;
  std::vector<bool> cancelledWhenAnswered;

  void setOpen(bool value) {
    std::lock_guard lock(mutex);
    open = value;
    opened.notify_all();
  }
  int calls() {
    std::lock_guard lock(mutex);
    return int(asked.size());
  }
};

OCRWindowController::Recognize scripted(const std::shared_ptr<Script>& script) {
  return [script](const QImage&, const RecognitionLanguages& languages, RecognitionCancellation& token) {
    std::unique_lock lock(script->mutex);
    script->asked.push_back(languages);
    script->opened.wait(lock, [&] { return script->open; });
    Recognized<CaptureRecognitionResult> answer = CaptureRecognitionResult::empty();
    if (!script->answers.empty()) {
      answer = script->answers.front();
      script->answers.pop_front();
    }
    script->cancelledWhenAnswered.push_back(token.isCancelled());
    return answer;
  };
}

QImage picture() {
  QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  return image;
}

class OCRWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setAnnouncementObserver([this](const QString& text, AnnouncementPriority) { announced.push_back(text); });
  }
  void TearDown() override { setAnnouncementObserver({}); }

  OCRWindowController& make() {
    controller = std::make_unique<OCRWindowController>(AppSettings::shared(), scripted(script));
    return *controller;
  }
  bool settle() {
    return processEventsUntil([this] { return controller->state().kind != State::Kind::recognizing; });
  }
  void showWith(Recognized<CaptureRecognitionResult> answer, const QImage& image = picture()) {
    script->answers.push_back(std::move(answer));
    controller->show(image, QStringLiteral("Test"));
    ASSERT_TRUE(settle());
  }
  void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(controller->canvas(), &event);
  }

  testing::KeptSettings keptChoices{AppSettings::shared().defaults()};
  std::shared_ptr<Script> script = std::make_shared<Script>();
  std::unique_ptr<OCRWindowController> controller;
  std::vector<QString> announced;
};

TEST_F(OCRWindowTest, AStaleRunsOutcomeIsDroppedAndItsTokenCancelled) {
  make();
  script->setOpen(false);
  script->answers = {CaptureRecognitionResult{{block(QStringLiteral("old"), {0, 0, 1, 1})}, {}}, threeBlocks()};
  controller->show(picture());
  controller->show(picture());
  EXPECT_EQ(controller->state().kind, State::Kind::recognizing);
  script->setOpen(true);
  ASSERT_TRUE(processEventsUntil([&] { return controller->state().kind == State::Kind::done; }));
  ASSERT_TRUE(processEventsUntil([&] { return script->calls() == 2 && OCRWindowController::queue().idle(); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(controller->result(), threeBlocks());
  EXPECT_EQ(script->cancelledWhenAnswered, (std::vector<bool>{true, false}));
}

TEST_F(OCRWindowTest, ClosingDuringARunDropsItsResultAndForgetsTheImage) {
  make();
  script->setOpen(false);
  script->answers = {threeBlocks()};
  controller->show(picture());
  controller->window()->close();
  script->setOpen(true);
  ASSERT_TRUE(processEventsUntil([&] { return OCRWindowController::queue().idle(); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(controller->state().kind, State::Kind::idle);
  EXPECT_TRUE(controller->result().isEmpty());
  EXPECT_TRUE(controller->canvas()->image().isNull());
}

TEST_F(OCRWindowTest, OutcomesBecomeStatesAndAnnouncements) {
  const CaptureRecognitionResult codesOnly{{}, {{QStringLiteral("https://example.com"), {0, 0, 0.2, 0.2}},
                                                {QStringLiteral("hello"), {0.5, 0.5, 0.2, 0.2}}}};
  struct Case {
    Recognized<CaptureRecognitionResult> outcome;
    State state;
    QString announcement;
    bool copyable;
  };
  const Case cases[] = {
      {threeBlocks(), {State::Kind::done, {}}, QStringLiteral("Text · 3 blocks"), true},
      {CaptureRecognitionResult{{block(QStringLiteral("One"), {0, 0, 1, 1})}, {}}, {State::Kind::done, {}},
       QStringLiteral("Text · 1 blocks"), true},
      {codesOnly, {State::Kind::done, {}}, QStringLiteral("QR Codes · 2"), false},
      {CaptureRecognitionResult::empty(), {State::Kind::empty, {}}, QStringLiteral("No text or QR code found"), false},
      {std::unexpected(RecognitionError::failed(QStringLiteral("Engine broke"))), {State::Kind::failed, QStringLiteral("Engine broke")},
       QStringLiteral("Recognition failed"), false},
  };
  make();
  for (const Case& c : cases) {
    announced.clear();
    showWith(c.outcome);
    EXPECT_EQ(controller->state(), c.state);
    ASSERT_FALSE(announced.empty());
    EXPECT_EQ(announced.back(), c.announcement);
    EXPECT_EQ(controller->canCopy(), c.copyable) << c.announcement.toStdString();
  }
}

TEST_F(OCRWindowTest, AReadingTheRecogniserFailsShowsRecognitionFailed) {
  RecognitionHelper::stopUsingHelpers(QStringLiteral("the test recognises in process"));
  VisionEngine::setShared(VisionEngine::tesseract([] { return -1; }));
  controller = std::make_unique<OCRWindowController>(AppSettings::shared());
  controller->show(picture(), QStringLiteral("Test"));
  ASSERT_TRUE(settle());
  EXPECT_EQ(controller->state().kind, State::Kind::failed);
  ASSERT_FALSE(announced.empty());
  EXPECT_EQ(announced.back(), QStringLiteral("Recognition failed"));
  VisionEngine::setShared(VisionEngine::tesseract());
}

TEST_F(OCRWindowTest, AnImageWithoutABitmapFailsAtOnceAndRetryFailsTheSameWay) {
  make();
  controller->show(QImage());
  const State expected{State::Kind::failed, QStringLiteral("The image couldn't be read or rendered.")};
  EXPECT_EQ(controller->state(), expected);
  controller->retry();
  EXPECT_EQ(controller->state(), expected);
  EXPECT_EQ(script->calls(), 0);
}

TEST_F(OCRWindowTest, ChoosingTheSameLanguageStartsNothingUnlessTheLastRunFailed) {
  make();
  showWith(threeBlocks());
  auto choose = [&](int index) {
    controller->languagePopup()->setCurrentIndex(index);
    controller->languageChanged();
    settle();
  };
  choose(4);  // another language re-reads
  EXPECT_EQ(script->calls(), 2);
  EXPECT_EQ(controller->activeLanguages(), RecognitionLanguages({QStringLiteral("en-US")}, false));
  choose(4);
  EXPECT_EQ(script->calls(), 2);
  script->answers.push_back(std::unexpected(RecognitionError::failed(QStringLiteral("x"))));
  choose(3);
  EXPECT_EQ(controller->state().kind, State::Kind::failed);
  choose(3);
  EXPECT_EQ(script->calls(), 4);
  EXPECT_EQ(OCRSettings::ocrLanguage(AppSettings::shared()), 3);
}

TEST_F(OCRWindowTest, TheStoredChoicesAreReadLeniently) {
  struct Case {
    std::optional<UserDefaults::Value> language;
    int menuIndex;
  };
  const Case cases[] = {{std::nullopt, 0}, {UserDefaults::Value{std::int64_t{7}}, 4},
                        {UserDefaults::Value{std::int64_t{-2}}, 0}, {UserDefaults::Value{QStringLiteral("3")}, 0},
                        {UserDefaults::Value{std::int64_t{2}}, 2}};
  for (const Case& c : cases) {
    AppSettings::shared().set(c.language, QStringLiteral("OCRLanguage"), false);
    OCRWindowController window(AppSettings::shared(), scripted(script));
    EXPECT_EQ(window.languagePopup()->currentIndex(), c.menuIndex);
  }
  EXPECT_TRUE(OCRWindowController(AppSettings::shared(), scripted(script)).lineBreakSwitch()->isChecked());
  // Instant text falls back to the automatic languages for an index outside the menu.
  AppSettings::shared().set(UserDefaults::Value{std::int64_t{7}}, QStringLiteral("OCRLanguage"), false);
  EXPECT_EQ(OCRLanguageChoice::stored(AppSettings::shared()), RecognitionLanguages::automatic());
}

TEST_F(OCRWindowTest, TheWindowsSettingsAreWrittenWithoutTheChangeNotice) {
  int notices = 0;
  const auto observation = AppSettings::shared().notificationCenter().addObserver(
      AppSettings::didChangeNotification(), [&](const auto&) { ++notices; });
  make();
  showWith(threeBlocks());
  controller->languagePopup()->setCurrentIndex(1);
  controller->languageChanged();
  controller->lineBreakSwitch()->setChecked(false);
  settle();
  EXPECT_EQ(notices, 0);
  EXPECT_FALSE(OCRSettings::ocrKeepsLineBreaks(AppSettings::shared()));
}

TEST_F(OCRWindowTest, ArrowsWalkTheBlocksWithoutWrappingAndSpaceCopies) {
  make();
  showWith(threeBlocks());
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  press(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  EXPECT_FALSE(controller->selectedBlock());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

  press(Qt::Key_Up);
  EXPECT_EQ(controller->selectedBlock(), 2);
  press(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  EXPECT_EQ(controller->copiedBlock(), 2);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Delta"));
  announced.clear();
  press(Qt::Key_Down);  // the last block stays selected, its copied mark goes
  EXPECT_EQ(controller->selectedBlock(), 2);
  EXPECT_FALSE(controller->copiedBlock());
  EXPECT_EQ(announced, std::vector<QString>{QStringLiteral("Delta")});

  press(Qt::Key_Up, Qt::ShiftModifier);
  press(Qt::Key_Left);
  press(Qt::Key_Left);
  EXPECT_EQ(controller->selectedBlock(), 0);
  for (const auto modifiers : {Qt::ShiftModifier, Qt::KeypadModifier}) {
    press(Qt::Key_Space, modifiers, QStringLiteral(" "));
    EXPECT_FALSE(controller->copiedBlock());
  }
  press(Qt::Key_Right);
  press(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Beta\ngamma"));
}

TEST_F(OCRWindowTest, EscapeClosesTheWindow) {
  make();
  showWith(threeBlocks());
  ASSERT_TRUE(controller->window()->isVisible());
  press(Qt::Key_Escape, Qt::ShiftModifier);
  EXPECT_TRUE(controller->window()->isVisible());
  press(Qt::Key_Escape);
  EXPECT_FALSE(controller->window()->isVisible());
}

TEST_F(OCRWindowTest, WithoutANewResultTheArrowsGoNowhere) {
  make();
  showWith(CaptureRecognitionResult::empty());
  EXPECT_EQ(controller->canvas()->focusPolicy(), Qt::NoFocus);
  controller->moveSelection(+1);
  EXPECT_FALSE(controller->selectedBlock());
}

TEST_F(OCRWindowTest, CopiedTextFollowsTheLineBreakSwitchAndTheResultStays) {
  make();
  showWith(threeBlocks());
  controller->lineBreakSwitch()->setChecked(false);
  controller->copyBlock(1);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Beta gamma"));
  controller->lineBreakSwitch()->setChecked(true);
  controller->copyBlock(1);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Beta\ngamma"));
  EXPECT_EQ(controller->result(), threeBlocks());
}

TEST_F(OCRWindowTest, EditCopyTakesTheSelectedBlockElseEverything) {
  make();
  showWith(threeBlocks());
  controller->copy();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), threeBlocks().text(true));
  controller->selectBlock(2, false);
  controller->copy();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Delta"));
  EXPECT_EQ(controller->copiedBlock(), 2);
}

TEST_F(OCRWindowTest, CodeActionsOpenOnlyPlainWebLinksAndIgnoreStaleTags) {
  URLCatcher handler;
  for (const char* scheme : {"http", "https", "file", "javascript", "mailto"}) {
    QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &handler, "open");
  }
  make();
  showWith(CaptureRecognitionResult{{},
                                    {{QStringLiteral("file:///etc/passwd"), {0, 0, 0.1, 0.1}},
                                     {QStringLiteral("javascript:alert(1)"), {0.2, 0, 0.1, 0.1}},
                                     {QStringLiteral("https://example.com/a?b=1"), {0.4, 0, 0.1, 0.1}}}});
  for (int i : {0, 1, 2, 3, -1}) controller->openCode(i);
  EXPECT_EQ(handler.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.com/a?b=1"))});
  QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
  controller->copyCode(3);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
  controller->copyCode(1);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("javascript:alert(1)"));
  for (const char* scheme : {"http", "https", "file", "javascript", "mailto"}) {
    QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
  }
}

}  // namespace
}  // namespace pictavo

#include "ocr_window_controller_test.moc"
