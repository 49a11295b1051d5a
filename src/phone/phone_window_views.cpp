#include "phone/phone_window_views.h"

#include "capture/engine/recording/pulse_audio_capture.h"
#include "capture/overlay/hud/rec_pill_button.h"
#include "foundation/format/format.h"
#include "foundation/l10n/l10n.h"
#include "foundation/settings/app_settings.h"
#include "phone/phone_bezel.h"
#include "phone/phone_compact_geometry.h"
#include "phone/phone_model.h"
#include "phone/phone_settings.h"
#include "phone/phone_window_controls.h"
#include "platform/dispatch/dispatch_queue.h"
#include "video/scene/video_device_frame.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QThreadPool>
#include <QVBoxLayout>

namespace pictavo {

namespace {

const QColor stageColor(0x14, 0x15, 0x18);
const QColor recordRed(0xE5, 0x48, 0x4D);

RecPillButton* barButton(const QString& title, const QString& identifier, QWidget* parent,
                         RecPillButton::Kind kind = RecPillButton::Kind::plain) {
  auto* button = new RecPillButton(title, kind, std::nullopt, 28, parent);
  button->setObjectName(identifier);
  button->setAccessibleName(title);
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

}  // namespace

// The phone in its frame, fitted into the dark stage, with a red ring while recording.
class PhoneStageView final : public QWidget {
 public:
  explicit PhoneStageView(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("phone.stage")); }
  void setPicture(QImage picture, PhoneDevice::Kind kind, std::optional<PhoneFrameColor> frame) {
    picture_ = std::move(picture);
    kind_ = kind;
    frame_ = frame;
    update();
  }
  void setRing(std::optional<double> alpha) {
    if (ring_ == alpha) return;
    ring_ = alpha;
    update();
  }
  void setTransparent(bool transparent) {
    transparent_ = transparent;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    if (!transparent_) painter.fillRect(rect(), stageColor);
    if (picture_.isNull()) return;
    const QSizeF screen = picture_.size();
    const double bezel = frame_ ? VideoDeviceFrame::bezelWidth(screen) : 0;
    const QSizeF whole = screen + QSizeF(2 * bezel, 2 * bezel);
    const double margin = transparent_ ? 0 : 16;
    const QRectF room = QRectF(rect()).adjusted(margin, margin, -margin, -margin);
    const double scale = std::min(room.width() / whole.width(), room.height() / whole.height());
    if (!(scale > 0)) return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(room.center() - QPointF(whole.width() * scale / 2, whole.height() * scale / 2));
    painter.scale(scale, scale);
    const QRectF screenRect(QPointF(bezel, bezel), screen);
    const auto kind = PhoneBezel::recordedKind(kind_);
    const double corner = VideoDeviceFrame::screenCornerRadius(kind, screen);
    const VideoDeviceFrame geometry = VideoDeviceFrame::geometry(kind, screenRect);
    if (frame_) {
      const auto color = PhoneBezel::recordedColor(*frame_);
      painter.fillPath(geometry.body, VideoDeviceFrame::color(color));
      painter.strokePath(geometry.rim, QPen(VideoDeviceFrame::rimColor(color), geometry.rimWidth));
    }
    if (ring_) {
      QColor red = recordRed;
      red.setAlphaF(float(*ring_));
      QPen pen(red, 3 / scale);
      painter.strokePath(frame_ ? geometry.body : [&] {
        QPainterPath path;
        path.addRoundedRect(screenRect, corner, corner);
        return path;
      }(), pen);
    }
    QPainterPath clip;
    clip.addRoundedRect(screenRect, corner, corner);
    painter.setClipPath(clip);
    painter.drawImage(screenRect, picture_);
  }

