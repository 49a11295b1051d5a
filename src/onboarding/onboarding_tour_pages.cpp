// The tour and the closing summary.
#include "foundation/l10n/l10n.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/stack_view.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/layout/wrapping_row.h"
#include "foundation/widgets/status/status_views.h"
#include "foundation/widgets/surfaces/card_view.h"
#include "onboarding/onboarding_page_kit.h"
#include "onboarding/onboarding_window_controller.h"
#include "settings/hot_keys.h"
#include "settings/settings_ui.h"

#include <QVBoxLayout>

namespace pictavo {
namespace {

QString tourText(const char* english) { return L10n::localized(QString::fromUtf8(english)); }

// Two cards side by side, equally wide and equally high.
QWidget* onboardingPair(QWidget* first, QWidget* second) {
  first->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  second->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  auto* pair = new QWidget;
  auto* layout = new QHBoxLayout(pair);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  layout->addWidget(first, 1);
  layout->addWidget(second, 1);
  return pair;
}

QWidget* setupRow(const QString& identifier, const QString& text, const std::optional<QString>& below, QWidget* trailing) {
  QList<QWidget*> texts{makeLabel(text, 13.5, Theme::textPrimary(), 2, false, Theme::FontWeight::medium)};
  if (below) texts.append(makeLabel(*below, 12, Theme::textTertiary(), 0));
  return SettingsUI::wrap(hStack({onboardingColumn(texts, 2), new Spacer, trailing}, 14), 10, 50, identifier);
}

}  // namespace

QList<QWidget*> OnboardingWindowController::tourKeys(
    const std::vector<std::pair<AppAction, std::optional<QString>>>& entries) const {
  QList<QWidget*> views;
  for (const auto& [action, label] : entries) {
    const auto combo = hotKeys_.shortcut(action);
    if (!combo) continue;
    auto* cap = new KeyCapView(combo->displayString(), KeyCapView::Style::window, true);
    cap->setAccessibleName(L10n::localized(QStringLiteral("%@ shortcut"), {title(action)}) + QStringLiteral(", ") +
                           combo->displayString());
    if (!label) {
      views.append(cap);
      continue;
    }
    Label* name = makeLabel(*label, 12, Theme::textTertiary());
    name->setMinimumWidth(name->sizeHint().width());
    views.append(hStack({name, cap}, 6));
  }
  return views;
}

QWidget* OnboardingWindowController::tourCard(const QString& identifier, const QString& title, const QString& detail,
                                              OnboardingArt::Kind kind, double width,
                                              const std::vector<std::pair<AppAction, std::optional<QString>>>& keys,
                                              const std::optional<QString>& fallback) {
  auto* card = new CardView(Theme::surface(), Theme::border(), 14);
  setIdentifier(card, identifier);
  card->setAccessibleName(title);
  Label* detailLabel = makeLabel(detail, 12, Theme::textTertiary(), 3);
  StackView* texts = onboardingColumn(
      {makeLabel(title, 13.5, Theme::textPrimary(), 2, false, Theme::FontWeight::semibold), detailLabel}, 3);
  QList<QWidget*> line = tourKeys(keys);
  if (line.isEmpty() && fallback)
    line.append(makeLabel(*fallback, 12, Theme::textTertiary(), 1, false, Theme::FontWeight::medium));
  if (!line.isEmpty()) {
    // Shortcuts here are spelt out ("Alt+Shift+Z"): what passes the card's edge goes on to a second line.
    auto* keys = new QWidget;
    auto* row = new WrappingRow(12, 4, keys);
    for (QWidget* view : line) row->addWidget(view);
    texts->addFullBreadthView(keys);
    texts->setCustomSpacing(6, detailLabel);
  }
  auto* content = hStack({new OnboardingArt(kind, width, 54), texts}, 12, StackView::Alignment::leading);
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(11, 8, 12, 8);
  layout->addWidget(content);
  layout->addStretch(1);
  return card;
}

QList<QWidget*> OnboardingWindowController::tourPage() {
  using Kind = OnboardingArt::Kind;
  using Keys = std::vector<std::pair<AppAction, std::optional<QString>>>;
  // Where windows cannot be picked nor pages scrolled, the capture card names the whole screen instead.
  const std::vector<AppAction> offered = captureShortcuts();
  const auto offers = [&](AppAction action) { return std::ranges::find(offered, action) != offered.end(); };
  Keys captureKeys{{AppAction::captureArea, tourText("Area")}};
  if (offers(AppAction::captureWindow)) captureKeys.push_back({AppAction::captureWindow, tourText("Window")});
  if (offers(AppAction::captureScrolling)) captureKeys.push_back({AppAction::captureScrolling, tourText("Scrolling")});
  const bool picksWindows = captureKeys.size() > 1;
  if (!picksWindows) captureKeys.push_back({AppAction::captureFullscreen, tourText("Full Screen")});
  QWidget* cards[] = {
      tourCard(QStringLiteral("onboarding.tour.capture"), tourText("Capture any part of the screen"),
               picksWindows ? tourText("Drag over an area, click a window, or capture a scrolling page.")
                            : tourText("Drag over an area, or capture the whole screen."),
               Kind::capture, 114, captureKeys, std::nullopt),
      tourCard(QStringLiteral("onboarding.tour.annotate"), tourText("Mark up and beautify"),
               tourText("Arrows, text, blur, and labels you speak."), Kind::annotate, 64,
               Keys{{AppAction::editLastCapture, std::nullopt}}, tourText("From the quick overlay")),
      tourCard(QStringLiteral("onboarding.tour.text"), tourText("Copy text and QR codes"),
               tourText("Select any area. It's read on this computer."), Kind::text, 64,
               Keys{{AppAction::captureText, std::nullopt}}, std::nullopt),
      tourCard(QStringLiteral("onboarding.tour.record"), tourText("Record with auto zoom"),
               tourText("Clicks become smooth zooms in the editor."), Kind::record, 64,
               Keys{{AppAction::recordScreen, std::nullopt}}, std::nullopt),
      tourCard(QStringLiteral("onboarding.tour.pin"), tourText("Pin it on top"),
               tourText("Float a capture or copied image on top."), Kind::pin, 64,
               Keys{{AppAction::pinClipboard, std::nullopt}}, std::nullopt),
      tourCard(QStringLiteral("onboarding.tour.history"), tourText("Search and share"),
               tourText("Find captures by name, app or text. Share a link that lasts a day."), Kind::history, 64,
               Keys{{AppAction::openHistory, std::nullopt}}, tourText("Press Ctrl+F in History")),
      tourCard(QStringLiteral("onboarding.tour.phone"), tourText("Capture your phone"),
               tourText("Android live, iPhone or iPad in stills, on your computer."), Kind::phone, 64,
               Keys{{AppAction::phone, std::nullopt}}, std::nullopt),
  };
  StackView* tour = vStack({cards[0], onboardingPair(cards[1], cards[2]), onboardingPair(cards[3], cards[4]),
                            onboardingPair(cards[5], cards[6])},
                           6, StackView::Alignment::fill);
  setIdentifier(tour, QStringLiteral("onboarding.tour"));
  return {onboardingPageHeader(tourText("There's more to Pictavo"),
                               tourText("A quick look at the rest. You can change these shortcuts in Settings.")),
          tour};
}

QList<QWidget*> OnboardingWindowController::donePage() {
  const bool on = granted_.contains(Permission::screenRecording);
  const auto area = hotKeys_.shortcut(AppAction::captureArea);
  auto* menuBar = new OnboardingArt(OnboardingArt::Kind::menuBar, std::nullopt, 70);
  setIdentifier(menuBar, QStringLiteral("onboarding.menuBar"));

  QWidget* screenControl = nullptr;
  if (on) {
    screenControl = new Chip(tourText("On"), Chip::Kind::success, 12);
  } else {
    QPointer<OnboardingWindowController> self(this);
    OBButton* turnOn = SettingsUI::button(tourText("Turn On…"), OBButton::Style::primary,
                                          QStringLiteral("onboarding.done.screen"), [self] {
                                            if (self) self->go(OnboardingStep::screenRecording, std::nullopt, false);
                                          });
    turnOn->setAccessibleName(tourText("Turn On…") + QStringLiteral(" ") + title(Permission::screenRecording));
    screenControl = turnOn;
  }
  int optional = 0;
  for (Permission p : {Permission::eventControl, Permission::microphone, Permission::camera, Permission::inputMonitoring})
    optional += granted_.contains(p) ? 1 : 0;
  QWidget* shortcutControl = area ? static_cast<QWidget*>(new KeyCapView(area->displayString(), KeyCapView::Style::window, true))
                                  : new Chip(tourText("Not Set"), Chip::Kind::neutral, 12);
  return {
      menuBar,
      onboardingPageHeader(
          tourText("You're all set"),
          area ? L10n::localized(QStringLiteral("Pictavo lives in the system tray. Press %@ anytime to capture; "
                                                "everything else is in the tray icon."),
                                 {area->displayString()})
               : tourText("Pictavo lives in the system tray. Click its icon to capture, record or open History.")),
      SettingsUI::group(
          tourText("Your Setup"), nullptr,
          {setupRow(QStringLiteral("onboarding.done.screenRow"), title(Permission::screenRecording),
                    on ? std::nullopt
                       : std::optional(tourText("Off. Captures show only the desktop background until you turn it on.")),
                    screenControl),
           setupRow(QStringLiteral("onboarding.done.permissionsRow"), tourText("Optional Permissions"), std::nullopt,
                    new Chip(L10n::localized(QStringLiteral("%d of %d on"), {optional, 4}), Chip::Kind::neutral, 12)),
           setupRow(QStringLiteral("onboarding.done.shortcutRow"), title(AppAction::captureArea), std::nullopt,
                    shortcutControl),
           setupRow(QStringLiteral("onboarding.done.captureRow"), tourText("First capture"), std::nullopt,
                    progress_.captured ? new Chip(tourText("Done"), Chip::Kind::success, 12)
                                       : new Chip(tourText("Not yet"), Chip::Kind::neutral, 12))},
          tourText("Everything here is in Settings, and Settings › General can show this guide again.")),
  };
}

}  // namespace pictavo
