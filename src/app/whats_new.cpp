#include "app/whats_new.h"

#include "app/shell_text.h"
#include "foundation/widgets/accessibility/accessible_element.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/status/status_views.h"
#include "mainui/grid.h"

#include <QHBoxLayout>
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

void markSeen(ShellSettings& settings) { settings.settings().setKey(UserDefaults::Value(notesVersion), seenKey, false); }

}  // namespace WhatsNew

WhatsNewCard::WhatsNewCard(QWidget* parent) : CardView(Theme::surface(), Theme::border(), 14, parent) {
  setObjectName(QStringLiteral("home.whatsNew"));
  // The role first: naming the card may already make its accessible element.
  setAccessibleRole(this, QAccessible::Grouping);
  setAccessibleName(shellText("What's New in Pictavo"));

  auto* icon = new IconTile(QStringLiteral("sparkles"), Theme::accentSoft(), Theme::accentText(), 28, 7, 13);
  Label* title = makeLabel(shellText("What's New in Pictavo"), 14, Theme::textPrimary(), 1, false,
                           Theme::FontWeight::semibold);
  // The title gives way first when the card is narrow.
  title->setMinimumWidth(0);
  title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

  hideButton_ = new SymbolButton(QStringLiteral("xmark"), shellText("Hide"), SymbolButton::Style::plain, 26);
  hideButton_->setObjectName(QStringLiteral("home.whatsNew.hide"));
  hideButton_->setToolTip(shellText("Hide"));
  connect(hideButton_, &QAbstractButton::clicked, this, [this] { hide_(); });

  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  header->setContentsMargins(4, 0, 0, 0);
  header->addWidget(icon);
  header->addWidget(title, 1);
  header->addStretch();
  header->addWidget(hideButton_);

  grid_ = new MainUI::Grid(280, 0, 4);
  grid_->setMaxColumns(2);

  auto* body = new QVBoxLayout(this);
  body->setSpacing(8);
  body->setContentsMargins(8, 12, 10, 8);
  body->addLayout(header);
  body->addWidget(grid_);
}

void WhatsNewCard::setRows(const std::vector<QWidget*>& rows) {
  grid_->setItems(QList<QWidget*>(rows.begin(), rows.end()));
}

void WhatsNewCard::hide_() {
  if (onHide_) onHide_();
}

}  // namespace pictavo