 private:
  QImage picture_;
  PhoneDevice::Kind kind_ = PhoneDevice::Kind::iPhone;
  std::optional<PhoneFrameColor> frame_;
  std::optional<double> ring_;
  bool transparent_ = false;
};

// The device frame, its colour, the microphone and the format of recordings, written without a change
// notice; the owner hears of changes through `changed`.
class PhoneSettingsPanel final : public QWidget {
 public:
  PhoneSettingsPanel(AppSettings& settings, QWidget* parent) : QWidget(parent), settings_(settings) {
    setObjectName(QStringLiteral("phone.settingsPanel"));
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(L10n::localized(QStringLiteral("Capture Settings")), this);
    heading->setObjectName(QStringLiteral("phone.settingsPanel.title"));
    layout->addWidget(heading);
    frame_ = new QCheckBox(L10n::localized(QStringLiteral("Device frame")), this);
    frame_->setObjectName(QStringLiteral("phone.settings.deviceFrame"));
    frame_->setChecked(settings_.value(PhoneSettings::deviceFrame));
    layout->addWidget(frame_);
    color_ = new QComboBox(this);
    color_->setObjectName(QStringLiteral("phone.settings.frameColor"));
    for (PhoneFrameColor c : {PhoneFrameColor::graphite, PhoneFrameColor::silver, PhoneFrameColor::gold}) {
      color_->addItem(phoneFrameColorTitle(c), int(c));
    }
    color_->setCurrentIndex(int(PhoneSettings::frameColor(settings_.value(PhoneSettings::frameColorIndex))));
    color_->setEnabled(frame_->isChecked());
    layout->addWidget(color_);
    layout->addWidget(new QLabel(L10n::localized(QStringLiteral("Microphone")), this));
    microphone_ = new QComboBox(this);
    microphone_->setObjectName(QStringLiteral("phone.settings.microphone"));
    microphone_->addItem(L10n::localized(QStringLiteral("None")), QString());
    if (const auto chosen = settings_.value(PhoneSettings::microphone)) {
      microphone_->addItem(*chosen, *chosen);
      microphone_->setCurrentIndex(1);
    }
    layout->addWidget(microphone_);
    layout->addWidget(new QLabel(L10n::localized(QStringLiteral("Format")), this));
    format_ = new QComboBox(this);
    format_->setObjectName(QStringLiteral("phone.settings.format"));
    format_->addItem(QStringLiteral("MP4"));
    format_->addItem(QStringLiteral("GIF"));
    format_->setCurrentIndex(settings_.value(PhoneSettings::gif) ? 1 : 0);
    layout->addWidget(format_);
    layout->addStretch();

    QObject::connect(frame_, &QCheckBox::toggled, this, [this](bool on) {
      settings_.setValue(PhoneSettings::deviceFrame, on);
      color_->setEnabled(on);
      if (changed) changed();
    });
    QObject::connect(color_, &QComboBox::activated, this, [this](int index) {
      settings_.setValue(PhoneSettings::frameColorIndex, index);
      if (changed) changed();
    });
    QObject::connect(microphone_, &QComboBox::activated, this, [this](int) {
      const QString id = microphone_->currentData().toString();
      settings_.setValue(PhoneSettings::microphone, id.isEmpty() ? std::nullopt : std::optional(id));
      if (changed) changed();
    });
    QObject::connect(format_, &QComboBox::activated, this, [this](int index) {
      settings_.setValue(PhoneSettings::gif, index == 1);
      if (changed) changed();
    });
    listMicrophones();
  }

  std::function<void()> changed;

 private:
  // The sound server is asked off the main thread: its listing can take a moment.
  void listMicrophones() {
    QPointer<PhoneSettingsPanel> panel(this);
    QThreadPool::globalInstance()->start([panel] {
      std::vector<PulseAudioCapture::Source> sources = PulseAudioCapture::sources();
      MainQueue::async([panel, sources = std::move(sources)] {
        if (!panel) return;
        const QString chosen = panel->microphone_->currentData().toString();
        panel->microphone_->clear();
        panel->microphone_->addItem(L10n::localized(QStringLiteral("None")), QString());
        for (const auto& source : sources) panel->microphone_->addItem(source.description, source.name);
        const int index = panel->microphone_->findData(chosen);
        if (index < 0 && !chosen.isEmpty()) panel->microphone_->addItem(chosen, chosen);
        panel->microphone_->setCurrentIndex(std::max(0, panel->microphone_->findData(chosen)));
      });
    });
  }

