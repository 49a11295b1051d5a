#include "phone/phone_window.h"
#include "phone/phone_window_test_support.h"

#include "foundation/settings/app_settings.h"
#include "foundation/theme/theme_color.h"
#include "phone/phone_bezel.h"
#include "phone/phone_recorder.h"
#include "phone/phone_compact_geometry.h"
#include "phone/phone_settings.h"
#include "platform/defaults/user_defaults.h"
#include "platform/testing/event_loop.h"

#include "platform/paths/app_paths.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Qt's own way of offering a key to the shortcuts first, as the window system's delivery does.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text = QString(), bool autorep = false,
                                               ushort count = 1);

namespace pictavo::testing {
namespace {

class PhoneWindowTest : public ::testing::Test {
 protected:
  KeptPhoneWindowState kept;
  std::shared_ptr<ScriptedSource> source = std::make_shared<ScriptedSource>();
  std::vector<CaptureDocument> delivered;
  std::vector<RecordingResult> filed;
  std::vector<Notice> notices;

  void SetUp() override {
    // Frames change at once; the one test of the animation turns motion back on.
    SystemAppearance::setCurrent({.reduceMotion = true});
    source->frame = QImage(QSize(1170, 2532), QImage::Format_RGB32);
    source->frame.fill(Qt::blue);
    auto& services = PhoneWindowServices::shared();
    services.makeSource = [this] { return source; };
    services.deliverScreenshot = [this](const CaptureDocument& document) { delivered.push_back(document); };
    services.recording.file = [this](const RecordingResult& recording,
                                     const QString&) -> std::expected<QUuid, StoreError> {
      filed.push_back(recording);
      return QUuid::createUuid();
    };
    services.recording.showNotice = [this](const Notice& notice) { notices.push_back(notice); };
  }
  // Before the records the services fill go.
  void TearDown() override { closePhoneWindow(); }

  PhoneCaptureWindowController& open() {
    PhoneCaptureWindowController::show(AppSettings::shared());
    return *PhoneCaptureWindowController::current();
  }
  // The line under the phone picker.
  QString subtitle() const {
    return PhoneCaptureWindowController::current()->window()->findChild<QLabel*>(QStringLiteral("phone.subtitle"))->text();
  }
  bool shows(const char* identifier) const {
    QWidget* window = PhoneCaptureWindowController::current()->window();
    return window->findChild<QWidget*>(QString::fromLatin1(identifier))->isVisibleTo(window);
  }
};

PhoneDevice listedPhone(const char* id, bool ready = true) {
  return {QString::fromLatin1(id), QString::fromLatin1(id), PhoneDevice::Kind::iPhone, PhoneDevice::Connection::usb,
          ready};
}

TEST_F(PhoneWindowTest, FollowsThePhonesThroughTheirStates) {
  source->holdShows = true;
  PhoneCaptureWindowController& controller = open();
  EXPECT_TRUE(std::holds_alternative<PhoneCaptureWindowController::Empty>(controller.state()));
  EXPECT_EQ(subtitle(), QStringLiteral("Waiting for a phone…"));
  EXPECT_TRUE(shows("phone.empty"));

  source->list = {listedPhone("adb:new", false), listedPhone("iphone")};
  source->onDevicesChanged();
  EXPECT_EQ(source->calls.back(), "show iphone");  // the first ready phone
  EXPECT_TRUE(std::holds_alternative<PhoneCaptureWindowController::Connecting>(controller.state()));
  EXPECT_EQ(subtitle(), QStringLiteral("Connecting…"));
  EXPECT_FALSE(shows("phone.empty"));
  source->pendingShow(std::nullopt);
  EXPECT_TRUE(std::holds_alternative<PhoneCaptureWindowController::Live>(controller.state()));
  ASSERT_TRUE(controller.status());
  EXPECT_EQ(controller.status()->device.id, QStringLiteral("iphone"));

  // Unplugged: the window waits for a phone, and takes the same one back without a click.
  source->holdShows = false;
  source->onError(PhoneError{PhoneError::Kind::disconnected, {}});
  source->list.clear();
  source->onDevicesChanged();
  EXPECT_TRUE(std::holds_alternative<PhoneCaptureWindowController::Empty>(controller.state()));
  EXPECT_EQ(subtitle(), QStringLiteral("Waiting for a phone…"));
  EXPECT_TRUE(shows("phone.empty"));
  EXPECT_FALSE(controller.status());
  source->list = {listedPhone("iphone")};
  source->onDevicesChanged();
  EXPECT_TRUE(std::holds_alternative<PhoneCaptureWindowController::Live>(controller.state()));
}

TEST_F(PhoneWindowTest, AFailureShowsItsErrorAndTriesAgain) {
  source->showError = PhoneError{PhoneError::Kind::failed, QStringLiteral("The cable is loose.")};
  source->list = {listedPhone("iphone")};
  PhoneCaptureWindowController& controller = open();
  ASSERT_TRUE(std::holds_alternative<PhoneError>(controller.state()));
  EXPECT_TRUE(shows("phone.failure"));
  EXPECT_FALSE(shows("phone.empty"));
  QWidget* window = controller.window();
  EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("phone.failure.message"))->text(),
            QStringLiteral("The cable is loose."));
  EXPECT_EQ(subtitle(), window->findChild<QLabel*>(QStringLiteral("phone.failure.title"))->text());
  source->showError.reset();
  source->calls.clear();
  window->findChild<QAbstractButton*>(QStringLiteral("phone.failure.action"))->click();
  EXPECT_EQ(source->calls, (std::vector<std::string>{"show iphone"}));
  EXPECT_TRUE(std::holds_alternative<PhoneCaptureWindowController::Live>(controller.state()));
  EXPECT_FALSE(shows("phone.failure"));
  EXPECT_TRUE(subtitle().contains(QStringLiteral("USB"))) << subtitle().toStdString();
}

