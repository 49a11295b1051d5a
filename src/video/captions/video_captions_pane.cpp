#include "video/captions/video_captions_pane.h"

#include "captions/caption_error.h"
#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/buttons/segmented_control.h"
#include "foundation/widgets/buttons/switch_control.h"
#include "foundation/widgets/fields/themed_fields.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/stack_view.h"
#include "foundation/widgets/layout/view_tree.h"
#include "video/captions/video_caption_lines.h"
#include "video/inspector/video_inspector.h"
#include "video/inspector/video_pane_control.h"
#include "video/inspector/video_slider_row.h"
#include "video/timeline/video_editor_chrome.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pictavo {
namespace {

constexpr double defaultCaptionSize = 0.042;

}  // namespace

VideoCaptionsPane::VideoCaptionsPane(QWidget* parent) : QWidget(parent) {
  QPointer<VideoCaptionsPane> weak = this;
  auto* divider = new VideoEditorDivider;
  Label* title = VideoInspector::heading(L10n::localized(QStringLiteral("Captions")));
  languagePopup_ = new VideoPaneControl<ThemedComboBox>;
  languagePopup_->setFont(Theme::font(13));
  setIdentifier(languagePopup_, QStringLiteral("video.captions.language"));
  languagePopup_->setAccessibleName(L10n::localized(QStringLiteral("Caption Language")));
  languagePopup_->setToolTip(L10n::localized(QStringLiteral("The language spoken in the recording")));
  connect(languagePopup_, &QComboBox::activated, this, [weak](int index) {
    if (!weak || index < 0 || index >= int(weak->languages_.size())) return;
    if (weak->onLanguage) weak->onLanguage(weak->languages_[std::size_t(index)]);
  });
  makeButton_ = VideoInspector::textButton(QStringLiteral("Make Captions"), OBButton::Style::secondary,
                                           OBButton::Size::regular, QStringLiteral("captions.bubble"),
                                           QStringLiteral("video.captions.make"), QString(), [weak] {
                                             if (weak && weak->onMake) weak->onMake();
                                           });
  makeButton_->setToolTip(
      L10n::localized(QStringLiteral("Hears the microphone on this computer and writes down what's said")));
  progress_ = new QProgressBar;
  // In percent, as the note beside it, and never the bar's "no value" of −1 while idle.
  progress_->setRange(0, 100);
  progress_->setValue(0);
  progress_->setTextVisible(false);
  progress_->setMaximumHeight(8);
  setIdentifier(progress_, QStringLiteral("video.captions.progress"));
  progress_->setAccessibleName(L10n::localized(QStringLiteral("Making Captions")));
  OBButton* cancel = VideoInspector::textButton(QStringLiteral("Cancel"), OBButton::Style::secondary,
                                                OBButton::Size::small, std::nullopt,
                                                QStringLiteral("video.captions.cancel"), QString(), [weak] {
                                                  if (weak && weak->onCancel) weak->onCancel();
                                                });
  progressRow_ = hStack({progress_, cancel}, 10);
  progress_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  statusNote_ = VideoInspector::note(QString());
  setIdentifier(statusNote_, QStringLiteral("video.captions.status"));

  showSwitch_ = new SwitchControl;
  setIdentifier(showSwitch_, QStringLiteral("video.captions.show"));
  showSwitch_->setAccessibleName(L10n::localized(QStringLiteral("Show Captions")));
  connect(showSwitch_, &SwitchControl::clicked, this, [weak](bool on) {
    if (weak && weak->onShow) weak->onShow(on);
  });
  StackView* showRow = VideoInspector::labelledRow(QStringLiteral("Show Captions"), showSwitch_);
  sizeRow_ = new VideoSliderRow(L10n::localized(QStringLiteral("Text Size")), QStringLiteral("video.captions.size"),
                                VideoSliderRow::percent(defaultCaptionSize), CaptionStyle::minimumSize,
                                CaptionStyle::maximumSize);
  sizeRow_->onChange = [weak](double value, bool live) {
    if (!weak) return;
    CaptionStyle style = weak->style_;
    style.size = value;
    weak->reportStyle(style, live);
  };
  positionControl_ = VideoInspector::segmentedControl(
      {L10n::localized(QStringLiteral("Bottom")), L10n::localized(QStringLiteral("Top"))},
      QStringLiteral("video.captions.position"), L10n::localized(QStringLiteral("Position")), [weak](int index) {
        if (!weak) return;
        CaptionStyle style = weak->style_;
        style.position = index == 1 ? CaptionStyle::Position::top : CaptionStyle::Position::bottom;
        weak->reportStyle(style, false);
      });
  backgroundControl_ = VideoInspector::segmentedControl(
      {L10n::localized(QStringLiteral("Dark")), L10n::localized(QStringLiteral("Light"))},
      QStringLiteral("video.captions.background"), L10n::localized(QStringLiteral("Background")), [weak](int index) {
        if (!weak) return;
        CaptionStyle style = weak->style_;
        style.appearance = index == 1 ? CaptionStyle::Appearance::light : CaptionStyle::Appearance::dark;
        weak->reportStyle(style, false);
      });
  auto* placeRow = new QWidget;
  {
    QWidget* position = VideoInspector::section(L10n::localized(QStringLiteral("Position")), {positionControl_}, 6);
    QWidget* background =
        VideoInspector::section(L10n::localized(QStringLiteral("Background")), {backgroundControl_}, 6);
    auto* layout = new QHBoxLayout(placeRow);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(position, 1, Qt::AlignTop);
    layout->addWidget(background, 1, Qt::AlignTop);
  }
  highlightBox_ = VideoInspector::checkbox(QStringLiteral("Highlight Each Word as It's Said"),
                                          QStringLiteral("video.captions.highlight"));
  connect(highlightBox_, &QCheckBox::clicked, this, [weak](bool on) {
    if (!weak) return;
    CaptionStyle style = weak->style_;
    style.highlightsWords = on;
    weak->reportStyle(style, false);
  });
  styleStack_ = VideoInspector::column({showRow, sizeRow_, placeRow, highlightBox_}, {}, 14);

  lines_ = new VideoCaptionLines;
  lines_->onSelectLine = [weak](int line) {
    if (weak && weak->onSelectLine) weak->onSelectLine(line);
  };
  lines_->onText = [weak](int line, const QString& text) {
    if (weak && weak->onText) weak->onText(line, text);
  };
  lines_->onRemoveLine = [weak](int line) {
    if (weak && weak->onRemoveLine) weak->onRemoveLine(line);
  };
  lines_->onRemoveAll = [weak] {
    if (weak && weak->onRemoveAll) weak->onRemoveAll();
  };

  StackView* content = VideoInspector::column(
      {divider, title, languagePopup_, makeButton_, progressRow_, statusNote_, styleStack_, lines_}, {title}, 12);
  content->setCustomSpacing(18, divider);
  content->setCustomSpacing(8, title);
  content->setCustomSpacing(20, statusNote_);
  content->setCustomSpacing(20, styleStack_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(content);
  layout->addStretch(1);
  setIdentifier(this, QStringLiteral("video.captions"));
  showStatus(Checking{});
  refresh(nullptr, VideoCaptionOptions{}, {});
}

void VideoCaptionsPane::reportStyle(const CaptionStyle& style, bool live) {
  style_ = style;
  if (onStyle) onStyle(style_, live);
}

QString VideoCaptionsPane::selectedLanguageName() const {
  const int index = languagePopup_->currentIndex();
  if (index < 0 || index >= int(languages_.size())) return {};
  return captionLanguageName(languages_[std::size_t(index)]);
}

void VideoCaptionsPane::setLanguages(const std::vector<QString>& languages, const std::optional<QString>& selected) {
  if (languages != languages_) {
    languages_ = languages;
    languagePopup_->clear();
    for (const QString& language : languages_) languagePopup_->addItem(captionLanguageName(language));
  }
  if (selected) {
    const auto found = std::ranges::find(languages_, *selected);
    if (found != languages_.end()) languagePopup_->setCurrentIndex(int(found - languages_.begin()));
  }
  showStatus(state_);
}

void VideoCaptionsPane::showStatus(const State& state) {
  state_ = state;
  const QString madeHere =
      L10n::localized(QStringLiteral("Made on this computer from the microphone. Nothing is uploaded."));
  QString text = madeHere;
  bool warns = false;
  bool makeShown = true;
  bool makeEnabled = true;
  bool languageShown = true;
  bool making = false;
  if (const auto* ready = std::get_if<Ready>(&state)) {
    switch (ready->availability) {
      case Availability::ready: break;
      case Availability::needsModel:
        text = L10n::localized(
            QStringLiteral("Made on this computer. The first time, Pictavo downloads the speech model for %@."),
            {selectedLanguageName()});
        break;
      case Availability::unsupportedLanguage:
        text = L10n::localized(QStringLiteral("Captions can't be made in %@ on this computer. Choose another language."),
                               {selectedLanguageName()});
        warns = true;
        makeEnabled = false;
        break;
      case Availability::unavailable:
        text = L10n::localized(QStringLiteral("Speech recognition isn't available on this computer."));
        makeEnabled = false;
        languageShown = false;
        break;
    }
  } else if (const auto* made = std::get_if<Making>(&state)) {
    making = true;
    makeShown = false;
    const double progress = std::clamp(made->progress, 0.0, 1.0);
    progress_->setValue(int(std::lround(progress * 100)));
    const int percent = made->progress <= 0 ? 0 : int(std::floor(std::min(made->progress, 1.0) * 100));
    text = made->downloading ? L10n::localized(QStringLiteral("Downloading the speech model…"))
                             : L10n::localized(QStringLiteral("Making captions… %d%%"), {percent});
  } else if (const auto* failed = std::get_if<Failed>(&state)) {
    text = failed->message;
    warns = true;
  } else if (std::holds_alternative<NoMicrophone>(state)) {
    text = CaptionError{CaptionError::Kind::noMicrophone, {}}.message();
    makeEnabled = false;
    languageShown = false;
  }
  statusNote_->setText(text);
  statusNote_->setColor(warns ? Theme::warningText() : Theme::textSecondary());
  makeButton_->setVisible(makeShown);
  makeButton_->setEnabled(makeEnabled);
  progressRow_->setVisible(making);
  languagePopup_->setVisible(languageShown);
  languagePopup_->setEnabled(!making && !languages_.empty());
}

void VideoCaptionsPane::refresh(const SharedCaptionLines& shared, const VideoCaptionOptions& options,
                                const std::vector<bool>& cut) {
  static const std::vector<CaptionLine> none;
  const std::vector<CaptionLine>& lines = shared ? *shared : none;
  makeButton_->setTitle(L10n::localized(shared ? QStringLiteral("Make Captions Again")
                                                 : QStringLiteral("Make Captions")));
  styleStack_->setVisible(!lines.empty());
  lines_->setVisible(!lines.empty());
  style_ = options.style;
  showSwitch_->setChecked(options.shows);
  sizeRow_->setValue(style_.size);
  positionControl_->setSelectedSegment(style_.position == CaptionStyle::Position::top ? 1 : 0);
  backgroundControl_->setSelectedSegment(style_.appearance == CaptionStyle::Appearance::light ? 1 : 0);
  highlightBox_->setChecked(style_.highlightsWords);
  positionControl_->setEnabled(options.shows);
  backgroundControl_->setEnabled(options.shows);
  highlightBox_->setEnabled(options.shows);
  sizeRow_->setEnabled(options.shows);
  const std::vector<bool> flags = cut.size() == lines.size() ? cut : std::vector<bool>(lines.size(), false);
  const int kept = int(std::ranges::count(flags, false));
  const int total = int(lines.size());
  lines_->count()->setText(kept == total ? QString::number(total)
                                         : L10n::localized(QStringLiteral("%d of %d"), {kept, total}));
  lines_->count()->setAccessibleName(L10n::localized(QStringLiteral("%d lines"), {total}));
  lines_->setLines(shared, flags);
}

void VideoCaptionsPane::setCurrentLine(std::optional<int> line) { lines_->setCurrentLine(line); }

void VideoCaptionsPane::revealLine(int line) { lines_->revealLine(line); }

void VideoCaptionsPane::layoutLinesIfShown() {
  if (lines_->isHidden()) return;
  if (QWidget* top = window()) {
    if (QLayout* layout = top->layout()) layout->activate();
  }
  for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
    if (auto* column = qobject_cast<QScrollArea*>(up)) {
      column->ensureWidgetVisible(lines_->table(), 0, 0);
      return;
    }
  }
}

}  // namespace pictavo
