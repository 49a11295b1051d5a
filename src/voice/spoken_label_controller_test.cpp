#include "voice/spoken_label_controller.h"

#include "app/test_pictures.h"
#include "editor/window/editor_scroll_view.h"
#include "foundation/widgets/layout/accessibility_audit.h"
#include "foundation/widgets/motion/animations.h"

#include "foundation/settings/app_settings_keys.h"
#include "foundation/settings/settings_test_support.h"
#include "voice/spoken_label_views.h"
#include "annotate/spoken_label_look.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/feedback/notice_center.h"
#include "platform/log/log.h"
#include "voice/voice_settings.h"

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWidget>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace std::chrono_literals;

// A canvas (400 × 300 unless resized) drawn at `zoom`; it outlines its shapes, for the pictures.
struct FakeCanvas : SpokenLabelCanvas {
  struct View : QWidget {
    FakeCanvas* canvas = nullptr;
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.fillRect(rect(), QColor(236, 238, 242));
      p.setPen(QPen(Qt::red, 2));
      for (const AnnotationItem& item : canvas->items) p.drawRect(canvas->viewRect(item.bounds()));
    }
  };
  View widget;
  std::vector<AnnotationItem> items;
  std::vector<AnnotationItem> labels;
  std::function<void(const AnnotationItem&)> finished;
  bool editing = false;
  double zoom = 1;
  QSizeF size{400, 300};
  std::vector<QRectF> reserved;

  FakeCanvas() {
    widget.canvas = this;
    widget.resize(400, 300);
  }
  void setShapeFinishedHandler(std::function<void(const AnnotationItem&)> h) override { finished = std::move(h); }
  std::vector<AnnotationItem> spokenLabelAnnotations() const override { return items; }
  void resize(QSizeF to) {
    size = to;
    widget.resize(to.toSize());
  }
  QRectF labelBounds() const override { return {QPointF(), size}; }
  QRectF viewRect(const QRectF& r) const override {
    return {r.x() * zoom, (size.height() - r.y() - r.height()) * zoom, r.width() * zoom, r.height() * zoom};
  }
  TextStyle labelTextStyle() const override { return TextStyle::plain; }
  bool editsText() const override { return editing; }
  void addSpokenLabel(const AnnotationItem& label) override {
    labels.push_back(label);
    items.push_back(label);
  }
  std::vector<QRectF> reservedRects() const override { return reserved; }
  std::optional<AnnotationTool> spokenLabelTool() const override { return AnnotationTool::rectangle; }
  QWidget* spokenLabelView() override { return &widget; }

  AnnotationItem draw(AnnotationTool tool, QPointF a = {100, 100}, QPointF b = {200, 160}) {
    AnnotationItem item(tool, RgbaColor{1, 0, 0, 0.5}, StrokeSize::medium, a, b);
    items.push_back(item);
    finished(item);
    return item;
  }
};

struct Microphone : SpeechMicrophone {
  void start(Chunk, Failed) override {}
  void stop() override {}
};

struct Stream : SpeechStream {
  void start(const QByteArray&) override {}
  void send(std::span<const std::int16_t>) override {}
  void finish() override {}
  void cancel() override {}
};

struct Local : LocalSpeechSource {
  std::vector<Stream*> streams;
  bool ready = true;
  void prepare() override {}
  bool isReady() const override { return ready; }
  QString whyNotReady() const override { return ready ? QString() : QStringLiteral("no model for ja-JP"); }
  std::unique_ptr<SpeechStream> makeStream() override {
    auto s = std::make_unique<Stream>();
    streams.push_back(s.get());
    return s;
  }
};

struct SpokenLabelControllerTest : testsupport::SettingsFileTest {
  ManualMainTimers timers;
  Local local;
  MicrophoneStatus status = MicrophoneStatus::authorized;
  VoiceKeyClient keys{std::nullopt, nullptr, [](auto done) { done(QString()); }};  // no relay: on this computer only
  FakeCanvas canvas;
  std::vector<std::function<void()>> listings;  // device listings asked for, not yet done
  SpokenLabelServices services;
  std::unique_ptr<SpokenLabelController> controller;