TEST_F(PhoneWindowTest, ADisconnectTakesTheNextListedPhone) {
  source->list = {listedPhone("iphone"), listedPhone("adb:b")};
  PhoneCaptureWindowController& controller = open();
  ASSERT_EQ(controller.status()->device.id, QStringLiteral("iphone"));
  // Reported by the source while it still lists the phone: the same phone is shown again.
  source->onError(PhoneError{PhoneError::Kind::disconnected, {}});
  ASSERT_TRUE(controller.status());
  EXPECT_EQ(controller.status()->device.id, QStringLiteral("iphone"));
  // Gone from the list, quietly: the other phone is taken.
  source->list = {listedPhone("adb:b")};
  source->onDevicesChanged();
  ASSERT_TRUE(controller.status());
  EXPECT_EQ(controller.status()->device.id, QStringLiteral("adb:b"));
  EXPECT_EQ(source->calls, (std::vector<std::string>{"show iphone", "hide", "show iphone", "hide", "show adb:b"}));
}

// Both ways a phone leaves while it records: the source's error (a recording on this computer) and a listing
// without it (an Android phone, whose source hides it quietly while it records on itself).
TEST_F(PhoneWindowTest, UnpluggingDuringARecordingStopsItAtOnce) {
  for (const bool onPhone : {false, true}) {
    SCOPED_TRACE(onPhone ? "on the phone" : "on this computer");
    source->list = {listedPhone(onPhone ? "adb:a" : "iphone")};
    source->recordsOnPhone = onPhone;
    source->movie = std::unexpected(
        QStringLiteral("The phone was disconnected before its recording could be copied to this computer."));
    filed.clear();
    notices.clear();
    PhoneCaptureWindowController& controller = open();
    controller.toggleRecording();
    ASSERT_TRUE(controller.isRecording());
    if (!onPhone) {
      static_cast<PhoneRecorder*>(source->handler.get())->appendVideo(source->frame);
      source->onError(PhoneError{PhoneError::Kind::disconnected, {}});
    }
    source->list.clear();
    source->onDevicesChanged();
    EXPECT_FALSE(controller.isRecording());
    EXPECT_TRUE(std::holds_alternative<PhoneCaptureWindowController::Empty>(controller.state()));
    ASSERT_TRUE(processEventsUntil([&] { return !notices.empty(); }, std::chrono::minutes(2)));
    if (onPhone) {
      EXPECT_TRUE(filed.empty());
      EXPECT_EQ(notices.back().title, QStringLiteral("The phone recording couldn't be saved"));
      EXPECT_EQ(notices.back().message, source->movie.error());
    } else {
      ASSERT_EQ(filed.size(), 1u);
      EXPECT_EQ(filed[0].stopReason.kind, RecordingStopReason::Kind::displayDisconnected);
      EXPECT_EQ(notices.back().title, QStringLiteral("The phone was disconnected, so recording stopped"));
    }
    controller.window()->close();
    ASSERT_TRUE(processEventsUntil([&] { return PhoneCaptureWindowController::current() == nullptr; }));
  }
}