  AppSettings& settings_;
  QCheckBox* frame_;
  QComboBox* color_;
  QComboBox* microphone_;
  QComboBox* format_;
};

// The last screenshot with Edit and Copy.
class PhoneThumbnailCard final : public QWidget {
 public:
  explicit PhoneThumbnailCard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("phone.thumbnail"));
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    image = new QLabel(this);
    image->setObjectName(QStringLiteral("phone.thumbnail.image"));
    image->setAlignment(Qt::AlignCenter);
    layout->addWidget(image);
    auto* buttons = new QHBoxLayout;
    edit = barButton(L10n::localized(QStringLiteral("Edit")), QStringLiteral("phone.thumbnail.edit"), this);
    copy = barButton(L10n::localized(QStringLiteral("Copy")), QStringLiteral("phone.thumbnail.copy"), this);
    buttons->addWidget(edit);
    buttons->addWidget(copy);
    layout->addLayout(buttons);
  }
  QLabel* image;
  RecPillButton* edit;
  RecPillButton* copy;
};

// What shows over the compact window under the pointer.
class PhoneCompactControls final : public QWidget {
 public:
  explicit PhoneCompactControls(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("phone.compactControls"));
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    name = new QLabel(this);
    name->setObjectName(QStringLiteral("phone.compact.name"));
    keepOnTop =
        barButton(L10n::localized(QStringLiteral("Keep on Top")), QStringLiteral("phone.compact.keepOnTop"), this);
    keepOnTop->setCheckable(true);
    full = barButton(L10n::localized(QStringLiteral("Full Window")), QStringLiteral("phone.compact.full"), this);
    top->addWidget(name, 1);
    top->addWidget(keepOnTop);
    top->addWidget(full);
    layout->addLayout(top);
    layout->addStretch();
    auto* bottom = new QHBoxLayout;
    screenshot =
        barButton(L10n::localized(QStringLiteral("Screenshot")), QStringLiteral("phone.compact.screenshot"), this);
    record = barButton(L10n::localized(QStringLiteral("Record")), QStringLiteral("phone.compact.record"), this);
    pause = barButton(L10n::localized(QStringLiteral("Pause")), QStringLiteral("phone.compact.pause"), this);
    bottom->addWidget(screenshot);
    bottom->addWidget(record);
    bottom->addWidget(pause);
    layout->addLayout(bottom);
    // Only the buttons take presses; everywhere else a press reaches the window, which moves in compact mode.
    for (QWidget* button : std::initializer_list<QWidget*>{keepOnTop, full, screenshot, record, pause}) {
      button->setAttribute(Qt::WA_NoMousePropagation);
    }
  }
  QLabel* name;
  RecPillButton* keepOnTop;
  RecPillButton* full;
  RecPillButton* screenshot;
  RecPillButton* record;
  RecPillButton* pause;
};