  SpokenLabelControllerTest() {
    SpokenLabelServices& s = services;
    s.microphoneStatus = [this] { return status; };
    s.requestMicrophone = [](std::function<void(bool)> done) { done(true); };
    s.refreshMicrophone = [this](std::function<void()> done) { listings.push_back(std::move(done)); };
    s.makeMicrophone = [] { return std::make_unique<Microphone>(); };
    s.keys = &keys;
    s.script = [](const QString& t) { return t; };
    s.local = &local;
    s.timers = &timers;
    controller = std::make_unique<SpokenLabelController>(canvas, settings_, s);
  }
  SpokenLabelSession& session(std::size_t i = 0) { return *controller->sessions().at(i); }
  std::vector<QString> notes() const {
    std::vector<QString> texts;
    if (!controller->overlay()) return texts;
    for (const auto& pill : controller->overlay()->pillViews()) {
      if (pill) texts.push_back(pill->accessibleName());
    }
    return texts;
  }
  void hear(const QString& text, std::size_t i = 0) {
    local.streams.at(i)->onEvent()(SpeechStreamEvent::finished(text));
  }
};

TEST_F(SpokenLabelControllerTest, OnlyQualifyingShapesListenAndOneListensAtATime) {
  canvas.draw(AnnotationTool::blur);
  canvas.draw(AnnotationTool::text);
  EXPECT_TRUE(controller->sessions().empty());
  canvas.draw(AnnotationTool::rectangle);
  ASSERT_EQ(controller->sessions().size(), 1u);
  EXPECT_TRUE(session().isLocal());
  ASSERT_TRUE(controller->overlay());
  canvas.draw(AnnotationTool::arrow, {50, 50}, {150, 50});
  // The first had heard nothing: cancelled; the arrow now listens.
  ASSERT_EQ(controller->sessions().size(), 1u);
  EXPECT_EQ(session().shapeID(), canvas.items.back().id);
}

TEST_F(SpokenLabelControllerTest, HeardTextBecomesALabelBesideTheShape) {
  const AnnotationItem box = canvas.draw(AnnotationTool::rectangle);
  hear("  Save button ");
  ASSERT_EQ(canvas.labels.size(), 1u);
  const AnnotationItem& label = canvas.labels[0];
  EXPECT_EQ(label.tool, AnnotationTool::text);
  EXPECT_EQ(label.text, "Save button");
  EXPECT_EQ(label.color.alpha, 1);
  EXPECT_EQ(label.startPoint, SpokenLabelPlacement::labelOrigin(*SpokenLabelPlacement::anchor(box),
                                                                label.textBoxSize(), {}, canvas.labelBounds()));
  EXPECT_TRUE(settings_.value(VoiceSettingsKeys::succeeded));
  EXPECT_TRUE(controller->sessions().empty());
}

TEST_F(SpokenLabelControllerTest, BrushStrokesRestBeforeListening) {
  AnnotationItem::Options options;
  options.points = {{10, 10}, {60, 10}};
  AnnotationItem stroke(AnnotationTool::brush, RgbaColor{}, StrokeSize::medium, {10, 10}, {60, 10}, options);
  canvas.items.push_back(stroke);
  canvas.finished(stroke);
  EXPECT_TRUE(controller->isResting());
  timers.advance(400ms);
  canvas.items.push_back(stroke);
  canvas.finished(canvas.draw(AnnotationTool::blur));  // anything else drawn abandons the rest
  timers.advance(200ms);
  EXPECT_TRUE(controller->sessions().empty());
}