TEST_F(PhoneWindowTest, ChoosingTheShownPhoneLeavesItsRecordingRunning) {
  source->list = {listedPhone("adb:a"), listedPhone("adb:b")};
  source->movie = QDir::temp().filePath(QStringLiteral("movie.mp4"));
  PhoneCaptureWindowController& controller = open();
  controller.toggleRecording();
  source->calls.clear();
  controller.choose(QStringLiteral("adb:a"));
  controller.choose(QStringLiteral("adb:gone"));
  EXPECT_TRUE(controller.isRecording());
  EXPECT_TRUE(source->calls.empty());
  controller.choose(QStringLiteral("adb:b"));
  ASSERT_TRUE(processEventsUntil([&] { return !controller.isFinishing(); }));
  EXPECT_EQ(source->calls, (std::vector<std::string>{"stop recording", "show adb:b"}));
}

TEST_F(PhoneWindowTest, ThePickerOpensTheDeviceMenuAndItsChoiceShowsThatPhone) {
  source->list = {listedPhone("iphone"), listedPhone("adb:b")};
  PhoneCaptureWindowController& controller = open();
  controller.window()->findChild<QAbstractButton*>(QStringLiteral("phone.device"))->click();
  auto* menu = controller.window()->findChild<QMenu*>(QStringLiteral("phone.deviceMenu"));
  ASSERT_TRUE(menu->isVisible());
  ASSERT_EQ(menu->actions().size(), 4);  // two phones, a separator, Android Setup…
  EXPECT_TRUE(menu->actions()[0]->isChecked());
  menu->actions()[1]->trigger();
  EXPECT_EQ(controller.status()->device.id, QStringLiteral("adb:b"));
}

TEST_F(PhoneWindowTest, TheAndroidHelpSaysWhatIsMissing) {
  PhoneCaptureWindowController& controller = open();
  controller.window()->findChild<QAbstractButton*>(QStringLiteral("phone.androidHelp"))->click();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].key, QStringLiteral("phone.android"));
  EXPECT_EQ(notices[0].title, QStringLiteral("Install Android platform tools"));  // the source found no adb
  EXPECT_TRUE(notices[0].message.contains(QStringLiteral("sudo apt install adb")));
  ASSERT_EQ(notices[0].actions.size(), 1u);
  EXPECT_EQ(notices[0].actions[0].title, QStringLiteral("Download Platform Tools"));
  EXPECT_FALSE(notices[0].autoDismiss);
  // The device menu's last item opens the same card.
  controller.window()->findChild<QAbstractButton*>(QStringLiteral("phone.device"))->click();
  controller.window()->findChild<QMenu*>(QStringLiteral("phone.deviceMenu"))->actions().back()->trigger();
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[1].key, QStringLiteral("phone.android"));
}

// A key pressed while `window` is active: the shortcuts hear it first, else the focused widget.
void pressKey(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QApplication::setActiveWindow(window);
  QWidget* target = window->focusWidget() ? window->focusWidget() : window;
  if (qt_sendShortcutOverrideEvent(target, 0, key, modifiers)) return;
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers);
  QApplication::sendEvent(target, &release);
}

