#pragma once

#include "captions/recording_captions.h"
#include "foundation/widgets/layout/stack_view.h"
#include "media/scene/video_caption_options.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

class QCheckBox;
class QComboBox;
class QProgressBar;

namespace pictavo {

class Label;
class OBButton;
class SegmentedControl;
class SwitchControl;
class VideoCaptionLines;
class VideoSliderRow;

// The Captions pane at the end of the Sound tab: the spoken language, making captions with their progress, why they
// cannot be made, their look, and the caption lines. It owns no document: the editor pushes what it shows and
// applies what it reports. Linux asks no permission for speech, so there is no settings page to open.
class VideoCaptionsPane : public QWidget {
  Q_OBJECT

 public:
  // What making captions in the chosen language needs.
  enum class Availability { ready, needsModel, unsupportedLanguage, unavailable };
  struct Ready {
    Availability availability;
    bool operator==(const Ready&) const = default;
  };
  struct Making {
    double progress;
    bool downloading;
    bool operator==(const Making&) const = default;
  };
  struct Failed {
    QString message;
    bool operator==(const Failed&) const = default;
  };
  struct Checking {
    bool operator==(const Checking&) const = default;
  };
  struct NoMicrophone {
    bool operator==(const NoMicrophone&) const = default;
  };
  using State = std::variant<Ready, Making, Failed, Checking, NoMicrophone>;

  explicit VideoCaptionsPane(QWidget* parent = nullptr);

  std::function<void()> onMake;
  std::function<void()> onCancel;
  std::function<void(const QString&)> onLanguage;
  std::function<void(bool)> onShow;
  std::function<void(const CaptionStyle&, bool)> onStyle;
  std::function<void(int)> onSelectLine;
  std::function<void(int, const QString&)> onText;
  std::function<void(int)> onRemoveLine;
  std::function<void()> onRemoveAll;

  // Languages are BCP-47 identifiers.
  void setLanguages(const std::vector<QString>& languages, const std::optional<QString>& selected);
  void showStatus(const State& state);
  // `lines` is none without captions; the list keeps the pointer, so the same lines cost no copy.
  void refresh(const SharedCaptionLines& lines, const VideoCaptionOptions& options, const std::vector<bool>& cut);
  void setCurrentLine(std::optional<int> line);
  void revealLine(int line);
  // Brings the whole lines list into sight in the inspector column, when it is shown.
  void layoutLinesIfShown();
  QString selectedLanguageName() const;

  const State& state() const { return state_; }
  const CaptionStyle& style() const { return style_; }
  QComboBox* languagePopup() const { return languagePopup_; }
  OBButton* makeButton() const { return makeButton_; }
  QWidget* progressRow() const { return progressRow_; }
  QProgressBar* progress() const { return progress_; }
  Label* statusNote() const { return statusNote_; }
  SwitchControl* showSwitch() const { return showSwitch_; }
  VideoSliderRow* sizeRow() const { return sizeRow_; }
  SegmentedControl* positionControl() const { return positionControl_; }
  SegmentedControl* backgroundControl() const { return backgroundControl_; }
  QCheckBox* highlightBox() const { return highlightBox_; }
  QWidget* styleStack() const { return styleStack_; }
  VideoCaptionLines* lines() const { return lines_; }

 private:
  void reportStyle(const CaptionStyle& style, bool live);

  State state_ = Checking{};
  std::vector<QString> languages_;
  CaptionStyle style_;
  QComboBox* languagePopup_;
  OBButton* makeButton_;
  QProgressBar* progress_;
  QWidget* progressRow_;
  Label* statusNote_;
  SwitchControl* showSwitch_;
  VideoSliderRow* sizeRow_;
  SegmentedControl* positionControl_;
  SegmentedControl* backgroundControl_;
  QCheckBox* highlightBox_;
  StackView* styleStack_;
  VideoCaptionLines* lines_;
};

}  // namespace pictavo
