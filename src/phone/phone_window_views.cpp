#include "phone/phone_window_views.h"

#include "capture/overlay/hud/rec_pill_button.h"
#include "capture/overlay/style/recording_bar_style.h"
#include "capture/overlay/style/recording_motion.h"
#include "foundation/l10n/l10n.h"
#include "foundation/settings/app_settings.h"
#include "foundation/theme/color_code.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/layout/view_tree.h"
#include "phone/phone_compact_controls.h"
#include "phone/phone_compact_geometry.h"
#include "phone/phone_message_views.h"
#include "phone/phone_settings.h"
#include "phone/phone_settings_panel.h"
#include "phone/phone_stage_views.h"
#include "phone/phone_window_controls.h"
#include "phone/usb_phone_source.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QCursor>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QShortcut>

#include <cmath>

namespace pictavo {

namespace {

constexpr int topBarHeight = 52;
constexpr int bottomBarHeight = 76;
constexpr QSize panelSize = PhoneSettingsPanel::size;
// The picture laid out before the phone has sent one.
constexpr QSize defaultPhoneScreen(1206, 2622);

}  // namespace

PhoneWindowView::PhoneWindowView(AppSettings& settings) : settings_(settings) {
  setObjectName(QStringLiteral("phone.window"));
  setWindowTitle(L10n::localized(QStringLiteral("Phone")));
  setAttribute(Qt::WA_DeleteOnClose);
  // See-through in both modes: the compact window needs it, and a window's depth cannot change once it is shown
  // (Qt makes the window system's window again under a back buffer of the old depth, and nothing painted reaches
  // it). The full window paints every pixel of itself.
  setAttribute(Qt::WA_TranslucentBackground);
  // Dark whatever the desktop's appearance, like the recording bars.
  forceAppearance(this, Appearance{.dark = true});
  setMinimumSize(520, 600);
  resize(760, 820);

  stage_ = new PhoneStageView(this);
  emptyView_ = new PhoneEmptyView(stage_, PhoneDeviceSource::toolsInstalled());
  failureView_ = new PhoneFailureView(stage_);
  failureView_->hide();
  card_ = new PhoneThumbnailCard(stage_);
  compactControls_ = new PhoneCompactControls(stage_);
  compactControls_->hide();

  picker_ = new PhoneDevicePicker(this);
  picker_->setDevice(L10n::localized(QStringLiteral("No device")), QStringLiteral("iphone"), false);
  deviceMenu_ = new QMenu(this);
  deviceMenu_->setObjectName(QStringLiteral("phone.deviceMenu"));
  styleDarkMenu(*deviceMenu_);
  subtitle_ = new QLabel(this);
  subtitle_->setObjectName(QStringLiteral("phone.subtitle"));
  subtitle_->setFont(Theme::font(12));
  QPalette quiet = subtitle_->palette();
  quiet.setColor(QPalette::WindowText, RecordingBarStyle::tertiaryText());
  subtitle_->setPalette(quiet);
  timer_ = new PhoneTimerChip(false, this);
  timer_->hide();
  settingsButton_ = new SymbolButton(QStringLiteral("slider.horizontal.3"),
                                     L10n::localized(QStringLiteral("Capture Settings")), SymbolButton::Style::hud, 32,
                                     this);
  settingsButton_->setObjectName(QStringLiteral("phone.settings"));
  settingsButton_->setTint(ThemeColor::fixed(ColorCode::fromRgb(0xC9CDD6)));
  settingsButton_->setAnimatesStates(true);
  compactButton_ = new PhoneCompactButton(PhoneCompactButton::Style::accent,
                                          QStringLiteral("arrow.down.right.and.arrow.up.left"),
                                          L10n::localized(QStringLiteral("Compact")),
                                          L10n::localized(QStringLiteral("Compact mode")), this);
  compactButton_->setObjectName(QStringLiteral("phone.compact"));
  compactButton_->setToolTip(L10n::localized(QStringLiteral("Compact mode")) + QStringLiteral("  Shift+Ctrl+M"));
  screenshot_ = new PhoneBarButton(PhoneBarButton::Kind::neutral, L10n::localized(QStringLiteral("Screenshot")),
                                   QStringLiteral("camera.viewfinder"), QStringLiteral("⌘S"), this);
  screenshot_->setObjectName(QStringLiteral("phone.screenshot"));
  record_ = new PhoneBarButton(PhoneBarButton::Kind::record, L10n::localized(QStringLiteral("Record")), std::nullopt,
                               QStringLiteral("⌘R"), this);
  record_->setObjectName(QStringLiteral("phone.record"));
  pause_ = new PhoneBarButton(PhoneBarButton::Kind::neutral, L10n::localized(QStringLiteral("Pause")),
                              QStringLiteral("pause.fill"), std::nullopt, this);
  pause_->setObjectName(QStringLiteral("phone.pause"));
  pause_->hide();
  panel_ = new PhoneSettingsPanel(settings_, this);
  panel_->hide();
  panel_->changed = [this] {
    if (actions.settingsChanged) actions.settingsChanged();
  };
  cardTimer_.setSingleShot(true);
  QObject::connect(&cardTimer_, &QTimer::timeout, this, [this] { hideThumbnailLater(); });

  auto call = [this](std::function<void()> Actions::*member) {
    return [this, member] {
      if (actions.*member) (actions.*member)();
    };
  };
  QObject::connect(picker_, &PhoneDevicePicker::clicked, this, [this] { showDeviceMenu(); });
  QObject::connect(screenshot_, &PhoneBarButton::clicked, this, call(&Actions::screenshot));
  QObject::connect(record_, &PhoneBarButton::clicked, this, call(&Actions::record));
  QObject::connect(pause_, &PhoneBarButton::clicked, this, call(&Actions::pause));
  QObject::connect(compactButton_, &PhoneCompactButton::clicked, this, call(&Actions::toggleCompact));
  QObject::connect(card_->edit, &RecPillButton::clicked, this, call(&Actions::editScreenshot));
  QObject::connect(card_->copy, &RecPillButton::clicked, this, call(&Actions::copyScreenshot));
  QObject::connect(settingsButton_, &SymbolButton::clicked, this, [this] {
    if (settingsShown()) return hideSettings();
    panel_->refresh();
    panel_->show();
    panel_->raise();
    settingsButton_->setSelectedState(true);
    layoutControls();
    RecordingMotion::appear(panel_, QPointF(panelSize.width() - 16, panelSize.height()), 4, 0.97, 0.18);
  });
  emptyView_->onAndroidHelp = call(&Actions::androidHelp);
  failureView_->onAction = call(&Actions::retry);
  compactControls_->onScreenshot = call(&Actions::screenshot);
  compactControls_->onRecord = call(&Actions::record);
  compactControls_->onPause = call(&Actions::pause);
  compactControls_->onKeepOnTop = call(&Actions::toggleKeepOnTop);
  compactControls_->onFullWindow = call(&Actions::toggleCompact);

  // Modifiers match exactly: Shift+Ctrl+S is not Ctrl+S.
  const std::pair<QKeySequence, std::function<void()>> keys[] = {
      {QKeySequence(Qt::CTRL | Qt::Key_S), call(&Actions::screenshot)},
      {QKeySequence(Qt::CTRL | Qt::Key_R), call(&Actions::record)},
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M), call(&Actions::toggleCompact)},
      {QKeySequence(Qt::CTRL | Qt::Key_W), [this] { close(); }},
  };
  for (const auto& [key, effect] : keys) QObject::connect(new QShortcut(key, this), &QShortcut::activated, this, effect);
  layoutControls();
}