// Keys as the window hears them; modifiers must match exactly.
TEST_F(PhoneWindowTest, KeysTakeShotsRecordSwitchModesAndClose) {
  source->list = {listedPhone("iphone")};
  source->recordsOnPhone = true;
  source->movie = QDir::temp().filePath(QStringLiteral("keys.mp4"));
  PhoneCaptureWindowController& controller = open();
  QWidget* window = controller.window();
  const auto press = [&](QKeySequence keys) { pressKey(window, keys[0].key(), keys[0].keyboardModifiers()); };
  press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  press(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R));
  QCoreApplication::processEvents();
  EXPECT_TRUE(delivered.empty());
  EXPECT_FALSE(controller.isRecording());
  press(QKeySequence(Qt::CTRL | Qt::Key_S));
  ASSERT_TRUE(processEventsUntil([&] { return delivered.size() == 1; }));
  press(QKeySequence(Qt::CTRL | Qt::Key_R));
  EXPECT_TRUE(controller.isRecording());
  press(QKeySequence(Qt::CTRL | Qt::Key_R));
  EXPECT_FALSE(controller.isRecording());
  press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
  EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
  press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
  EXPECT_FALSE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
  window->findChild<QAbstractButton*>(QStringLiteral("phone.settings"))->click();
  auto* panel = window->findChild<QWidget*>(QStringLiteral("phone.settings.panel"));
  ASSERT_TRUE(panel->isVisibleTo(window));
  pressKey(window, Qt::Key_Escape, Qt::ShiftModifier);
  EXPECT_FALSE(panel->isVisibleTo(window));
  press(QKeySequence(Qt::CTRL | Qt::Key_W));
  EXPECT_EQ(PhoneCaptureWindowController::current(), nullptr);
}

