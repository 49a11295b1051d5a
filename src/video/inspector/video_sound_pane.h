#pragma once

#include "media/export/recording_audio_role.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <variant>

namespace pictavo {

class Label;
class StackView;
class SwitchControl;
class VideoSliderRow;

// The Sound pane: the volumes of the microphone and the system audio, and the two voice treatments with the state
// of the work behind them.
class VideoSoundPane : public QWidget {
  Q_OBJECT

 public:
  // The state of one kind of voice work as the pane shows it.
  struct Idle {
    bool operator==(const Idle&) const = default;
  };
  struct Measuring {
    bool operator==(const Measuring&) const = default;
  };
  struct Silent {
    bool operator==(const Silent&) const = default;
  };
  struct Evened {
    double gain;  // decibels; positive raises
    bool operator==(const Evened&) const = default;
  };
  struct Reducing {
    double progress;  // 0...1
    bool operator==(const Reducing&) const = default;
  };
  struct Failed {
    QString message;
    bool operator==(const Failed&) const = default;
  };
  using Voice = std::variant<Idle, Measuring, Silent, Evened, Reducing, Failed>;

  explicit VideoSoundPane(QWidget* parent = nullptr);

  std::function<void(RecordingAudioRole, double, bool)> onVolume;
  std::function<void(bool)> onEvenOut;
  std::function<void(bool)> onReduceNoise;

  // A volume is none when the recording has no such track. Reports nothing.
  void update(std::optional<double> microphoneVolume, std::optional<double> systemVolume, bool evensOut,
              bool reducesNoise, const Voice& voice, const Voice& noise);
  // Adds a view (the Captions pane) at the end of the content, as wide as it.
  void append(QWidget* view);

  Label* emptyNote() const { return emptyNote_; }
  VideoSliderRow* microphoneVolume() const { return microphoneVolume_; }
  VideoSliderRow* systemVolume() const { return systemVolume_; }
  SwitchControl* evenOutSwitch() const { return evenOutSwitch_; }
  SwitchControl* noiseSwitch() const { return noiseSwitch_; }
  Label* evenOutNote() const { return evenOutNote_; }
  Label* noiseNote() const { return noiseNote_; }
  QWidget* line() const { return line_; }
  StackView* content() const { return content_; }

 private:
  Label* emptyNote_;
  Label* microphoneTitle_;
  VideoSliderRow* microphoneVolume_;
  SwitchControl* evenOutSwitch_;
  StackView* evenOutRow_;
  Label* evenOutNote_;
  SwitchControl* noiseSwitch_;
  StackView* noiseRow_;
  Label* noiseNote_;
  QWidget* line_;
  Label* systemTitle_;
  VideoSliderRow* systemVolume_;
  StackView* content_ = nullptr;
};

}  // namespace pictavo
