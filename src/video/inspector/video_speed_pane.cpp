#include "video/inspector/video_speed_pane.h"

#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/buttons/segmented_control.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/stack_view.h"
#include "foundation/widgets/layout/view_tree.h"
#include "video/inspector/video_inspector.h"
#include "video/timeline/video_editor_chrome.h"
#include "video/timeline/video_editor_format.h"

#include <QPointer>

#include <cmath>

namespace pictavo {

VideoSpeedPane::VideoSpeedPane(QWidget* parent) : QWidget(parent) {
  QPointer<VideoSpeedPane> weak = this;
  range_ = VideoInspector::rangeLabel(QStringLiteral("video.speed.range"));
  QStringList rates;
  for (double rate : VideoSpeed::rateChoices) rates << VideoEditorFormat::rate(rate);
  rateControl_ = VideoInspector::segmentedControl(rates, QStringLiteral("video.speed.rate"),
                                                  L10n::localized(QStringLiteral("Speed")), [weak](int index) {
                                                    if (!weak || !weak->onRate || index < 0 ||
                                                        index >= int(std::size(VideoSpeed::rateChoices)))
                                                      return;
                                                    weak->onRate(VideoSpeed::rateChoices[index]);
                                                  });
  played_ = makeLabel(QString(), 12, Theme::textPrimary());
  setIdentifier(played_, QStringLiteral("video.speed.played"));
  Label* soundNote = VideoInspector::note(L10n::localized(QStringLiteral("Sound is left out while sped up.")));
  OBButton* deleteButton = VideoInspector::textButton(
      QStringLiteral("Remove Speed-Up"), OBButton::Style::secondary, OBButton::Size::small, QStringLiteral("trash"),
      QStringLiteral("video.speed.delete"), QStringLiteral("⌫"), [weak] {
        if (weak && weak->onDelete) weak->onDelete();
      });
  emptyNote_ = VideoInspector::note(L10n::localized(
      QStringLiteral("Speed up the slow parts, such as waiting or typing. Choose a speed-up on the timeline to change "
                     "it, or click the speed lane to add one.")));
  OBButton* addButton = VideoInspector::textButton(
      QStringLiteral("Speed Up at Playhead"), OBButton::Style::secondary, OBButton::Size::regular,
      QStringLiteral("hare"), QStringLiteral("video.speed.add"), QStringLiteral("S"), [weak] {
        if (weak && weak->onAdd) weak->onAdd();
      });
  addButton->setShortcutHint(QStringLiteral("S"));
  summary_ = VideoInspector::note(QString());
  setIdentifier(summary_, QStringLiteral("video.speed.summary"));
  removeAllButton_ = VideoInspector::textButton(QStringLiteral("Remove All Speed-Ups"), OBButton::Style::link,
                                                OBButton::Size::regular, std::nullopt,
                                                QStringLiteral("video.speed.removeAll"), QString(), [weak] {
                                                  if (weak && weak->onRemoveAll) weak->onRemoveAll();
                                                });
  typingNote_ = VideoInspector::note(QString());
  setIdentifier(typingNote_, QStringLiteral("video.speed.typingNote"));
  OBButton* typingButton = VideoInspector::textButton(QStringLiteral("Speed Up Typing"), OBButton::Style::secondary,
                                                      OBButton::Size::regular, QStringLiteral("keyboard"),
                                                      QStringLiteral("video.speed.typing"), QString(), [weak] {
                                                        if (weak && weak->onTyping) weak->onTyping();
                                                      });
  typingButton->setToolTip(L10n::localized(QStringLiteral("Plays each part of typing longer than 2 seconds at 2×")));
  typingGroup_ = VideoInspector::section(L10n::localized(QStringLiteral("Typing")), {typingNote_, typingButton}, 8);
  QWidget* header = VideoInspector::paneHeader(VideoInspector::paneTitle(QStringLiteral("Speed-Up")), range_);
  QWidget* speedGroup = VideoInspector::section(L10n::localized(QStringLiteral("Speed")), {rateControl_, played_}, 8);
  QWidget* allGroup =
      VideoInspector::section(L10n::localized(QStringLiteral("All Speed-Ups")), {summary_, removeAllButton_}, 8);
  auto* divider = new VideoEditorDivider;
  selectedViews_ = {header, speedGroup, soundNote, deleteButton};
  StackView* content = VideoInspector::column(
      {header, speedGroup, soundNote, deleteButton, emptyNote_, addButton, typingGroup_, divider, allGroup},
      {header, deleteButton}, 14);
  content->setCustomSpacing(20, deleteButton);
  content->setCustomSpacing(18, addButton);
  content->setCustomSpacing(18, typingGroup_);
  content->setCustomSpacing(18, divider);
  VideoInspector::scrollContainer(content, this);
  update(std::nullopt, 0, 0, 0);
}

void VideoSpeedPane::update(const std::optional<VideoSpeed>& speed, int count, int typingLeft, double saved) {
  typingGroup_->setVisible(typingLeft != 0);
  typingNote_->setText(typingLeft == 1
                           ? L10n::localized(QStringLiteral("1 part of typing isn't sped up yet."))
                           : L10n::localized(QStringLiteral("%d parts of typing aren't sped up yet."), {typingLeft}));
  for (QWidget* view : selectedViews_) view->setVisible(speed.has_value());
  emptyNote_->setVisible(!speed);
  if (speed) {
    range_->setText(VideoInspector::rangeText(speed->start, speed->end));
    int chosen = -1;
    for (int i = 0; i < int(std::size(VideoSpeed::rateChoices)); ++i) {
      if (std::abs(VideoSpeed::rateChoices[i] - speed->rate) <= 0.001) {
        chosen = i;
        break;
      }
    }
    rateControl_->setSelectedSegment(chosen);
    const double length = speed->end - speed->start;
    played_->setText(L10n::localized(QStringLiteral("Plays in %@ instead of %@"),
                                     {VideoEditorFormat::time(length / speed->rate, 1),
                                      VideoEditorFormat::time(length, 1)}));
  }
  const QString savedText = VideoEditorFormat::time(saved, 1);
  if (count == 1)
    summary_->setText(L10n::localized(QStringLiteral("1 speed-up makes the video %@ shorter."), {savedText}));
  else if (count > 1)
    summary_->setText(L10n::localized(QStringLiteral("%d speed-ups make the video %@ shorter."), {count, savedText}));
  else
    summary_->setText(L10n::localized(QStringLiteral("Nothing is sped up.")));
  removeAllButton_->setEnabled(count > 0);
}

}  // namespace pictavo