TEST_F(SpokenLabelControllerTest, EscapeCancelsTheNewestSession) {
  canvas.draw(AnnotationTool::rectangle);
  EXPECT_TRUE(controller->handleEscape());
  EXPECT_TRUE(controller->sessions().empty());
  EXPECT_FALSE(controller->handleEscape());
  canvas.editing = true;
  EXPECT_FALSE(controller->handleEscape());
}

TEST_F(SpokenLabelControllerTest, APressOrEscapeInTheCanvasWindowEndsListening) {
  canvas.draw(AnnotationTool::rectangle);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(&canvas.widget, &press);
  EXPECT_TRUE(controller->sessions().empty()) << "nothing heard: the next shape skips the label";
  canvas.draw(AnnotationTool::rectangle);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&canvas.widget, &escape);
  EXPECT_TRUE(controller->sessions().empty());
}

// A modifier on its own is the start of a combination, such as Ctrl with the wheel to zoom: the label goes on
// listening. The key that follows is a key.
TEST_F(SpokenLabelControllerTest, AModifierAloneLeavesTheLabelListening) {
  canvas.draw(AnnotationTool::rectangle);
  for (const Qt::Key modifier : {Qt::Key_Control, Qt::Key_Shift, Qt::Key_Alt, Qt::Key_Meta, Qt::Key_Super_L, Qt::Key_AltGr}) {
    QKeyEvent press(QEvent::KeyPress, modifier, Qt::NoModifier);
    QApplication::sendEvent(&canvas.widget, &press);
    ASSERT_EQ(controller->sessions().size(), 1u) << modifier;
    EXPECT_EQ(controller->sessions()[0]->phase(), SpokenLabelSession::Phase::listening) << modifier;
  }
  QKeyEvent letter(QEvent::KeyPress, Qt::Key_X, Qt::ControlModifier, QStringLiteral("x"));
  QApplication::sendEvent(&canvas.widget, &letter);
  EXPECT_TRUE(controller->sessions().empty());
}

TEST_F(SpokenLabelControllerTest, ExportsWaitForTranscriptionOrThreeSeconds) {
  canvas.draw(AnnotationTool::rectangle);
  local.streams[0]->onEvent()(SpeechStreamEvent::words("Total"));  // heard: stopping transcribes
  std::vector<int> ran;
  EXPECT_TRUE(controller->waitForLabels([&] { ran.push_back(1); }));
  EXPECT_TRUE(controller->waitForLabels([&] { ran.push_back(2); }));
  EXPECT_EQ(session().phase(), SpokenLabelSession::Phase::transcribing);
  hear("Total");
  QCoreApplication::processEvents();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  EXPECT_EQ(canvas.labels.size(), 1u);

  canvas.draw(AnnotationTool::ellipse);
  local.streams[1]->onEvent()(SpeechStreamEvent::words("Late"));
  EXPECT_TRUE(controller->waitForLabels([&] { ran.push_back(3); }));
  timers.advance(3000ms);
  EXPECT_EQ(ran.back(), 3) << "went ahead without the missing label";
  hear("Late", 1);
  EXPECT_FALSE(controller->waitForLabels([] {}));
}

TEST_F(SpokenLabelControllerTest, ClosingDropsWaitingExports) {
  canvas.draw(AnnotationTool::rectangle);
  local.streams[0]->onEvent()(SpeechStreamEvent::words("x"));
  bool ran = false;
  EXPECT_TRUE(controller->waitForLabels([&] { ran = true; }));
  controller->close();
  timers.advance(5000ms);
  EXPECT_FALSE(ran);
  EXPECT_FALSE(controller->overlay());
}

TEST_F(SpokenLabelControllerTest, AnUndecidedMicrophoneShowsTheTipOnceEver) {
  status = MicrophoneStatus::notDetermined;
  EXPECT_EQ(controller->availability(), SpokenLabelAvailability::needsMicrophone);
  canvas.draw(AnnotationTool::rectangle);
  EXPECT_TRUE(controller->hasTip());
  ASSERT_TRUE(controller->overlay() && controller->overlay()->tipView());
  controller->dismissTip();
  canvas.draw(AnnotationTool::rectangle);
  EXPECT_FALSE(controller->hasTip());
}