PhoneWindowView::PhoneWindowView(AppSettings& settings) : settings_(settings) {
  setObjectName(QStringLiteral("phone.window"));
  setWindowTitle(L10n::localized(QStringLiteral("Phone")));
  setAttribute(Qt::WA_DeleteOnClose);
  setStyleSheet(QStringLiteral(
      "#phone\\.window { background: #141518; } QLabel { color: #E6E8EC; } "
      "#phone\\.bar { background: #1E2024; } "
      "#phone\\.settingsPanel, #phone\\.thumbnail { background: #26282D; border: 1px solid rgba(255,255,255,26); "
      "border-radius: 10px; } #phone\\.compactControls { background: rgba(0,0,0,110); border-radius: 12px; } "
      "QCheckBox { color: #E6E8EC; }"));
  resize(420, 820);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  bar_ = new QWidget(this);
  bar_->setObjectName(QStringLiteral("phone.bar"));
  bar_->setAttribute(Qt::WA_StyledBackground);
  auto* barLayout = new QHBoxLayout(bar_);
  picker_ = new PhoneDevicePicker(bar_);
  picker_->setDevice(L10n::localized(QStringLiteral("No device")), QStringLiteral("iphone"), false);
  deviceMenu_ = new QMenu(this);
  deviceMenu_->setObjectName(QStringLiteral("phone.deviceMenu"));
  // Dark like the bar it opens from, whatever the desktop's theme.
  deviceMenu_->setStyleSheet(QStringLiteral(
      "QMenu { background: #26282D; color: #E6E8EC; border: 1px solid rgba(255,255,255,26); padding: 4px; } "
      "QMenu::item { padding: 5px 20px 5px 26px; border-radius: 5px; } "
      "QMenu::item:selected { background: rgba(255,255,255,36); } QMenu::item:disabled { color: #8F949C; } "
      "QMenu::separator { height: 1px; background: rgba(255,255,255,26); margin: 4px 8px; }"));
  settingsButton_ = barButton(L10n::localized(QStringLiteral("Settings")), QStringLiteral("phone.settings"), bar_);
  settingsButton_->setCheckable(true);
  compactButton_ = barButton(L10n::localized(QStringLiteral("Compact")), QStringLiteral("phone.compact"), bar_);
  screenshot_ = barButton(L10n::localized(QStringLiteral("Screenshot")), QStringLiteral("phone.screenshot"), bar_);
  record_ = barButton(L10n::localized(QStringLiteral("Record")), QStringLiteral("phone.record"), bar_,
                      RecPillButton::Kind::primary);
  pause_ = barButton(L10n::localized(QStringLiteral("Pause")), QStringLiteral("phone.pause"), bar_);
  timer_ = new QLabel(bar_);
  timer_->setObjectName(QStringLiteral("phone.timer"));
  barLayout->addWidget(picker_);
  barLayout->addStretch(1);
  for (QWidget* w :
       std::initializer_list<QWidget*>{timer_, pause_, record_, screenshot_, compactButton_, settingsButton_}) {
    barLayout->addWidget(w);
  }
  layout->addWidget(bar_);

  pages_ = new QStackedWidget(this);
  auto* message = new QWidget(pages_);
  message->setObjectName(QStringLiteral("phone.message"));
  auto* messageLayout = new QVBoxLayout(message);
  messageLayout->setContentsMargins(32, 32, 32, 32);
  messageLayout->addStretch();
  title_ = new QLabel(message);
  title_->setObjectName(QStringLiteral("phone.message.title"));
  title_->setAlignment(Qt::AlignCenter);
  title_->setWordWrap(true);
  QFont bold = title_->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.3);
  title_->setFont(bold);
  body_ = new QLabel(message);
  body_->setObjectName(QStringLiteral("phone.message.body"));
  body_->setAlignment(Qt::AlignCenter);
  body_->setWordWrap(true);
  body_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  action_ = barButton(QString(), QStringLiteral("phone.message.action"), message);
  adbHelp_ = new QLabel(message);
  adbHelp_->setObjectName(QStringLiteral("phone.message.adbHelp"));
  adbHelp_->setWordWrap(true);
  adbHelp_->setAlignment(Qt::AlignCenter);
  adbHelp_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  adbHelp_->setText(L10n::localized(
      QStringLiteral("Android phones need adb: sudo apt install adb. Add the udev rules for the phone's maker "
                     "(the android-sdk-platform-tools-common package) so it can be reached without root.")));
  messageLayout->addWidget(title_);
  messageLayout->addWidget(body_);
  messageLayout->addWidget(action_, 0, Qt::AlignHCenter);
  messageLayout->addWidget(adbHelp_);
  messageLayout->addStretch();
  stage_ = new PhoneStageView(pages_);
  pages_->addWidget(message);
  pages_->addWidget(stage_);
  layout->addWidget(pages_, 1);

  panel_ = new PhoneSettingsPanel(settings_, this);
  panel_->hide();
  panel_->changed = [this] {
    if (actions.settingsChanged) actions.settingsChanged();
  };
  card_ = new PhoneThumbnailCard(this);
  card_->hide();
  compactControls_ = new PhoneCompactControls(this);
  compactControls_->hide();
  cardTimer_.setSingleShot(true);
  QObject::connect(&cardTimer_, &QTimer::timeout, card_, &QWidget::hide);

  auto call = [this](std::function<void()> Actions::*member) {
    return [this, member] {
      if (actions.*member) (actions.*member)();
    };
  };
  QObject::connect(screenshot_, &RecPillButton::clicked, this, call(&Actions::screenshot));
  QObject::connect(record_, &RecPillButton::clicked, this, call(&Actions::record));
  QObject::connect(pause_, &RecPillButton::clicked, this, call(&Actions::pause));
  QObject::connect(action_, &RecPillButton::clicked, this, call(&Actions::retry));
  QObject::connect(compactButton_, &RecPillButton::clicked, this, call(&Actions::toggleCompact));
  QObject::connect(compactControls_->full, &RecPillButton::clicked, this, call(&Actions::toggleCompact));
  QObject::connect(compactControls_->keepOnTop, &RecPillButton::clicked, this, call(&Actions::toggleKeepOnTop));
  QObject::connect(compactControls_->screenshot, &RecPillButton::clicked, this, call(&Actions::screenshot));
  QObject::connect(compactControls_->record, &RecPillButton::clicked, this, call(&Actions::record));
  QObject::connect(compactControls_->pause, &RecPillButton::clicked, this, call(&Actions::pause));
  QObject::connect(card_->edit, &RecPillButton::clicked, this, call(&Actions::editScreenshot));
  QObject::connect(card_->copy, &RecPillButton::clicked, this, call(&Actions::copyScreenshot));
  QObject::connect(settingsButton_, &RecPillButton::toggled, this, [this](bool on) {
    panel_->setVisible(on);
    layOutOverlays();
  });
  QObject::connect(picker_, &PhoneDevicePicker::clicked, this, [this] { showDeviceMenu(); });
  QObject::connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this), &QShortcut::activated, this,
                   call(&Actions::screenshot));
  QObject::connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this), &QShortcut::activated, this,
                   call(&Actions::record));
}

