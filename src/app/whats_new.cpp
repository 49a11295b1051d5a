#include "app/whats_new.h"

#include "app/shell_text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace pictavo {
namespace WhatsNew {

std::vector<Item> items() {
  using Kind = Destination::Kind;
  return {
      {QStringLiteral("copyLink"), QStringLiteral("link"), shellText("Copy Link"),
       shellText("Share a capture as a link that lasts a day."), {Kind::history, {}}},
      {QStringLiteral("spokenLabels"), QStringLiteral("waveform"), shellText("Spoken Labels"),
       shellText("Draw a shape and say what it's for. Your words become its label."),
       {Kind::settings, QStringLiteral("settings.section.annotation")}},
      {QStringLiteral("captions"), QStringLiteral("captions.bubble"), shellText("Captions"),
       shellText("Made from your voice in the video editor."), {Kind::latestRecording, {}}},
      {QStringLiteral("videoEditor"), QStringLiteral("film"), shellText("Video Editor"),
       shellText("Motion blur, masks, and a camera bubble you can move after recording."),
       {Kind::latestRecording, {}}},
  };
}

bool shouldShow(const ShellSettings& settings) {
  if (!settings.onboardingCompleted()) return false;
  const auto seen = settings.defaults().value(seenKey);
  if (!seen || !std::holds_alternative<QString>(*seen)) return true;
  return std::get<QString>(*seen) != notesVersion;
}

void markSeen(ShellSettings& settings) { settings.defaults().set(UserDefaults::Value(notesVersion), seenKey); }

}  // namespace WhatsNew

WhatsNewCard::WhatsNewCard(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("home.whatsNew"));
  setAccessibleName(shellText("What's New in Pictavo"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("#home\\.whatsNew { border: 1px solid palette(mid); border-radius: 14px; "
                               "background: palette(base); }"));

  auto* icon = new QLabel(QStringLiteral("✦"), this);
  icon->setFixedSize(28, 28);
  icon->setAlignment(Qt::AlignCenter);
  icon->setStyleSheet(QStringLiteral("border-radius: 7px; background: palette(highlight); "
                                     "color: palette(highlighted-text); font-size: 13px;"));
  auto* title = new QLabel(shellText("What's New in Pictavo"), this);
  QFont font = title->font();
  font.setPointSizeF(14);
  font.setWeight(QFont::DemiBold);
  title->setFont(font);
  title->setMinimumWidth(0);
  title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

  hideButton_ = new QToolButton(this);
  hideButton_->setObjectName(QStringLiteral("home.whatsNew.hide"));
  hideButton_->setText(QStringLiteral("✕"));
  hideButton_->setAccessibleName(shellText("Hide"));
  hideButton_->setToolTip(shellText("Hide"));
  hideButton_->setAutoRaise(true);
  hideButton_->setFixedSize(26, 26);
  connect(hideButton_, &QToolButton::clicked, this, [this] { hide_(); });

  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  header->setContentsMargins(4, 0, 0, 0);
  header->addWidget(icon);
  header->addWidget(title, 1);
  header->addStretch();
  header->addWidget(hideButton_);

  grid_ = new QGridLayout;
  grid_->setSpacing(4);

  auto* body = new QVBoxLayout(this);
  body->setSpacing(8);
  body->setContentsMargins(8, 12, 10, 8);
  body->addLayout(header);
  body->addLayout(grid_);
}

void WhatsNewCard::setRows(const std::vector<QWidget*>& rows) {
  while (QLayoutItem* item = grid_->takeAt(0)) {
    if (QWidget* widget = item->widget()) widget->deleteLater();
    delete item;
  }
  // At most two columns of at least 280 points.
  const int columns = width() >= 2 * 280 + 4 ? 2 : 1;
  for (std::size_t i = 0; i < rows.size(); ++i)
    grid_->addWidget(rows[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns);
}

void WhatsNewCard::hide_() {
  if (onHide_) onHide_();
}

}  // namespace pictavo