void PhoneWindowView::setDevices(const std::vector<PhoneDevice>& devices, std::optional<QString> shownId) {
  devices_ = devices;
  shownId_ = std::move(shownId);
}

void PhoneWindowView::showDevice(const std::optional<PhoneDevice>& device, bool live) {
  shownId_ = device ? std::optional(device->id) : std::nullopt;
  if (!device) {
    picker_->setDevice(L10n::localized(QStringLiteral("No device")), QStringLiteral("iphone"), false);
  } else {
    picker_->setDevice(device->name, phoneSymbolName(device->kind), live);
  }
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

void PhoneWindowView::showPage(Page page, const QString& subtitle, const std::optional<PhoneError>& error) {
  page_ = page;
  subtitle_->setText(subtitle);
  const bool phone = page == Page::connecting || page == Page::live;
  stage_->setPhoneShown(phone);
  stage_->setConnecting(page == Page::connecting);
  emptyView_->setVisible(page == Page::empty && !compact_);
  failureView_->setVisible(page == Page::failed && !compact_);
  if (page == Page::failed && error) failureView_->configure(*error);
  if (page != Page::live) card_->hide();
  layoutControls();
}

void PhoneWindowView::showStage(QImage picture, PhoneDevice::Kind kind, std::optional<PhoneFrameColor> frame) {
  stage_->setPicture(std::move(picture), kind, frame);
  layoutStage();
}

void PhoneWindowView::setControls(const Controls& controls) {
  const bool canCapture = controls.live && !controls.busy;
  screenshot_->setEnabled(canCapture);
  record_->setEnabled(controls.recording || canCapture);
  record_->setKind(controls.recording ? PhoneBarButton::Kind::stop : PhoneBarButton::Kind::record);
  record_->setTitle(L10n::localized(controls.recording ? QStringLiteral("Stop") : QStringLiteral("Record")));
  pause_->setVisible(!compact_ && controls.recording && controls.canPause);
  pause_->setTitle(L10n::localized(controls.paused ? QStringLiteral("Resume") : QStringLiteral("Pause")));
  pause_->setSymbolName(controls.paused ? QStringLiteral("play.fill") : QStringLiteral("pause.fill"));
  compactButton_->setEnabled(controls.live || compact_);
  timer_->setVisible(!compact_ && controls.recording);
  timer_->setPaused(controls.paused);
  timer_->setSeconds(controls.elapsed);
  stage_->setRing(controls.recording ? std::optional(controls.paused ? 0.45 : 1.0) : std::nullopt);
  compactControls_->setState({picker_->text(), controls.live, controls.keepOnTop, canCapture, controls.recording,
                              controls.paused, controls.canPause});
  compactControls_->setSeconds(controls.elapsed);
  // A recording starting closes the settings: what it records is settled.
  if (controls.recording && settingsShown()) hideSettings();
  layoutControls();
}

void PhoneWindowView::setElapsed(double seconds) {
  const QSize before = timer_->sizeHint();
  timer_->setSeconds(seconds);
  compactControls_->setSeconds(seconds);
  // The bar makes room only when the clock grows (at the hour).
  if (timer_->sizeHint() != before) layoutControls();
}

void PhoneWindowView::showThumbnail(const QImage& image) {
  card_->setImage(image);
  if (compact_) return;
  card_->show();
  card_->raise();
  layoutStage();
  RecordingMotion::appear(card_, std::nullopt, 8, 0.96, 0.2);
  cardTimer_.start(std::chrono::seconds(5));
}

void PhoneWindowView::hideThumbnailLater() {
  // Never taken away from under the pointer.
  if (card_->isHovered()) return cardTimer_.start(std::chrono::seconds(1));
  card_->hide();
}

void PhoneWindowView::flash() { stage_->flash(); }

void PhoneWindowView::refreshHover() {
  if (compact_ && geometry().contains(QCursor::pos())) compactControls_->setHovering(true);
}

bool PhoneWindowView::settingsShown() const { return !panel_->isHidden(); }

void PhoneWindowView::hideSettings() {
  panel_->hide();
  settingsButton_->setSelectedState(false);
}

std::optional<QRect> PhoneWindowView::phoneOnScreen() const {
  if (page_ != Page::connecting && page_ != Page::live) return std::nullopt;
  const QRectF phone = stage_->phoneRect();
  if (phone.isEmpty()) return std::nullopt;
  return QRect(stage_->mapToGlobal(phone.topLeft().toPoint()), phone.size().toSize());
}

void PhoneWindowView::setCompact(bool compact, bool keepOnTop) {
  compact_ = compact;
  const bool wasVisible = isVisible();
  for (QWidget* bar : std::initializer_list<QWidget*>{picker_, subtitle_, settingsButton_, compactButton_, screenshot_,
                                                       record_}) {
    bar->setVisible(!compact);
  }
  if (compact) {
    hideSettings();
    timer_->hide();
    pause_->hide();
    card_->hide();
    emptyView_->hide();
    failureView_->hide();
  }
  stage_->setDrawsBackground(!compact);
  compactControls_->setVisible(compact);
  compactControls_->setAlwaysShown(compact && QAccessible::isActive());
  compactControls_->setShown(false, false);
  setMinimumSize(compact ? QSize(100, 100) : QSize(520, 600));
  Qt::WindowFlags flags = Qt::Window;
  if (compact) flags |= Qt::FramelessWindowHint;
  if (compact && keepOnTop) flags |= Qt::WindowStaysOnTopHint;
  setWindowFlags(flags);
  if (wasVisible) show();
  layoutControls();
}

void PhoneWindowView::layoutControls() {
  const int w = width();
  const int h = height();
  if (compact_) {
    stage_->setGeometry(rect());
    return layoutStage();
  }
  stage_->setGeometry(0, topBarHeight, w, std::max(h - topBarHeight - bottomBarHeight, 0));
  const QSize picker = picker_->sizeHint();
  picker_->setGeometry(14, 10, picker.width(), 32);
  const int subtitleX = picker_->geometry().right() + 1 + 10;
  const int subtitleWidth =
      std::min(int(std::ceil(QFontMetricsF(subtitle_->font()).horizontalAdvance(subtitle_->text()))) + 4,
               std::max(w - subtitleX + 10 - 170, 0));
  settingsButton_->setGeometry(w - 14 - 32, 10, 32, 32);
  const int compactWidth = compactButton_->sizeHint().width();
  compactButton_->setGeometry(settingsButton_->x() - 8 - compactWidth, 10, compactWidth, 32);
  const QSize timer = timer_->sizeHint();
  timer_->setGeometry(compactButton_->x() - 10 - timer.width(), (topBarHeight - timer.height()) / 2, timer.width(),
                      timer.height());
  const int limit = (timer_->isHidden() ? compactButton_->x() : timer_->x()) - 12;
  subtitle_->setGeometry(subtitleX, 18, std::max(std::min(limit - subtitleX, subtitleWidth), 0), 16);
  std::vector<PhoneBarButton*> row;
  for (PhoneBarButton* button : {screenshot_, record_, pause_}) {
    if (!button->isHidden()) row.push_back(button);
  }
  int total = row.empty() ? 0 : 10 * int(row.size() - 1);
  for (PhoneBarButton* button : row) total += button->fittingWidth();
  double x = (w - total) / 2.0;
  for (PhoneBarButton* button : row) {
    button->setGeometry(int(std::lround(x)), h - bottomBarHeight + 16, button->fittingWidth(), 44);
    x += button->fittingWidth() + 10;
  }
  panel_->setGeometry(w - 14 - panelSize.width(), 60, panelSize.width(), panelSize.height());
  layoutStage();
}

void PhoneWindowView::layoutStage() {
  const QRectF bounds = QRectF(stage_->rect());
  const QRectF area = compact_ ? bounds : bounds.adjusted(24, 18, -24, -18);
  if (area.width() <= 0 || area.height() <= 0) return;
  const bool framed = stage_->framed();
  QSizeF video = QSizeF(stage_->pictureSize());
  if (video.width() <= 0) video = QSizeF(defaultPhoneScreen);
  const QSizeF outer = PhoneCompactGeometry::outerSize(video, framed);
  const double scale = std::min(area.width() / outer.width(), area.height() / outer.height());
  const QSizeF size(std::floor(scale * outer.width()), std::floor(scale * outer.height()));
  const QPointF origin(std::round(area.center().x() - size.width() / 2), std::round(area.center().y() - size.height() / 2));
  stage_->setPhoneRect(QRectF(origin, size));
  if (compact_) {
    compactControls_->setGeometry(stage_->screenRect().toRect());
    compactControls_->setRadius(stage_->screenRadius());
    return;
  }
  const QPointF centre = bounds.center();
  const QSize empty = emptyView_->sizeHint();
  emptyView_->setGeometry(int(std::lround(centre.x() - empty.width() / 2.0)),
                          int(std::lround(centre.y() - empty.height() / 2.0)), empty.width(), empty.height());
  const QSize failure = failureView_->sizeHint();
  failureView_->setGeometry(int(std::lround(centre.x() - failure.width() / 2.0)),
                            int(std::lround(centre.y() - failure.height() / 2.0)), failure.width(), failure.height());
  const QSize card = card_->sizeHint();
  card_->setGeometry(stage_->width() - 22 - card.width(), stage_->height() - 22 - card.height(), card.width(),
                     card.height());
}

void PhoneWindowView::paintEvent(QPaintEvent*) {
  if (compact_) return;
  QPainter painter(this);
  const int w = width();
  const int h = height();
  painter.fillRect(rect(), PhoneStyle::background());
  painter.fillRect(QRect(0, h - bottomBarHeight, w, bottomBarHeight), PhoneStyle::barFill());
  painter.fillRect(QRect(0, topBarHeight - 1, w, 1), PhoneStyle::hairline());
  painter.fillRect(QRect(0, h - bottomBarHeight, w, 1), PhoneStyle::hairline());
}

void PhoneWindowView::closeEvent(QCloseEvent* event) {
  compactControls_->setShown(false, false);
  hideSettings();
  if (actions.closed) actions.closed();
  event->accept();
}

void PhoneWindowView::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (actions.moved) actions.moved();
}

void PhoneWindowView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutControls();
  if (actions.moved) actions.moved();
}

void PhoneWindowView::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  if (compact_) compactControls_->setHovering(true);
}

void PhoneWindowView::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  if (compact_) compactControls_->setHovering(false);
}

void PhoneWindowView::keyPressEvent(QKeyEvent* event) {
  // Escape, with any modifiers, closes the settings panel when it is open.
  if (event->key() == Qt::Key_Escape && settingsShown()) {
    hideSettings();
    return event->accept();
  }
  QWidget::keyPressEvent(event);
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
  if (!screen) screen = this->screen();
  const QRectF visible = screen ? QRectF(screen->availableGeometry()) : QRectF(dragFrame_);
  const QRectF moved =
      dragCorner_
          ? PhoneCompactGeometry::resize(PhoneCompactGeometry::Corner(*dragCorner_), QRectF(dragFrame_), offset, visible)
          : PhoneCompactGeometry::snap(QRectF(dragFrame_).translated(offset), visible);
  if (moved.toRect() != geometry()) setGeometry(moved.toRect());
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