void PhoneWindowView::setDevices(const std::vector<PhoneDevice>& devices, std::optional<QString> shownId) {
  devices_ = devices;
  shownId_ = std::move(shownId);
}

void PhoneWindowView::showDevice(const std::optional<PhoneDevice>& device, bool live) {
  shownId_ = device ? std::optional(device->id) : std::nullopt;
  if (!device) return picker_->setDevice(L10n::localized(QStringLiteral("No device")), QStringLiteral("iphone"), false);
  picker_->setDevice(device->name, phoneSymbolName(device->kind), live);
}

void PhoneWindowView::showDeviceMenu() {
  // Made as it opens, from the phones listed then.
  fillDeviceMenu(
      *deviceMenu_, devices_, shownId_,
      [this](const QString& id) {
        if (actions.choose) actions.choose(id);
      },
      [this] {
        if (actions.androidHelp) actions.androidHelp();
      });
  deviceMenu_->popup(picker_->mapToGlobal(QPoint(0, picker_->height() + 4)));
}

void PhoneWindowView::showMessage(const QString& title, const QString& message, std::optional<QString> action,
                                  bool adbHelp) {
  title_->setText(title);
  body_->setText(message);
  action_->setVisible(action.has_value());
  if (action) action_->setTitle(*action);
  adbHelp_->setVisible(adbHelp);
  pages_->setCurrentIndex(0);
}

void PhoneWindowView::showStage(QImage picture, PhoneDevice::Kind kind, std::optional<PhoneFrameColor> frame) {
  stage_->setPicture(std::move(picture), kind, frame);
  pages_->setCurrentIndex(1);
}

void PhoneWindowView::setControls(const Controls& controls) {
  for (RecPillButton* b : {screenshot_, compactControls_->screenshot}) b->setEnabled(controls.live && !controls.busy);
  const QString recordTitle =
      controls.recording ? L10n::localized(QStringLiteral("Stop")) : L10n::localized(QStringLiteral("Record"));
  for (RecPillButton* b : {record_, compactControls_->record}) {
    b->setEnabled(controls.recording || (controls.live && !controls.busy));
    b->setTitle(recordTitle);
  }
  const QString pauseTitle =
      controls.paused ? L10n::localized(QStringLiteral("Resume")) : L10n::localized(QStringLiteral("Pause"));
  for (RecPillButton* b : {pause_, compactControls_->pause}) {
    b->setVisible(controls.recording && controls.canPause);
    b->setTitle(pauseTitle);
  }
  timer_->setVisible(controls.recording);
  timer_->setText(Format::duration(controls.elapsed));
  stage_->setRing(controls.recording ? std::optional(controls.paused ? 0.45 : 1.0) : std::nullopt);
}

