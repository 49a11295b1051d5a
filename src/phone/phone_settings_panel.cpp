#include "phone/phone_settings_panel.h"

#include "foundation/widgets/accessibility/accessible_element.h"

#include "capture/overlay/hud/recording_bar_button.h"
#include "capture/overlay/style/recording_bar_style.h"
#include "capture/overlay/style/recording_motion.h"
#include "capture/overlay/views/overlay_sliding_highlight.h"
#include "foundation/l10n/l10n.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"
#include "phone/phone_model.h"
#include "phone/phone_settings.h"
#include "phone/phone_window_controls.h"
#include "platform/dispatch/dispatch_queue.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>

#include <cmath>

namespace pictavo {

namespace {

constexpr PhoneFrameColor frameColors[] = {PhoneFrameColor::graphite, PhoneFrameColor::silver, PhoneFrameColor::gold};
constexpr int ruleY = 106;

Label* settingsLabel(const QString& text, double size, const QColor& color, double weight, QWidget* parent) {
  Label* label = makeLabel(text, size, ThemeColor::fixed(color), 1, false, weight);
  label->setParent(parent);
  return label;
}

int labelWidth(const Label* label) {
  return int(RecordingBarButton::textWidth(label->text(), label->font())) + 4;
}

}  // namespace

PhoneSwatch::PhoneSwatch(PhoneFrameColor color, QWidget* parent) : QRadioButton(parent), color_(color) {
  setAccessibleName(phoneFrameColorTitle(color));
  setToolTip(phoneFrameColorTitle(color));
  // Its siblings are the other colours: checking one unchecks the rest.
  setAutoExclusive(true);
  setFocusPolicy(Qt::TabFocus);
}

void PhoneSwatch::setSelected(bool selected) {
  if (selected == selected_) return;
  RecordingMotion::crossFade(this, 0.12);
  selected_ = selected;
  setChecked(selected);
  update();
}

void PhoneSwatch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(isEnabled() ? 1 : 0.45);
  const QRectF dot(QRectF(rect()).center() - QPointF(8, 8), QSizeF(16, 16));
  if (selected_) {
    painter.setPen(QPen(RecordingBarStyle::accent(), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(dot.adjusted(-2, -2, 2, 2));
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(phoneFrameColorValue(color_));
  painter.drawEllipse(dot);
  // A faint rim, so graphite still reads on the dark panel.
  painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.18f), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(dot.adjusted(0.5, 0.5, -0.5, -0.5));
}

PhoneSettingsPanel::PhoneSettingsPanel(AppSettings& settings, QWidget* parent) : QWidget(parent), settings_(settings) {
  setObjectName(QStringLiteral("phone.settings.panel"));
  setAccessibleName(L10n::localized(QStringLiteral("Capture Settings")));
  setAccessibleRole(this, QAccessible::Dialog);
  forceAppearance(this, Appearance{.dark = true});
  const double semibold = Theme::FontWeight::semibold;
  screenshotHeading_ = settingsLabel(L10n::localized(QStringLiteral("Screenshot")).toUpper(), 11,
                                  RecordingBarStyle::tertiaryText(), semibold, this);
  recordingHeading_ = settingsLabel(L10n::localized(QStringLiteral("Recording")).toUpper(), 11,
                                 RecordingBarStyle::tertiaryText(), semibold, this);
  using Style = RecordingBarButton::Style;
  const QString deviceFrame = L10n::localized(QStringLiteral("Device frame"));
  frameRow_ = new RecordingBarButton(Style::row, std::nullopt, deviceFrame, deviceFrame,
                                     QStringLiteral("phone.settings.frame"), this);
  colorLabel_ = settingsLabel(L10n::localized(QStringLiteral("Frame color")), 13, RecordingBarStyle::text(),
                           Theme::FontWeight::regular, this);
  for (PhoneFrameColor color : frameColors) {
    auto* swatch = new PhoneSwatch(color, this);
    swatch->setObjectName(QStringLiteral("phone.settings.color.%1").arg(int(color)));
    QObject::connect(swatch, &PhoneSwatch::clicked, this, [this, color] {
      settings_.setValue(PhoneSettings::frameColorIndex, int(color));
      refresh();
      if (changed) changed();
    });
    swatches_.push_back(swatch);
  }
  micLabel_ = settingsLabel(L10n::localized(QStringLiteral("Microphone")), 13, RecordingBarStyle::text(),
                         Theme::FontWeight::regular, this);
  micButton_ = new QPushButton(this);
  micButton_->setObjectName(QStringLiteral("phone.settings.microphone"));
  micButton_->setAccessibleName(L10n::localized(QStringLiteral("Microphone")));
  micButton_->setFlat(true);
  micButton_->setFont(Theme::font(13));
  micButton_->setStyleSheet(QStringLiteral(
      "QPushButton { color: #A6ADBA; border: none; background: transparent; padding: 2px 0; text-align: right; } "
      "QPushButton:hover { color: #E6E8EC; }"));
  micMenu_ = new QMenu(this);
  micMenu_->setObjectName(QStringLiteral("phone.settings.microphoneMenu"));
  styleDarkMenu(*micMenu_);
  formatLabel_ = settingsLabel(L10n::localized(QStringLiteral("Format")), 13, RecordingBarStyle::text(),
                            Theme::FontWeight::regular, this);
  knob_ = new OverlaySlidingHighlight(RecordingBarStyle::highlightFill(), 6, this);
  mp4_ = new RecordingBarButton(Style::segment, std::nullopt, QStringLiteral("MP4"),
                                L10n::localized(QStringLiteral("MP4 Video")), QStringLiteral("phone.settings.mp4"), this);
  gif_ = new RecordingBarButton(Style::segment, std::nullopt, QStringLiteral("GIF"),
                                L10n::localized(QStringLiteral("GIF Animation")), QStringLiteral("phone.settings.gif"),
                                this);
  QObject::connect(frameRow_, &RecordingBarButton::clicked, this, [this] {
    settings_.setValue(PhoneSettings::deviceFrame, !settings_.value(PhoneSettings::deviceFrame));
    refresh();
    if (changed) changed();
  });
  QObject::connect(micButton_, &QPushButton::clicked, this, [this] {
    microphoneMenu()->popup(micButton_->mapToGlobal(QPoint(0, micButton_->height() + 4)));
  });
  QObject::connect(mp4_, &RecordingBarButton::clicked, this, [this] { chooseFormat(false); });
  QObject::connect(gif_, &RecordingBarButton::clicked, this, [this] { chooseFormat(true); });
  const std::pair<QWidget*, const char*> named[] = {
      {screenshotHeading_, "phone.settings.screenshotHeading"}, {recordingHeading_, "phone.settings.recordingHeading"},
      {colorLabel_, "phone.settings.colorLabel"},             {micLabel_, "phone.settings.microphoneLabel"},
      {formatLabel_, "phone.settings.formatLabel"},           {knob_, "phone.settings.formatHighlight"}};
  for (const auto& [view, identifier] : named) view->setObjectName(QString::fromLatin1(identifier));
  RecordingBarStyle::applyShadow(this, Qt::black, 14, 40, 18, 0.5);
  resize(size);
  refresh();
}

void PhoneSettingsPanel::chooseFormat(bool gif) {
  settings_.setValue(PhoneSettings::gif, gif);
  refresh();
}

void PhoneSettingsPanel::refresh() {
  const bool framed = settings_.value(PhoneSettings::deviceFrame);
  frameRow_->setOn(framed);
  const PhoneFrameColor chosen = PhoneSettings::frameColor(settings_.value(PhoneSettings::frameColorIndex));
  for (PhoneSwatch* swatch : swatches_) {
    swatch->setSelected(swatch->color() == chosen);
    swatch->setEnabled(framed);
  }
  const bool gif = settings_.value(PhoneSettings::gif);
  mp4_->setOn(!gif);
  gif_->setOn(gif);
  micButton_->setText(microphoneTitle() + QStringLiteral(" ⌄"));
  layOut();
  knob_->moveTo((gif ? gif_ : mp4_)->geometry(), isVisible());
  listMicrophones();
}

QString PhoneSettingsPanel::microphoneTitle() const {
  const auto chosen = settings_.value(PhoneSettings::microphone);
  if (!chosen) return L10n::localized(QStringLiteral("Off [microphone]"));
  if (microphones_) {
    for (const auto& source : *microphones_) {
      if (source.name == *chosen) return source.description;
    }
  }
  return L10n::localized(QStringLiteral("On [microphone]"));
}

QMenu* PhoneSettingsPanel::microphoneMenu() {
  micMenu_->clear();
  const auto chosen = settings_.value(PhoneSettings::microphone);
  const auto add = [this, &chosen](const QString& title, std::optional<QString> id) {
    QAction* item = micMenu_->addAction(title);
    item->setCheckable(true);
    item->setChecked(chosen == id);
    QObject::connect(item, &QAction::triggered, this, [this, id] {
      settings_.setValue(PhoneSettings::microphone, id);
      refresh();
    });
  };
  add(L10n::localized(QStringLiteral("Off [microphone]")), std::nullopt);
  if (microphones_) {
    for (const auto& source : *microphones_) add(source.description, source.name);
  }
  return micMenu_;
}

void PhoneSettingsPanel::setMicrophones(std::vector<PulseAudioCapture::Source> sources) {
  microphones_ = std::move(sources);
  micButton_->setText(microphoneTitle() + QStringLiteral(" ⌄"));
  layOut();
}

// The sound server is asked off the main thread: its listing can take a moment.
void PhoneSettingsPanel::listMicrophones() {
  QPointer<PhoneSettingsPanel> panel(this);
  QThreadPool::globalInstance()->start([panel] {
    std::vector<PulseAudioCapture::Source> sources = PulseAudioCapture::sources();
    MainQueue::async([panel, sources = std::move(sources)]() mutable {
      if (panel) panel->setMicrophones(std::move(sources));
    });
  });
}

void PhoneSettingsPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layOut();
}

void PhoneSettingsPanel::layOut() {
  const int w = width();
  screenshotHeading_->setGeometry(16, 16, w - 32, 14);
  frameRow_->setRowWidth(w - 16);
  frameRow_->setGeometry(8, 34, w - 16, 34);
  colorLabel_->setGeometry(18, 76, labelWidth(colorLabel_), 17);
  int x = w - 18 - 22;
  for (auto swatch = swatches_.rbegin(); swatch != swatches_.rend(); ++swatch, x -= 24) (*swatch)->setGeometry(x, 74, 22, 22);
  recordingHeading_->setGeometry(16, 119, w - 32, 14);
  micLabel_->setGeometry(18, 145, labelWidth(micLabel_), 17);
  const QSize fitted = micButton_->sizeHint();
  const int micWidth = std::max(std::min(fitted.width(), (w - 16) - micLabel_->width() - 30), 0);
  micButton_->setGeometry(w - 18 - micWidth, 137 + (34 - fitted.height()) / 2, micWidth, fitted.height());
  formatLabel_->setGeometry(18, 179, labelWidth(formatLabel_), 17);
  const int segment = std::max(mp4_->preferredSize().width(), gif_->preferredSize().width());
  well_ = QRect(w - 20 - 2 * segment, 173, 2 * segment + 4, 30);
  mp4_->setGeometry(well_.x() + 2, 175, segment, 26);
  gif_->setGeometry(well_.x() + 2 + segment, 175, segment, 26);
  knob_->lower();
  update();
}

void PhoneSettingsPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath card;
  card.addRoundedRect(QRectF(rect()), 14, 14);
  painter.fillPath(card, RecordingBarStyle::raisedBackground());
  painter.setPen(QPen(RecordingBarStyle::border(), 1));
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 13.5, 13.5);
  painter.fillRect(QRectF(16, ruleY, width() - 32, 1), RecordingBarStyle::border());
  QPainterPath well;
  well.addRoundedRect(QRectF(well_), 8, 8);
  painter.fillPath(well, RecordingBarStyle::wellFill());
}

void PhoneSettingsPanel::mousePressEvent(QMouseEvent* event) {
  // A press on the panel's own background never reaches the stage underneath.
  event->accept();
}

}  // namespace pictavo