TEST_F(SpokenLabelControllerTest, ToggleSwitchesTheSettingAndTheButtonFollows) {
  auto* toggle = static_cast<SpokenLabelToggle*>(controller->toggleButton());
  std::vector<SpokenLabelAvailability> seen;
  controller->setOnAvailabilityChange([&](SpokenLabelAvailability a) { seen.push_back(a); });
  controller->toggle();
  EXPECT_FALSE(settings_.speakAfterEachShape());
  EXPECT_EQ(toggle->availability(), SpokenLabelAvailability::off);
  controller->toggle();
  EXPECT_TRUE(settings_.speakAfterEachShape());
  EXPECT_EQ(seen.back(), SpokenLabelAvailability::on);
  status = MicrophoneStatus::denied;
  toggle->setAvailability(controller->availability());
  EXPECT_TRUE(toggle->dot()->isVisibleTo(toggle));
  const auto* button = toggle->findChild<QAbstractButton*>();
  ASSERT_TRUE(button);
  EXPECT_EQ(button->accessibleDescription(), "Off") << "a screen reader hears the state";
  EXPECT_EQ(button->toolTip(), SpokenLabelLook::of(SpokenLabelAvailability::microphoneDenied).toolTip);
}

TEST_F(SpokenLabelControllerTest, SettingsSwitchWritesTheSettingAndFollowsItsChanges) {
  settings_.setValue(AppSettingsKeys::speakAfterEachShape, true);
  SpokenLabelSettingsSwitch toggle(settings_);
  EXPECT_TRUE(toggle.isOn());
  toggle.click();
  EXPECT_FALSE(settings_.speakAfterEachShape());
  settings_.setValue(AppSettingsKeys::speakAfterEachShape, true);
  QDeadlineTimer deadline(5000);
  while (!toggle.isOn() && !deadline.hasExpired()) QCoreApplication::processEvents();
  EXPECT_TRUE(toggle.isOn());
}

TEST_F(SpokenLabelControllerTest, AMissingMicrophoneIsListedAgainBeforeTheNoticeSaysSo) {
  const auto notices = [] {
    return std::count_if(NoticeCenter::shared().cards().begin(), NoticeCenter::shared().cards().end(),
                         [](const auto& card) { return card.key == QStringLiteral("permission.spokenLabels"); });
  };
  status = MicrophoneStatus::denied;
  const auto before = notices();
  controller->toggle();
  ASSERT_EQ(listings.size(), 1u);
  EXPECT_EQ(notices(), before) << "not before the listing ends";
  status = MicrophoneStatus::authorized;  // plugged in meanwhile
  listings[0]();
  EXPECT_EQ(notices(), before);
  status = MicrophoneStatus::denied;
  controller->toggle();
  ASSERT_EQ(listings.size(), 2u);
  listings[1]();
  EXPECT_EQ(notices(), before + 1);
}