void PhoneWindowView::showThumbnail(const QImage& card) {
  card_->image->setPixmap(
      QPixmap::fromImage(card.scaled(QSize(120, 200), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  card_->adjustSize();
  card_->show();
  card_->raise();
  layOutOverlays();
  cardTimer_.start(std::chrono::seconds(5));
}

void PhoneWindowView::setCompact(bool compact, const QString& deviceName, bool keepOnTop) {
  compact_ = compact;
  const bool wasVisible = isVisible();
  bar_->setVisible(!compact);
  if (compact) {
    settingsButton_->setChecked(false);
    panel_->hide();
  }
  stage_->setTransparent(compact);
  compactControls_->name->setText(deviceName);
  compactControls_->keepOnTop->setChecked(keepOnTop);
  compactControls_->hide();
  setAttribute(Qt::WA_TranslucentBackground, compact);
  Qt::WindowFlags flags = Qt::Window;
  if (compact) flags |= Qt::FramelessWindowHint;
  if (compact && keepOnTop) flags |= Qt::WindowStaysOnTopHint;
  setWindowFlags(flags);
  if (wasVisible) show();
}

void PhoneWindowView::layOutOverlays() {
  if (panel_->isVisible()) {
    const QSize size(240, std::min(320, height() - bar_->height() - 16));
    panel_->setGeometry(QRect(QPoint(width() - size.width() - 8, bar_->height() + 8), size));
    panel_->raise();
  }
  if (card_->isVisible()) {
    card_->move(8, height() - card_->height() - 8);
    card_->raise();
  }
  compactControls_->setGeometry(rect().adjusted(6, 6, -6, -6));
}

void PhoneWindowView::closeEvent(QCloseEvent* event) {
  if (actions.closed) actions.closed();
  event->accept();
}

void PhoneWindowView::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (actions.moved) actions.moved();
}

void PhoneWindowView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layOutOverlays();
  if (actions.moved) actions.moved();
}

void PhoneWindowView::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  if (!compact_) return;
  compactControls_->show();
  compactControls_->raise();
}

void PhoneWindowView::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  if (compact_) compactControls_->hide();
}

void PhoneWindowView::mousePressEvent(QMouseEvent* event) {
  if (!compact_ || event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  dragStart_ = event->globalPosition();
  dragFrame_ = geometry();
  const auto grabbed = PhoneCompactGeometry::corner(event->position(), QRectF(rect()));
  dragCorner_ = grabbed ? std::optional(int(*grabbed)) : std::nullopt;
  event->accept();
}

void PhoneWindowView::mouseMoveEvent(QMouseEvent* event) {
  if (!compact_ || !dragStart_) return QWidget::mouseMoveEvent(event);
  const QPointF offset = event->globalPosition() - *dragStart_;
  QScreen* screen = QGuiApplication::screenAt(event->globalPosition().toPoint());
  const QRectF visible = screen ? QRectF(screen->availableGeometry()) : QRectF(dragFrame_);
  const QRectF moved =
      dragCorner_
          ? PhoneCompactGeometry::resize(PhoneCompactGeometry::Corner(*dragCorner_), QRectF(dragFrame_), offset, visible)
          : PhoneCompactGeometry::snap(QRectF(dragFrame_).translated(offset), visible);
  setGeometry(moved.toRect());
  event->accept();
}

void PhoneWindowView::mouseReleaseEvent(QMouseEvent* event) {
  if (!compact_ || !dragStart_) return QWidget::mouseReleaseEvent(event);
  dragStart_.reset();
  event->accept();
}

void PhoneWindowView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!compact_ || event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
  dragStart_.reset();
  event->accept();
  if (actions.toggleCompact) actions.toggleCompact();
}

}  // namespace pictavo
