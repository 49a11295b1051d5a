#include "mainwindow/home_recording_card.h"

#include "foundation/l10n/l10n.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/status/status_views.h"
#include "mainwindow/home_action_card.h"
#include "mainwindow/main_window_services.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace pictavo {

QWidget* makeShortcutAccessory(const std::optional<QString>& shortcut, bool unavailable, KeyCapView::Style style,
                               bool large) {
  if (unavailable) return new Chip(L10n::localized(QStringLiteral("Shortcut in use")), Chip::Kind::warning);
  if (shortcut) return new KeyCapView(*shortcut, style, large);
  return makeLabel(L10n::localized(QStringLiteral("No shortcut")), 12,
                   style == KeyCapView::Style::onBrand ? Theme::white() : Theme::textTertiary());
}

std::function<void(bool gif)>& HomeRecordingCard::startRecording() {
  static std::function<void(bool)> start = [](bool gif) {
    if (const auto& begin = MainWindowServices::shared().beginRecordingSelection) return begin(gif);
    mainWindowNotAvailable(L10n::localized(QStringLiteral("Record Screen")));
  };
  return start;
}

HomeRecordingCard::HomeRecordingCard(const std::optional<QString>& shortcut, bool shortcutUnavailable, bool recordsWindows,
                                     QWidget* parent)
    : QWidget(parent) {
  titleLabel_ = makeLabel(L10n::localized(QStringLiteral("Record Screen")), 13.5, Theme::textPrimary(), 2, false,
                          Theme::FontWeight::semibold);
  subtitleLabel_ = makeLabel(L10n::localized(recordsWindows ? QStringLiteral("Area, window or display")
                                                            : QStringLiteral("Area or display")),
                             12, Theme::textTertiary(), 3);
  videoButton_ = new OBButton(L10n::localized(QStringLiteral("Video")), OBButton::Style::record, OBButton::Size::regular,
                              QStringLiteral("circle.fill"));
  videoButton_->setObjectName(QStringLiteral("home.record.video"));
  videoButton_->setAccessibleName(L10n::localized(QStringLiteral("Record Video")));
  gifButton_ = new OBButton(L10n::localized(QStringLiteral("GIF")), OBButton::Style::outline);
  gifButton_->setObjectName(QStringLiteral("home.record.gif"));
  gifButton_->setAccessibleName(L10n::localized(QStringLiteral("Record GIF")));
  connect(videoButton_, &QAbstractButton::clicked, this, [] { startRecording()(false); });
  connect(gifButton_, &QAbstractButton::clicked, this, [] { startRecording()(true); });
  accessory_ = makeShortcutAccessory(shortcut, shortcutUnavailable, KeyCapView::Style::window, false);
  if (shortcut && !shortcutUnavailable) videoButton_->setToolTip(*shortcut);

  auto* icon = new IconTile(QStringLiteral("video"), Theme::dangerSoft(), Theme::danger(), 32, 9, 16);
  texts_ = new QVBoxLayout;
  texts_->setSpacing(1);
  texts_->addWidget(titleLabel_);
  texts_->addWidget(subtitleLabel_);
  top_ = new QHBoxLayout;
  top_->setSpacing(12);
  top_->addWidget(icon, 0, Qt::AlignVCenter);
  top_->addLayout(texts_, 1);
  top_->addWidget(accessory_, 0, Qt::AlignVCenter);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  buttons->addWidget(videoButton_, 1);
  buttons->addWidget(gifButton_, 1);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(10, 10, 10, 12);
  column->setSpacing(10);
  column->addLayout(top_);
  column->addLayout(buttons);
  setAccessibleName(titleLabel_->text());
  setAccessibleDescription(subtitleLabel_->text());
}

double HomeRecordingCard::besideTextWidth(double width) const {
  return width - 10 - 32 - 36 - accessory_->sizeHint().width() - 10;
}

double HomeRecordingCard::underTextWidth(double width) const { return width - 10 - 32 - 12 - 10; }

bool HomeRecordingCard::stacksAccessory(double width) const {
  return !showsWholeText(subtitleLabel_, std::max(besideTextWidth(width), 1.0)) &&
         showsWholeText(subtitleLabel_, underTextWidth(width));
}

double HomeRecordingCard::textWidth(double width) const {
  return std::max(stacksAccessory(width) ? underTextWidth(width) : besideTextWidth(width), 60.0);
}

void HomeRecordingCard::placeAccessory(bool stacked) {
  if (stacked == stacked_) return;
  stacked_ = stacked;
  if (stacked) {
    top_->removeWidget(accessory_);
    texts_->addSpacing(4);
    texts_->addWidget(accessory_, 0, Qt::AlignLeft);
  } else {
    texts_->removeWidget(accessory_);
    delete texts_->takeAt(texts_->count() - 1);  // the spacing above it
    top_->addWidget(accessory_, 0, Qt::AlignVCenter);
  }
  top_->invalidate();
}

double HomeRecordingCard::preferredHeight(double width) const {
  const int text = static_cast<int>(textWidth(width));
  const double accessory = stacksAccessory(width) ? 4.0 + accessory_->sizeHint().height() : 0.0;
  const double labels =
      std::max(titleLabel_->heightWrappedAt(text) + 1.0 + subtitleLabel_->heightWrappedAt(text) + accessory, 32.0);
  const double buttons = std::max(videoButton_->sizeHint().height(), gifButton_->sizeHint().height());
  return labels + 10 + 10 + buttons + 12;
}

void HomeRecordingCard::resizeEvent(QResizeEvent* event) {
  placeAccessory(stacksAccessory(width()));
  const int text = static_cast<int>(textWidth(width()));
  if (titleLabel_->preferredMaxLayoutWidth() != text) titleLabel_->setPreferredMaxLayoutWidth(text);
  if (subtitleLabel_->preferredMaxLayoutWidth() != text) subtitleLabel_->setPreferredMaxLayoutWidth(text);
  QWidget::resizeEvent(event);
}

}  // namespace pictavo
