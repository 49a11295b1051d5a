#pragma once

// The phone window's capture settings, a small dark panel under the settings button: the device frame and its
// colour for screenshots; the microphone and the format (MP4 or GIF) for recordings. Every control writes its
// setting at once; the owner hears of frame changes through `changed`. The phone's own sound is not offered:
// no phone source here carries it.

#include "capture/engine/recording/pulse_audio_capture.h"
#include "phone/phone_source.h"

#include <QRadioButton>
#include <QWidget>

#include <functional>
#include <vector>

class QMenu;
class QPushButton;

namespace pictavo {

class AppSettings;
class Label;
class OverlaySlidingHighlight;
class RecordingBarButton;

// One frame colour to choose.
// One frame colour, read as a radio button checked while it is the stored colour; the setting alone checks it.
class PhoneSwatch final : public QRadioButton {
 public:
  PhoneSwatch(PhoneFrameColor color, QWidget* parent);
  PhoneFrameColor color() const { return color_; }
  void setSelected(bool selected);
  bool selected() const { return selected_; }
  QSize sizeHint() const override { return {22, 22}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& point) const override { return rect().contains(point); }
  void nextCheckState() override {}

 private:
  PhoneFrameColor color_;
  bool selected_ = false;
};

class PhoneSettingsPanel final : public QWidget {
 public:
  static constexpr QSize size{270, 213};

  PhoneSettingsPanel(AppSettings& settings, QWidget* parent);

  std::function<void()> changed;
  // Brings every control in line with the stored settings and asks the sound server for its microphones.
  void refresh();
  // The microphone menu as it opens: "Off", then each microphone, the chosen one checked.
  QMenu* microphoneMenu();
  QString microphoneTitle() const;
  void setMicrophones(std::vector<PulseAudioCapture::Source> sources);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void layOut();
  void listMicrophones();
  void chooseFormat(bool gif);

  AppSettings& settings_;
  Label* screenshotHeading_;
  Label* recordingHeading_;
  RecordingBarButton* frameRow_;
  Label* colorLabel_;
  std::vector<PhoneSwatch*> swatches_;
  Label* micLabel_;
  QPushButton* micButton_;
  QMenu* micMenu_;
  Label* formatLabel_;
  OverlaySlidingHighlight* knob_;
  RecordingBarButton* mp4_;
  RecordingBarButton* gif_;
  QRect well_;
  std::optional<std::vector<PulseAudioCapture::Source>> microphones_;
};

}  // namespace pictavo
