#include "video/inspector/video_sound_pane.h"

#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/buttons/switch_control.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/stack_view.h"
#include "foundation/widgets/layout/view_tree.h"
#include "video/inspector/video_inspector.h"
#include "video/inspector/video_slider_row.h"
#include "video/timeline/video_editor_chrome.h"

#include <QPointer>

#include <cmath>

namespace pictavo {
namespace {

constexpr double volumeRange[] = {0, 2};

QString evenOutText(bool on, const VideoSoundPane::Voice& voice) {
  const QString base =
      L10n::localized(QStringLiteral("Brings your voice to the loudness most videos and podcasts use."));
  if (!on) return base;
  const auto with = [&base](const QString& addition) { return base + QLatin1Char(' ') + addition; };
  if (std::holds_alternative<VideoSoundPane::Measuring>(voice))
    return with(L10n::localized(QStringLiteral("Measuring your voice…")));
  if (std::holds_alternative<VideoSoundPane::Silent>(voice))
    return with(L10n::localized(QStringLiteral("No voice was heard in this recording.")));
  if (const auto* evened = std::get_if<VideoSoundPane::Evened>(&voice)) {
    const double gain = evened->gain;
    if (std::abs(gain) < 0.5) return with(L10n::localized(QStringLiteral("It's there already.")));
    const QString figure = QString::number(std::abs(gain), 'f', 1);
    return with(L10n::localized(gain > 0 ? QStringLiteral("Raised by %@ dB.") : QStringLiteral("Lowered by %@ dB."),
                                {figure}));
  }
  if (const auto* failed = std::get_if<VideoSoundPane::Failed>(&voice)) return failed->message;
  return base;
}

QString noiseText(bool on, const VideoSoundPane::Voice& noise) {
  const QString base = L10n::localized(
      QStringLiteral("Takes out fans, hum and other noise around your voice. It's done once, on this computer."));
  if (!on) return base;
  if (const auto* reducing = std::get_if<VideoSoundPane::Reducing>(&noise))
    return L10n::localized(QStringLiteral("Reducing noise… %d%%"), {int(std::floor(reducing->progress * 100))});
  if (const auto* failed = std::get_if<VideoSoundPane::Failed>(&noise)) return failed->message;
  return base;
}

}  // namespace

VideoSoundPane::VideoSoundPane(QWidget* parent) : QWidget(parent) {
  QPointer<VideoSoundPane> weak = this;
  emptyNote_ = VideoInspector::note(L10n::localized(QStringLiteral("This recording has no sound.")));
  setIdentifier(emptyNote_, QStringLiteral("video.sound.empty"));
  microphoneTitle_ = VideoInspector::heading(L10n::localized(QStringLiteral("Microphone")));
  const auto volumeRow = [weak](const char* identifier, const char* label, RecordingAudioRole role) {
    auto* row = new VideoSliderRow(L10n::localized(QStringLiteral("Volume")), QString::fromUtf8(identifier),
                                   VideoSliderRow::percent(), volumeRange[0], volumeRange[1]);
    row->slider()->setAccessibleName(L10n::localized(QString::fromUtf8(label)));
    row->onChange = [weak, role](double value, bool live) {
      if (weak && weak->onVolume) weak->onVolume(role, value, live);
    };
    return row;
  };
  microphoneVolume_ =
      volumeRow("video.sound.microphoneVolume", "Microphone Volume", RecordingAudioRole::microphone);
  const auto treatment = [weak](const char* title, const char* tip, const char* identifier,
                                std::function<void(VideoSoundPane&, bool)> report) {
    auto* toggle = new SwitchControl;
    setIdentifier(toggle, QString::fromUtf8(identifier));
    toggle->setAccessibleName(L10n::localized(QString::fromUtf8(title)));
    toggle->setToolTip(L10n::localized(QString::fromUtf8(tip)));
    QObject::connect(toggle, &SwitchControl::clicked, toggle, [weak, report = std::move(report)](bool on) {
      if (weak) report(*weak, on);
    });
    return toggle;
  };
  evenOutSwitch_ = treatment("Even Out Voice", "Brings your voice to the loudness most videos and podcasts use",
                             "video.sound.evenOut", [](VideoSoundPane& pane, bool on) {
                               if (pane.onEvenOut) pane.onEvenOut(on);
                             });
  evenOutRow_ = VideoInspector::labelledRow(QStringLiteral("Even Out Voice"), evenOutSwitch_);
  evenOutNote_ = VideoInspector::note(QString());
  setIdentifier(evenOutNote_, QStringLiteral("video.sound.evenOutNote"));
  noiseSwitch_ = treatment("Reduce Noise", "Takes out fans, hum and other noise around your voice",
                           "video.sound.reduceNoise", [](VideoSoundPane& pane, bool on) {
                             if (pane.onReduceNoise) pane.onReduceNoise(on);
                           });
  noiseRow_ = VideoInspector::labelledRow(QStringLiteral("Reduce Noise"), noiseSwitch_);
  noiseNote_ = VideoInspector::note(QString());
  setIdentifier(noiseNote_, QStringLiteral("video.sound.noiseNote"));
  line_ = new VideoEditorDivider;
  systemTitle_ = VideoInspector::heading(L10n::localized(QStringLiteral("System Audio")));
  systemVolume_ = volumeRow("video.sound.systemVolume", "System Audio Volume", RecordingAudioRole::systemAudio);
  content_ = VideoInspector::column({emptyNote_, microphoneTitle_, microphoneVolume_, evenOutRow_, evenOutNote_,
                                     noiseRow_, noiseNote_, line_, systemTitle_, systemVolume_},
                                    {microphoneTitle_, systemTitle_}, 14);
  content_->setCustomSpacing(8, microphoneTitle_);
  content_->setCustomSpacing(18, microphoneVolume_);
  content_->setCustomSpacing(6, evenOutRow_);
  content_->setCustomSpacing(16, evenOutNote_);
  content_->setCustomSpacing(6, noiseRow_);
  content_->setCustomSpacing(18, noiseNote_);
  content_->setCustomSpacing(18, line_);
  content_->setCustomSpacing(8, systemTitle_);
  VideoInspector::scrollContainer(content_, this);
  update(std::nullopt, std::nullopt, false, false, Idle{}, Idle{});
}

void VideoSoundPane::update(std::optional<double> microphoneVolume, std::optional<double> systemVolume, bool evensOut,
                            bool reducesNoise, const Voice& voice, const Voice& noise) {
  emptyNote_->setVisible(!microphoneVolume && !systemVolume);
  for (QWidget* view : QList<QWidget*>{microphoneTitle_, microphoneVolume_, evenOutRow_, evenOutNote_, noiseRow_,
                                       noiseNote_})
    view->setVisible(microphoneVolume.has_value());
  systemTitle_->setVisible(systemVolume.has_value());
  systemVolume_->setVisible(systemVolume.has_value());
  line_->setVisible(microphoneVolume && systemVolume);
  if (microphoneVolume) microphoneVolume_->setValue(*microphoneVolume);
  if (systemVolume) systemVolume_->setValue(*systemVolume);
  evenOutSwitch_->setChecked(evensOut);
  noiseSwitch_->setChecked(reducesNoise);
  // While work runs a note passes through texts of other lengths; each keeps the room of its longest, so the
  // page below does not move and a pane scrolled to its end stays where it was.
  evenOutNote_->setReservedTexts(evensOut ? QStringList{evenOutText(true, Measuring{}), evenOutText(true, Silent{})}
                                          : QStringList{});
  evenOutNote_->setText(evenOutText(evensOut, voice));
  evenOutNote_->setColor(evensOut && std::holds_alternative<Failed>(voice) ? Theme::warningText()
                                                                           : Theme::textSecondary());
  noiseNote_->setReservedTexts({noiseText(false, Idle{})});
  noiseNote_->setText(noiseText(reducesNoise, noise));
  noiseNote_->setColor(reducesNoise && std::holds_alternative<Failed>(noise) ? Theme::warningText()
                                                                             : Theme::textSecondary());
}

void VideoSoundPane::append(QWidget* view) {
  if (content_) content_->addFullBreadthView(view);
}

}  // namespace pictavo