// What a listening shape shows: a capsule placed as a 104 × 30 label would be, and the guide beside it, on its
// max-x side 6 points away when that is free, else above it moved into the area so that it is never lost.
TEST_F(SpokenLabelControllerTest, AListeningShapeShowsItsCapsuleAndGuide) {
  using namespace SpokenLabelPlacement;
  const QString guide = QStringLiteral("Speak to label it, or keep drawing to skip");
  const QSizeF pill = SpokenLabelOverlayView::pillSize(guide);
  canvas.resize({700, 300});
  const QRectF area(0, 0, 700, 300);  // the fake canvas maps onto the overlay one to one
  struct Case {
    const char* what;
    QPointF from, to;
    bool besideIsFree;
  };
  const Case cases[] = {
      {"room on the right", {60, 100}, {120, 160}, true},
      {"the shape fills the canvas", {0, 0}, {700, 300}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    controller->handleEscape();
    canvas.items.clear();
    const AnnotationItem shape = canvas.draw(AnnotationTool::rectangle, c.from, c.to);
    ASSERT_EQ(controller->sessions().size(), 1u);
    const SpokenLabelOverlayView::Content& content = controller->overlay()->content();
    ASSERT_EQ(content.capsules.size(), 1u);
    const QRectF capsule = content.capsules[0].frame;
    EXPECT_EQ(capsule, QRectF(labelOrigin(*anchor(shape), {104, 30}, {}, area), QSizeF(104, 30)));
    EXPECT_EQ(controller->overlay()->capsule(content.capsules[0].session)->geometry(),
              controller->overlay()->widgetRect(capsule).toRect());
    ASSERT_EQ(content.pills.size(), 1u);
    EXPECT_EQ(content.pills[0].text, guide);
    const QRectF beside(QPointF(capsule.right() + 6, capsule.center().y() - pill.height() / 2), pill);
    const QRectF above(QPointF(capsule.left(), capsule.top() - 6 - pill.height()), pill);
    const QRectF expected = c.besideIsFree ? beside : QRectF(clampedOrigin(above, area.adjusted(4, 4, -4, -4)), pill);
    EXPECT_EQ(content.pills[0].frame, expected);
    EXPECT_TRUE(area.adjusted(4, 4, -4, -4).contains(content.pills[0].frame));
  }
}

TEST_F(SpokenLabelControllerTest, ANoteAvoidsOtherShapesButNotItsOwn) {
  using namespace SpokenLabelPlacement;
  const AnnotationItem probe(AnnotationTool::rectangle, RgbaColor{1, 0, 0, 1}, StrokeSize::medium, {100, 100}, {200, 160});
  const QString text = QStringLiteral("Couldn't hear that. Try again.");
  const QSizeF size = SpokenLabelOverlayView::pillSize(text);
  canvas.resize({800, 400});
  const QRectF whole(0, 0, 800, 400);  // the fake canvas maps onto the overlay one to one
  // The screenshot toolbar (a reserved widget rectangle) where the note would go alone, and another shape where
  // it would go next, drawn first.
  const QRectF alone = noteFrame(*anchor(probe), std::nullopt, size, {}, whole);
  const QRectF toolbar = alone.adjusted(-2, -2, 2, 2);
  canvas.reserved = {canvas.viewRect(toolbar)};
  const QRectF next = noteFrame(*anchor(probe), std::nullopt, size, {toolbar}, whole);
  canvas.draw(AnnotationTool::rectangle, next.topLeft(), next.bottomRight());
  const QRectF other = bounds(*anchor(canvas.items.back()));
  const AnnotationItem own = canvas.draw(AnnotationTool::rectangle, {100, 100}, {200, 160});
  local.streams.back()->onEvent()(SpeechStreamEvent::failed({}));
  ASSERT_EQ(notes(), std::vector<QString>{text});
  const QRectF expected = noteFrame(*anchor(own), std::nullopt, size, {toolbar, other}, whole);
  EXPECT_EQ(controller->overlay()->content().pills.back().frame, expected) << "beside its shape, off the others";
  const QRect shown = controller->overlay()->pillViews().back()->geometry();
  EXPECT_EQ(shown, controller->overlay()->widgetRect(expected).toRect());
  EXPECT_FALSE(QRectF(shown).intersects(controller->overlay()->widgetRect(other)));
  EXPECT_FALSE(QRectF(shown).intersects(canvas.viewRect(toolbar)));
}

QStringList& loggedLines() {
  static QStringList lines;
  return lines;
}

TEST_F(SpokenLabelControllerTest, WithNeitherRelayNorRecogniserAShapeSaysSoOncePerCanvas) {
  local.ready = false;
  loggedLines().clear();
  Log::setTestSink([](const QString& line) { loggedLines() << line; });
  canvas.draw(AnnotationTool::arrow, {50, 50}, {150, 50});
  Log::setTestSink(nullptr);
  EXPECT_TRUE(controller->sessions().empty());
  EXPECT_EQ(notes(), std::vector<QString>{"Spoken labels need a speech model for your language, and none is installed."});
  EXPECT_TRUE(loggedLines().filter("no voice relay is set").size() == 1 &&
              loggedLines().filter("no model for ja-JP").size() == 1)
      << loggedLines().join('\n').toStdString();
  timers.advance(4000ms);
  EXPECT_TRUE(notes().empty());
  canvas.draw(AnnotationTool::rectangle);
  EXPECT_TRUE(notes().empty()) << "said once for this canvas";

  FakeCanvas other;
  SpokenLabelController second(other, settings_, services);
  other.draw(AnnotationTool::rectangle);
  ASSERT_TRUE(second.overlay());
  EXPECT_EQ(second.overlay()->pillViews().size(), 1u) << "a new canvas says it again";
}

// Why a shape cannot listen, said beside it at once, and the button showing it until the cause is gone.
TEST_F(SpokenLabelControllerTest, AShapeThatCannotListenSaysWhyAndTheButtonShowsIt) {
  struct Case {
    const char* cause;
    MicrophoneStatus microphone;
    bool model;
    bool pausedRelay;
    QString note;
    SpokenLabelAvailability button;
  };
  const Case cases[] = {
      {"no microphone", MicrophoneStatus::denied, true, false, "The microphone isn't available right now.",
       SpokenLabelAvailability::microphoneDenied},
      {"no model", MicrophoneStatus::authorized, false, false,
       "Spoken labels need a speech model for your language, and none is installed.",
       SpokenLabelAvailability::noSpeechModel},
      {"paused relay", MicrophoneStatus::authorized, false, true,
       "Spoken labels aren't available right now. Try again later.", SpokenLabelAvailability::speechPaused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cause);
    status = c.microphone;
    local.ready = c.model;
    VoiceKeyClient relay{QUrl("https://relay.test"), nullptr, [](auto done) { done(QString()); }};
    relay.pause(false, 600);
    SpokenLabelServices s = services;
    if (c.pausedRelay) {
      s.keys = &relay;
      s.makeStream = [](const VoiceKey&) { return std::make_unique<Stream>(); };
    }
    FakeCanvas other;
    SpokenLabelController fresh(other, settings_, s);
    auto* toggle = static_cast<SpokenLabelToggle*>(fresh.toggleButton());
    std::vector<SpokenLabelAvailability> toolbar;
    fresh.setOnAvailabilityChange([&](SpokenLabelAvailability a) { toolbar.push_back(a); });
    loggedLines().clear();
    Log::setTestSink([](const QString& line) { loggedLines() << line; });
    other.draw(AnnotationTool::rectangle);
    Log::setTestSink(nullptr);
    EXPECT_TRUE(fresh.sessions().empty());
    ASSERT_TRUE(fresh.overlay());
    ASSERT_EQ(fresh.overlay()->pillViews().size(), 1u);
    EXPECT_EQ(fresh.overlay()->pillViews()[0]->accessibleName(), c.note);
    EXPECT_EQ(loggedLines().filter("A shape can't listen").size(), 1) << loggedLines().join('\n').toStdString();
    EXPECT_EQ(toggle->availability(), c.button);
    EXPECT_EQ(toolbar.back(), c.button);
    EXPECT_TRUE(toggle->dot()->isVisibleTo(toggle));
    EXPECT_EQ(toggle->button()->toolTip(), SpokenLabelLook::of(c.button).toolTip);
    EXPECT_NE(toggle->button()->accessibleDescription(), "On");
  }

  // The model found: the next shape listens, and the button is on again.
  status = MicrophoneStatus::authorized;
  local.ready = false;
  FakeCanvas canvasWithout;
  SpokenLabelController later(canvasWithout, settings_, services);
  canvasWithout.draw(AnnotationTool::rectangle);
  ASSERT_EQ(later.availability(), SpokenLabelAvailability::noSpeechModel);
  local.ready = true;
  canvasWithout.draw(AnnotationTool::ellipse);
  EXPECT_EQ(later.sessions().size(), 1u);
  EXPECT_EQ(later.availability(), SpokenLabelAvailability::on);
}

TEST_F(SpokenLabelControllerTest, EachNoteLivesItsOwnFourSeconds) {
  canvas.draw(AnnotationTool::rectangle);
  local.streams[0]->onEvent()(SpeechStreamEvent::failed({}));
  ASSERT_EQ(notes().size(), 1u);
  timers.advance(3000ms);
  canvas.draw(AnnotationTool::ellipse);
  local.streams[1]->onEvent()(SpeechStreamEvent::failed({}));
  ASSERT_EQ(notes().size(), 1u);
  timers.advance(1000ms);
  EXPECT_EQ(notes().size(), 1u) << "the first note's end leaves the second";
  timers.advance(3000ms);
  EXPECT_TRUE(notes().empty());
}

TEST_F(SpokenLabelControllerTest, APressPrefetchesAKeyOnlyInTheCanvasVisiblePart) {
  int requests = 0;
  VoiceKeyClient relay{QUrl("https://relay.test"), [&](const QUrl&, const QString&, auto) { ++requests; },
                       [](auto done) { done(QStringLiteral("install")); }};
  SpokenLabelServices s = services;
  s.keys = &relay;
  s.makeStream = [](const VoiceKey&) { return std::make_unique<Stream>(); };
  controller.reset();
  SpokenLabelController withRelay(canvas, settings_, s);
  QWidget scroller;  // shows only the canvas's top-left 200 × 150
  scroller.resize(200, 150);
  canvas.widget.setParent(&scroller);
  scroller.show();
  canvas.widget.show();
  withRelay.handlePress(canvas.widget.mapToGlobal(QPoint(300, 250)));
  EXPECT_EQ(requests, 0) << "pressed where the canvas is hidden";
  withRelay.handlePress(canvas.widget.mapToGlobal(QPoint(50, 50)));
  EXPECT_EQ(requests, 1);
  canvas.widget.setParent(nullptr);
}

TEST_F(SpokenLabelControllerTest, EveryControllerOfAWindowSeesEachPress) {
  FakeCanvas other;
  other.widget.setParent(&canvas.widget);
  SpokenLabelController second(other, settings_, services);
  AnnotationItem::Options options;
  options.points = {{10, 10}, {60, 10}};
  const AnnotationItem stroke(AnnotationTool::brush, RgbaColor{}, StrokeSize::medium, {10, 10}, {60, 10}, options);
  canvas.items.push_back(stroke);
  canvas.finished(stroke);
  other.items.push_back(stroke);
  other.finished(stroke);
  ASSERT_TRUE(controller->isResting() && second.isResting());
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::RightButton, Qt::RightButton,
                    Qt::NoModifier);
  QApplication::sendEvent(&canvas.widget, &press);
  EXPECT_FALSE(controller->isResting());
  EXPECT_FALSE(second.isResting()) << "the press moved on in both canvases";
  other.widget.setParent(nullptr);
}