TEST_F(PhoneWindowTest, CompactModeNeedsAPhone) {
  PhoneCaptureWindowController& controller = open();
  pressKey(controller.window(), Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_FALSE(controller.window()->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_FALSE(AppSettings::shared().value(PhoneSettings::compact));
}

TEST_F(PhoneWindowTest, ASwitchOfModeMovesTheWindowInAFifthOfASecondAndSavesWhereItEnds) {
  SystemAppearance::setCurrent({.reduceMotion = false});
  source->list = {listedPhone("iphone")};
  PhoneCaptureWindowController& controller = open();
  QWidget* window = controller.window();
  const auto savedFrame = [] { return AppSettings::shared().value(PhoneSettings::compactFrame); };
  pressKey(window, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_FALSE(savedFrame());  // not half-way
  const QSizeF outer = PhoneCompactGeometry::outerSize(QSizeF(1170, 2532), true);
  const auto arrived = [&] {
    return savedFrame().has_value() &&
           std::abs(double(window->width()) / window->height() - outer.width() / outer.height()) < 0.01;
  };
  ASSERT_TRUE(processEventsUntil(arrived));
  const QRect frame = window->geometry();
  EXPECT_EQ(*savedFrame(), QStringLiteral("%1,%2,%3,%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height()));
}

// Frames of both modes: where the window goes on each switch.
TEST_F(PhoneWindowTest, LeavingCompactModeWithoutAStoredFrameCentresTheFullWindowOnIt) {
  source->list = {listedPhone("iphone")};
  AppSettings::shared().setValue(PhoneSettings::compactFrame, std::optional(QStringLiteral("300,100,180,390")));
  PhoneCaptureWindowController& controller = open();
  QWidget* window = controller.window();
  pressKey(window, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
  const QRect compact = window->geometry();
  const QRect area = window->screen()->availableGeometry();
  EXPECT_TRUE(area.contains(compact));
  const QSizeF outer = PhoneCompactGeometry::outerSize(QSizeF(1170, 2532), true);
  EXPECT_NEAR(double(compact.width()) / compact.height(), outer.width() / outer.height(), 0.01);
  // The stored full frame lies on no screen: it is not used.
  AppSettings::shared().setValue(PhoneSettings::fullFrame, std::optional(QStringLiteral("-5000,-5000,700,800")));
  pressKey(window, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
  const QRect full = window->geometry();
  EXPECT_EQ(full.size(), QSize(std::min(area.width(), 760), std::min(area.height(), 820)));
  EXPECT_TRUE(area.contains(full));
  // Centred on the compact window where the screen leaves room.
  if (full.width() < area.width()) { EXPECT_NEAR(full.center().x(), compact.center().x(), 1); }
}

TEST_F(PhoneWindowTest, RecordingsWaitInAPrivateFolderNotTheSharedTemporaryOne) {
  // Another account's "Pictavo Phone" in the shared folder: here a file, which no one can write into.
  QTemporaryDir shared;
  ASSERT_TRUE(shared.isValid());
  QFile squatter(shared.filePath(QStringLiteral("Pictavo Phone")));
  ASSERT_TRUE(squatter.open(QIODevice::WriteOnly));
  squatter.close();
  const std::optional<QByteArray> temporary =
      qEnvironmentVariableIsSet("TMPDIR") ? std::optional(qgetenv("TMPDIR")) : std::nullopt;
  const auto restore = qScopeGuard([&] { temporary ? qputenv("TMPDIR", *temporary) : qunsetenv("TMPDIR"); });
  qputenv("TMPDIR", shared.path().toLocal8Bit());
  source->list = {listedPhone("iphone")};
  source->recordsOnPhone = false;
  PhoneCaptureWindowController& controller = open();
  controller.toggleRecording();
  ASSERT_NE(source->handler, nullptr);
  auto* recorder = static_cast<PhoneRecorder*>(source->handler.get());
  recorder->appendVideo(source->frame);
  ASSERT_TRUE(processEventsUntil([&] { return recorder->isCaughtUp(); }));
  controller.toggleRecording();
  ASSERT_TRUE(processEventsUntil([&] { return !filed.empty() || !notices.empty(); }, std::chrono::minutes(2)));
  ASSERT_EQ(filed.size(), 1u) << (notices.empty() ? std::string() : notices[0].message.toStdString());
  EXPECT_TRUE(filed[0].fileURL.string().starts_with(AppPaths::caches().string()));
  EXPECT_EQ(QDir(shared.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("Pictavo Phone")});
  const auto folder = std::filesystem::status(filed[0].fileURL.parent_path());
  EXPECT_EQ(folder.permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);
}

TEST_F(PhoneWindowTest, ScreenshotsAreFramedAndDelivered) {
  source->list = {listedPhone("iphone")};
  PhoneCaptureWindowController& controller = open();
  ASSERT_TRUE(std::holds_alternative<PhoneCaptureWindowController::Live>(controller.state()));
  controller.takeScreenshot();
  ASSERT_TRUE(processEventsUntil([&] { return !delivered.empty(); }));
  EXPECT_EQ(delivered.front().title, QStringLiteral("iphone"));
  // Framed: 1170 × 2532 grows to 1264 × 2626.
  EXPECT_EQ(delivered.front().baseImage()->size(), QSize(1264, 2626));
  auto* card = controller.window()->findChild<QWidget*>(QStringLiteral("phone.thumbnail"));
  ASSERT_TRUE(processEventsUntil([&] { return card->isVisibleTo(controller.window()); }));
  std::optional<QUuid> edited;
  PhoneWindowServices::shared().openCapture = [&](const QUuid& id) { edited = id; };
  controller.window()->findChild<QAbstractButton*>(QStringLiteral("phone.thumbnail.edit"))->click();
  EXPECT_EQ(edited, delivered.front().id);
}

TEST_F(PhoneWindowTest, CompactModeIsRememberedAndShowsOnlyThePhone) {
  source->list = {listedPhone("iphone")};
  PhoneCaptureWindowController& controller = open();
  controller.window()->findChild<QAbstractButton*>(QStringLiteral("phone.compact"))->click();
  EXPECT_TRUE(AppSettings::shared().value(PhoneSettings::compact));
  EXPECT_TRUE(controller.window()->windowFlags().testFlag(Qt::FramelessWindowHint));
  for (const char* bar : {"phone.device", "phone.screenshot", "phone.record", "phone.settings"}) EXPECT_FALSE(shows(bar)) << bar;
  // The window takes the framed phone's shape.
  const QSizeF outer = PhoneCompactGeometry::outerSize(QSizeF(1170, 2532), true);
  EXPECT_NEAR(double(controller.window()->width()) / controller.window()->height(), outer.width() / outer.height(),
              0.01);
  // Unplugged, the only phone: a message needs the full window; plugged in again, the window is compact again.
  source->list.clear();
  source->onError(PhoneError{PhoneError::Kind::disconnected, {}});
  EXPECT_FALSE(controller.window()->windowFlags().testFlag(Qt::FramelessWindowHint));
  source->list = {listedPhone("iphone")};
  source->onDevicesChanged();
  EXPECT_TRUE(controller.window()->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(AppSettings::shared().value(PhoneSettings::compact));
}

// What the window system does with a press: it goes to the deepest widget under the pointer and on to its
// parents while none takes it. Moves and the release go to the widget the press went to.
class Pointer {
 public:
  explicit Pointer(QWidget* window) : window_(window) {}
  void press(QPoint at, QEvent::Type type = QEvent::MouseButtonPress) {
    const QPoint global = window_->mapToGlobal(at);
    QWidget* child = window_->childAt(at);
    under_ = child ? child : window_;
    send(type, global, Qt::LeftButton, Qt::LeftButton);
  }
  void moveTo(QPoint at) { send(QEvent::MouseMove, grabbedGlobal(at), Qt::NoButton, Qt::LeftButton); }
  void release(QPoint at) { send(QEvent::MouseButtonRelease, grabbedGlobal(at), Qt::LeftButton, Qt::NoButton); }
  void doubleClick(QPoint at) { press(at, QEvent::MouseButtonDblClick); }

 private:
  // Points are given in the window's coordinates when the press began; the window may have moved since.
  QPoint grabbedGlobal(QPoint at) const { return start_ + at; }
  void send(QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons) {
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) start_ = window_->mapToGlobal(QPoint());
    QMouseEvent event(type, QPointF(under_->mapFromGlobal(global)), QPointF(global), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(under_, &event);
  }
  QWidget* window_;
  QWidget* under_ = nullptr;
  QPoint start_;
};

TEST_F(PhoneWindowTest, TheCompactWindowMovesResizesAndGoesBackFromAnywhereButItsButtons) {
  source->list = {listedPhone("iphone")};
  PhoneCaptureWindowController& controller = open();
  QWidget* window = controller.window();
  window->findChild<QAbstractButton*>(QStringLiteral("phone.compact"))->click();
  ASSERT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
  QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), window->mapToGlobal(QPointF(10, 10)));
  QApplication::sendEvent(window, &enter);
  auto* controls = window->findChild<QWidget*>(QStringLiteral("phone.compact.controls"));
  ASSERT_TRUE(controls->isVisibleTo(window));
  Pointer pointer(window);

  // A drag from the middle of the phone, where the controls lie over it, moves the window.
  const QRect before = window->geometry();
  const QPoint middle = window->rect().center();
  ASSERT_TRUE(controls->geometry().contains(middle));
  pointer.press(middle);
  pointer.moveTo(middle + QPoint(30, 20));
  pointer.release(middle + QPoint(30, 20));
  EXPECT_EQ(window->geometry(), before.translated(30, 20));

  // A corner resizes it at the phone's shape, the opposite corner staying put.
  const QRect moved = window->geometry();
  pointer.press(QPoint(2, 2));
  pointer.moveTo(QPoint(42, 42));
  pointer.release(QPoint(42, 42));
  EXPECT_LT(window->height(), moved.height());
  EXPECT_NEAR(window->geometry().right(), moved.right(), 1);
  EXPECT_NEAR(window->geometry().bottom(), moved.bottom(), 1);
  EXPECT_NEAR(double(window->width()) / window->height(), double(moved.width()) / moved.height(), 0.01);

  // A press on a button, even a disabled one, is the button's alone.
  const QRect resized = window->geometry();
  auto* screenshot = window->findChild<QWidget*>(QStringLiteral("phone.compact.screenshot"));
  screenshot->setEnabled(false);
  const QPoint onButton = screenshot->mapTo(window, screenshot->rect().center());
  pointer.press(onButton);
  pointer.moveTo(onButton + QPoint(40, 40));
  pointer.release(onButton + QPoint(40, 40));
  EXPECT_EQ(window->geometry(), resized);

  // A double click anywhere else goes back to the full window, and remembers it.
  pointer.doubleClick(window->rect().center());
  EXPECT_FALSE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_FALSE(AppSettings::shared().value(PhoneSettings::compact));
}

TEST_F(PhoneWindowTest, SwitchingPhonesStoresTheRecordingBeforeLettingItsPhoneGo) {
  source->list = {listedPhone("adb:a"), listedPhone("adb:b")};
  source->movie = QDir::temp().filePath(QStringLiteral("movie.mp4"));
  PhoneCaptureWindowController& controller = open();
  controller.toggleRecording();
  ASSERT_TRUE(controller.isRecording());
  source->calls.clear();
  controller.connect(source->list[1]);
  ASSERT_TRUE(processEventsUntil([&] { return !controller.isFinishing(); }));
  EXPECT_EQ(source->calls, (std::vector<std::string>{"stop recording", "show adb:b"}));
  ASSERT_EQ(filed.size(), 1u);
  ASSERT_TRUE(filed.front().eventsURL);
  EXPECT_EQ(filed.front().eventsURL->filename(), "movie.events.json");
  const auto events = RecordingEvents::load(*filed.front().eventsURL);
  ASSERT_TRUE(events);
  EXPECT_EQ(events->source.kind, RecordingEvents::SourceKind::phone);
}

TEST_F(PhoneWindowTest, ClosingDuringARecordingOnThisComputerStoresIt) {
  source->list = {listedPhone("iphone")};
  source->recordsOnPhone = false;
  PhoneCaptureWindowController& controller = open();
  controller.toggleRecording();
  ASSERT_NE(source->handler, nullptr);
  const MediaTime start = MediaTime::now();
  auto* recorder = static_cast<PhoneRecorder*>(source->handler.get());
  for (int frame = 0; frame < 30; ++frame) {
    recorder->appendVideo(source->frame, start + MediaTime::milliseconds(frame * 100));
    ASSERT_TRUE(processEventsUntil([&] { return recorder->isCaughtUp(); }));
  }
  controller.window()->close();
  ASSERT_TRUE(processEventsUntil([&] { return !filed.empty(); }, std::chrono::minutes(2)));
  EXPECT_EQ(source->handler, nullptr);
  EXPECT_EQ(source->calls.back(), "stop");
  EXPECT_TRUE(std::filesystem::exists(filed[0].fileURL));
  EXPECT_NEAR(filed[0].duration, 2.9 + 1.0 / 60, 1e-6);
  EXPECT_EQ(filed[0].pixelSize, QSizeF(1170, 2532));
  ASSERT_TRUE(filed[0].eventsURL);
  EXPECT_TRUE(notices.empty());
  std::filesystem::remove(filed[0].fileURL);
}

TEST_F(PhoneWindowTest, QuittingFilesTheRunningRecordingFirst) {
  source->list = {listedPhone("adb:a")};
  source->movie = QDir::temp().filePath(QStringLiteral("quit.mp4"));
  PhoneCaptureWindowController& controller = open();
  std::optional<bool> idleAnswer;
  controller.finishForQuit([&](bool clean) { idleAnswer = clean; });
  EXPECT_EQ(idleAnswer, true);  // nothing to file
  controller.toggleRecording();
  std::optional<bool> answer;
  controller.finishForQuit([&](bool clean) {
    answer = clean;
    EXPECT_EQ(filed.size(), 1u);
  });
  ASSERT_TRUE(processEventsUntil([&] { return answer.has_value(); }));
  EXPECT_TRUE(*answer);
  EXPECT_FALSE(controller.isRecording());
}

TEST_F(PhoneWindowTest, ClosingStopsTheSource) {
  source->list = {listedPhone("iphone")};
  open().window()->close();
  EXPECT_EQ(source->calls.back(), "stop");
  EXPECT_EQ(PhoneCaptureWindowController::current(), nullptr);
}

}  // namespace
}  // namespace pictavo::testing
