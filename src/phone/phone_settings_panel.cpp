#include "phone/phone_settings_panel.h"

#include "capture/engine/recording/pulse_audio_capture.h"
#include "foundation/l10n/l10n.h"
#include "foundation/settings/app_settings.h"
#include "phone/phone_model.h"
#include "phone/phone_settings.h"
#include "platform/dispatch/dispatch_queue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QThreadPool>
#include <QVBoxLayout>

namespace pictavo {

namespace {

QString microphoneOff() { return L10n::localized(QStringLiteral("Off")); }

}  // namespace

PhoneSettingsPanel::PhoneSettingsPanel(AppSettings& settings, QWidget* parent) : QWidget(parent), settings_(settings) {
  setObjectName(QStringLiteral("phone.settingsPanel"));
  setAttribute(Qt::WA_StyledBackground);
  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel(L10n::localized(QStringLiteral("Capture Settings")), this);
  heading->setObjectName(QStringLiteral("phone.settingsPanel.title"));
  layout->addWidget(heading);
  frame_ = new QCheckBox(L10n::localized(QStringLiteral("Device frame")), this);
  frame_->setObjectName(QStringLiteral("phone.settings.deviceFrame"));
  layout->addWidget(frame_);
  color_ = new QComboBox(this);
  color_->setObjectName(QStringLiteral("phone.settings.frameColor"));
  color_->setAccessibleName(L10n::localized(QStringLiteral("Frame colour")));
  for (PhoneFrameColor c : {PhoneFrameColor::graphite, PhoneFrameColor::silver, PhoneFrameColor::gold}) {
    color_->addItem(phoneFrameColorTitle(c), int(c));
  }
  layout->addWidget(color_);
  auto* microphoneLabel = new QLabel(L10n::localized(QStringLiteral("Microphone")), this);
  microphoneLabel->setObjectName(QStringLiteral("phone.settings.microphoneLabel"));
  layout->addWidget(microphoneLabel);
  microphone_ = new QComboBox(this);
  microphone_->setObjectName(QStringLiteral("phone.settings.microphone"));
  microphone_->setAccessibleName(L10n::localized(QStringLiteral("Microphone")));
  layout->addWidget(microphone_);
  auto* formatLabel = new QLabel(L10n::localized(QStringLiteral("Format")), this);
  formatLabel->setObjectName(QStringLiteral("phone.settings.formatLabel"));
  layout->addWidget(formatLabel);
  format_ = new QComboBox(this);
  format_->setObjectName(QStringLiteral("phone.settings.format"));
  format_->setAccessibleName(L10n::localized(QStringLiteral("Format")));
  format_->addItem(QStringLiteral("MP4"));
  format_->addItem(QStringLiteral("GIF"));
  layout->addWidget(format_);
  layout->addStretch();

  QObject::connect(frame_, &QCheckBox::clicked, this, [this](bool on) {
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
  refresh();
}

void PhoneSettingsPanel::refresh() {
  frame_->setChecked(settings_.value(PhoneSettings::deviceFrame));
  color_->setCurrentIndex(int(PhoneSettings::frameColor(settings_.value(PhoneSettings::frameColorIndex))));
  color_->setEnabled(frame_->isChecked());
  format_->setCurrentIndex(settings_.value(PhoneSettings::gif) ? 1 : 0);
  microphone_->clear();
  microphone_->addItem(microphoneOff(), QString());
  if (const auto chosen = settings_.value(PhoneSettings::microphone)) {
    microphone_->addItem(*chosen, *chosen);
    microphone_->setCurrentIndex(1);
  }
  listMicrophones();
}

// The sound server is asked off the main thread: its listing can take a moment.
void PhoneSettingsPanel::listMicrophones() {
  QPointer<PhoneSettingsPanel> panel(this);
  QThreadPool::globalInstance()->start([panel] {
    std::vector<PulseAudioCapture::Source> sources = PulseAudioCapture::sources();
    MainQueue::async([panel, sources = std::move(sources)] {
      if (!panel) return;
      QComboBox* microphone = panel->microphone_;
      const QString chosen = microphone->currentData().toString();
      microphone->clear();
      microphone->addItem(microphoneOff(), QString());
      for (const auto& source : sources) microphone->addItem(source.description, source.name);
      if (microphone->findData(chosen) < 0 && !chosen.isEmpty()) microphone->addItem(chosen, chosen);
      microphone->setCurrentIndex(std::max(0, microphone->findData(chosen)));
    });
  });
}

}  // namespace pictavo