// In the image editor the overlay lies over the scroll view, not on the magnified canvas: zooming or scrolling
// moves the capsule and guide with the shape, and they stay within what is visible.
TEST_F(SpokenLabelControllerTest, TheOverlayFollowsTheEditorsZoomAndScroll) {
  QWidget window;
  window.resize(360, 260);
  auto* scroll = new EditorScrollView(&window);
  scroll->setGeometry(10, 10, 340, 240);
  scroll->setDocumentView(&canvas.widget, [this](double m) { canvas.zoom = m; });
  scroll->setDocumentSize(QSizeF(400, 300));
  struct Unparent {
    QWidget& w;
    ~Unparent() { w.setParent(nullptr); }
  } unparent{canvas.widget};
  window.show();
  const AnnotationItem shape = canvas.draw(AnnotationTool::rectangle, {150, 120}, {230, 170});
  SpokenLabelOverlayView* overlay = controller->overlay();
  ASSERT_TRUE(overlay);
  EXPECT_EQ(overlay->parentWidget(), &window);
  EXPECT_EQ(overlay->geometry(), scroll->geometry());

  // Where the shape and the capsule are on screen, and whether the capsule keeps to the shape's side.
  auto onScreen = [&] {
    const QRectF shown = canvas.viewRect(shape.bounds()).translated(canvas.widget.mapToGlobal(QPointF(0, 0)));
    SpokenLabelCapsuleView* capsule = overlay->capsule(controller->sessions().at(0).get());
    return std::pair(shown, QRectF(capsule->geometry()).translated(window.mapToGlobal(QPointF(0, 0))));
  };
  auto expectPlaced = [&](const char* when) {
    SCOPED_TRACE(when);
    const auto& content = overlay->content();
    const auto [shapeOnScreen, capsuleOnScreen] = onScreen();
    // The transform takes the canvas to where the scroll view shows it.
    const QRectF mapped = overlay->widgetRect(content.transform.mapRect(shape.bounds()))
                              .translated(overlay->mapToGlobal(QPointF(0, 0)));
    EXPECT_NEAR(mapped.left(), shapeOnScreen.left(), 0.5);
    EXPECT_NEAR(mapped.top(), shapeOnScreen.top(), 0.5);
    EXPECT_NEAR(mapped.width(), shapeOnScreen.width(), 0.5);
    EXPECT_NEAR(content.transform.m11(), scroll->magnification(), 1e-9);
    const QRectF area = content.transform.mapRect(canvas.labelBounds()).intersected(QRectF(QPointF(), overlay->size()));
    using namespace SpokenLabelPlacement;
    EXPECT_EQ(content.capsules.at(0).frame,
              capsuleFrame(applying(*anchor(shape), content.transform), std::nullopt, {}, area));
    const QRectF visible = QRectF(scroll->viewport()->rect()).translated(scroll->viewport()->mapToGlobal(QPointF(0, 0)));
    EXPECT_TRUE(visible.adjusted(-1, -1, 1, 1).contains(capsuleOnScreen)) << "the capsule is in sight";
  };
  expectPlaced("at 100 %");
  const QRectF before = onScreen().second;
  scroll->setMagnification(2);
  expectPlaced("zoomed to 200 %");
  EXPECT_NE(onScreen().second, before) << "the capsule moved with the zoom";
  EXPECT_EQ(overlay->geometry(), scroll->geometry()) << "the overlay itself stays over the scroll view";
  scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->value() + 40);
  expectPlaced("scrolled");
  window.resize(420, 300);
  scroll->resize(400, 280);
  EXPECT_EQ(overlay->geometry(), scroll->geometry()) << "a resized scroll view takes the overlay along";
  expectPlaced("resized");

  // The guides left behind by each move have faded by the time anyone looks.
  for (QWidget* child : window.findChildren<QWidget*>()) {
    if (QAbstractAnimation* fade = Animations::find(child, QStringLiteral("fadeOut"))) fade->setCurrentTime(fade->duration());
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const QString path = testing::picturePath(QStringLiteral("voice-overlay-zoomed.png"));
  EXPECT_TRUE(accessibilityProblems(&window).isEmpty()) << accessibilityProblems(&window).join(u'\n').toStdString();
  ASSERT_TRUE(window.grab().save(path)) << path.toStdString();
}

}  // namespace
}  // namespace pictavo
