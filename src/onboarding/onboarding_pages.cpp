// The page frame (header, notice, scrolling column, footer), the welcome page and the two permission pages.
#include "foundation/l10n/l10n.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/stack_view.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/status/status_views.h"
#include "foundation/widgets/surfaces/card_view.h"
#include "foundation/widgets/symbols/symbol_view.h"
#include "mainui/main_ui.h"
#include "onboarding/onboarding_page_kit.h"
#include "onboarding/onboarding_services.h"
#include "onboarding/onboarding_views.h"
#include "onboarding/onboarding_window.h"
#include "onboarding/onboarding_window_controller.h"
#include "platform/display/session_kind.h"
#include "settings/settings_ui.h"

#include <QFontMetrics>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace pictavo {
namespace {

QString text(const char* english) { return L10n::localized(QString::fromUtf8(english)); }

SymbolView* symbolView(const QString& name, double size, const ThemeColor& tint) {
  auto* view = new SymbolView;
  view->setSymbol(symbolImage(name, size, Theme::FontWeight::medium));
  view->setTint(tint);
  return view;
}

QWidget* noticeCard(const QString& notice) {
  auto* card = new CardView(Theme::successSoft(), std::nullopt, 10);
  setIdentifier(card, QStringLiteral("onboarding.notice"));
  Label* label = makeLabel(notice, 13, Theme::successText(), 3, false, Theme::FontWeight::medium);
  pinEdges(hStack({symbolView(QStringLiteral("checkmark.circle.fill"), 14, Theme::success()),
                   onboardingColumn({label}, 2)},
                  8),
           card, QMargins(12, 9, 12, 9));
  return card;
}

QWidget* stepPill(int number, const QString& title) {
  auto* pill = new CardView(Theme::surface(), Theme::border(), 16);
  auto* badge = new CardView(Theme::accentSoft(), std::nullopt, 10);
  badge->setFixedSize(20, 20);
  Label* digits = makeLabel(QString::number(number), 11, Theme::accentText());
  digits->setFont(Theme::digitsFont(11, Theme::FontWeight::bold));
  digits->setTextAlignment(Qt::AlignCenter);
  pinEdges(digits, badge);
  pinEdges(hStack({badge, makeLabel(title, 12.5, Theme::textPrimary(), 1, false, Theme::FontWeight::medium)}, 8), pill,
           QMargins(6, 6, 13, 6));
  return pill;
}

}  // namespace

void OnboardingWindowController::buildPage() {
  stopShortcutRecording();
  if (page_) {
    content_->layout()->removeWidget(page_);
    page_->hide();
    page_->deleteLater();
  }
  const int position = OnboardingSteps::index(progress_.step);
  Label* header = MainUI::sectionTitle(L10n::localized(QStringLiteral("Step %d of %d"), {position + 1, OnboardingSteps::count}));
  setIdentifier(header, QStringLiteral("onboarding.header"));
  QList<QWidget*> blocks = pageBlocks();
  if (notice_) blocks.prepend(noticeCard(*notice_));

  StackView* column = vStack({header}, 20);
  column->setCustomSpacing(10, header);
  for (QWidget* block : blocks) {
    // A row of buttons keeps its natural width; everything else spans the column.
    const auto* row = qobject_cast<StackView*>(block);
    if (row && row->orientation() == Qt::Horizontal) column->addArrangedView(block);
    else column->addFullBreadthView(block);
  }
  QScrollArea* scroll = MainUI::scrollView(column, QMargins(44, 48, 44, 20));

  QList<QWidget*> footerViews{new OnboardingProgressDots(OnboardingSteps::count, position), new Spacer};
  QPointer<OnboardingWindowController> self(this);
  if (OnboardingSteps::previous(progress_.step)) {
    auto* backButton = new OBButton(text("Back"), OBButton::Style::secondary, OBButton::Size::large);
    setIdentifier(backButton, QStringLiteral("onboarding.back"));
    backButton->setKeyEquivalent(QKeySequence(Qt::Key_Escape));
    backButton->setShortcutHint(QStringLiteral("esc"));
    connect(backButton, &QAbstractButton::clicked, this, [self] {
      if (self) self->back();
    });
    footerViews.append(backButton);
  }
  QString nextTitle = text("Continue");
  bool primary = true;
  if (progress_.step == OnboardingStep::welcome) nextTitle = text("Get Started");
  if (progress_.step == OnboardingStep::done) nextTitle = text("Start Using Pictavo");
  if (progress_.step == OnboardingStep::screenRecording && !granted_.contains(Permission::screenRecording)) {
    nextTitle = text("Skip for Now");
    primary = false;
  }
  auto* nextButton = new OBButton(nextTitle, primary ? OBButton::Style::primary : OBButton::Style::secondary,
                                  OBButton::Size::large);
  setIdentifier(nextButton, primary ? QStringLiteral("onboarding.next") : QStringLiteral("onboarding.skip"));
  if (primary) {
    nextButton->setKeyEquivalent(QKeySequence(Qt::Key_Return));
    nextButton->setShortcutHint(QStringLiteral("↩"));
  }
  connect(nextButton, &QAbstractButton::clicked, this, [self] {
    if (self) self->next();
  });
  footerViews.append(nextButton);
  StackView* footer = hStack(footerViews, 10);

  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 26);
  layout->setSpacing(12);
  layout->addWidget(scroll, 1);
  auto* footerRow = new QHBoxLayout;
  footerRow->setContentsMargins(44, 0, 44, 0);
  footerRow->addWidget(footer);
  layout->addLayout(footerRow);
  content_->layout()->addWidget(page);
  page->show();
  // Under the fade of the page before it, if one runs.
  page->lower();
  page_ = page;
}

QList<QWidget*> OnboardingWindowController::pageBlocks() {
  switch (progress_.step) {
    case OnboardingStep::welcome: return welcomePage();
    case OnboardingStep::screenRecording: return screenRecordingPage();
    case OnboardingStep::permissions: return permissionsPage();
    case OnboardingStep::shortcuts: return shortcutsPage();
    case OnboardingStep::captureStyle: return captureStylePage();
    case OnboardingStep::tryCapture: return tryCapturePage();
    case OnboardingStep::tour: return tourPage();
    case OnboardingStep::done: return donePage();
  }
  return {};
}

QList<QWidget*> OnboardingWindowController::welcomePage() {
  auto* hero = new OnboardingArt(OnboardingArt::Kind::welcome, std::nullopt, 200);
  setIdentifier(hero, QStringLiteral("onboarding.hero"));
  return {
      hero,
      onboardingPageHeader(text("Let's get Pictavo ready"),
                           text("About a minute: allow screen access, check your shortcuts and take a first capture. "
                                "You can skip anything and change it later in Settings.")),
      hStack({stepPill(1, text("Allow screen access")), stepPill(2, text("Check your shortcuts")),
              stepPill(3, text("Take a first capture"))},
             8),
      hStack({symbolView(QStringLiteral("lock.fill"), 11, Theme::textTertiary()),
              makeLabel(text("Captures stay on this computer unless you share them."), 12, Theme::textTertiary())},
             6),
  };
}

QWidget* OnboardingWindowController::notTurnableNote(Permission permission) const {
  const auto& missing = OnboardingServices::shared().missing;
  const std::optional<QString> what = missing ? missing(permission) : std::nullopt;
  if (!what) return nullptr;
  Label* label = makeLabel(*what, 12, Theme::textTertiary(), 0);
  label->setPreferredMaxLayoutWidth(220);
  // A wrapping label may be squeezed to its longest word; a short reason keeps its one line.
  label->setMinimumWidth(std::min(220, QFontMetrics(label->font()).horizontalAdvance(*what) + 1));
  label->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  setIdentifier(label, QStringLiteral("onboarding.permission.%1.missing").arg(rawValue(permission)));
  return label;
}

void OnboardingWindowController::pressPermission(Permission permission) {
  progress_.requested.insert(rawValue(permission));
  saveProgress();
  if (const auto& turnOn = OnboardingServices::shared().turnOn) turnOn(permission, settings_, system_);
  buildPage();
}

QList<QWidget*> OnboardingWindowController::screenRecordingPage() {
  const bool on = granted_.contains(Permission::screenRecording);
  QPointer<OnboardingWindowController> self(this);
  QList<QWidget*> actions;
  QWidget* missing = on ? nullptr : notTurnableNote(Permission::screenRecording);
  // Only a button that can do something here: the desktop asks once, and once it is on nothing is left to do.
  if (!on && !missing) {
    auto* allow = new OBButton(text("Allow Screen Access"), OBButton::Style::primary, OBButton::Size::regular);
    setIdentifier(allow, QStringLiteral("onboarding.openSettings"));
    allow->setKeyEquivalent(QKeySequence(Qt::Key_Return));
    connect(allow, &QAbstractButton::clicked, this, [self] {
      if (self) self->pressPermission(Permission::screenRecording);
    });
    actions.append(allow);
  }
  auto* chip = on ? new Chip(text("On"), Chip::Kind::success, 12) : new Chip(text("Not detected yet"), Chip::Kind::warning, 12);
  setIdentifier(chip, QStringLiteral("onboarding.status"));
  actions.append(chip);
  if (missing) actions.append(missing);

  // On X11 every program may read the screen; only Wayland asks through the desktop portal.
  const QString path = display::sessionKind() == display::SessionKind::wayland ? text("Desktop Portal › Screenshot")
                                                                              : text("X11 session › Screen capture");
  const QString state = on ? text("Already on") : text("Turn this on");
  auto* picture = new CardView(Theme::surface(), Theme::border(), 12);
  picture->setAccessibleName(path + QStringLiteral(", ") + state);
  auto* pathBar = new CardView(Theme::surfaceSecondary(), std::nullopt, 0);
  pathBar->setFixedHeight(34);
  Label* pathLabel = makeLabel(path, 12, Theme::textTertiary());
  setIdentifier(pathLabel, QStringLiteral("onboarding.screen.path"));
  pinEdges(hStack({pathLabel, new Spacer}, 0), pathBar, QMargins(14, 0, 14, 0));
  const bool flips = on && justTurnedOn_.contains(Permission::screenRecording) && !Motion::reduceMotion();
  auto* switchPicture = new OnboardingSwitchPicture(on && !flips, flips);
  QWidget* switchRow = SettingsUI::wrap(
      hStack({new OnboardingAppIcon(28, 7), makeLabel(QStringLiteral("Pictavo"), 13, Theme::textPrimary(), 1, false,
                                                        Theme::FontWeight::semibold),
              new Spacer, makeLabel(state, 12, on ? Theme::successText() : Theme::textTertiary()), switchPicture},
             12),
      10, 44);
  pinEdges(vStack({pathBar, switchRow}, 0, StackView::Alignment::fill), picture);

  QList<QWidget*> blocks{
      onboardingPageHeader(text("Allow Screen Recording"),
                           text("Pictavo needs to see your screen to capture it. Captures stay on this computer unless "
                                "you share them.")),
      picture,
      hStack(actions, 10),
  };
  if (!on) {
    blocks.append(restartCard(text("If captures still show only the desktop background after you allow it, restart "
                                   "Pictavo from here. This guide picks up where you left off.")));
    blocks.append(onboardingWarningNote(
        text("Without it, captures show only the desktop background and screen recordings can't start."),
        QStringLiteral("onboarding.screenWarning")));
  }
  return blocks;
}

QList<QWidget*> OnboardingWindowController::permissionsPage() {
  QList<QWidget*> blocks{
      onboardingPageHeader(text("A few optional permissions"),
                           text("Each one is only for the features it lists. Skip any you don't need; everything else "
                                "works without them, and Settings › Permissions has them all.")),
      SettingsUI::group(text("Scrolling Capture"), nullptr,
                        {permissionRow(Permission::eventControl,
                                       text("Lets scrolling capture scroll the page for you. Pictavo never records "
                                            "what you type."))}),
      SettingsUI::group(
          text("Recording, Spoken Labels and Phones"), nullptr,
          {permissionRow(Permission::microphone,
                         text("Records your voice with a screen recording, and hears spoken labels for shapes.")),
           permissionRow(Permission::camera, text("Shows you in a camera bubble while recording.")),
           permissionRow(Permission::inputMonitoring,
                         text("Shows the keys you press in a recording. Never while you type a password."))}),
  };
  for (Permission permission : {Permission::eventControl, Permission::microphone, Permission::camera,
                                Permission::inputMonitoring}) {
    if (progress_.requested.contains(rawValue(permission)) && !granted_.contains(permission)) {
      blocks.append(restartCard(text("Turned one on and it still shows as off? Some switches only take effect after a "
                                     "restart. This guide picks up where you left off.")));
      break;
    }
  }
  return blocks;
}

QWidget* OnboardingWindowController::permissionRow(Permission permission, const QString& detail) {
  const bool on = granted_.contains(permission);
  const QString base = QStringLiteral("onboarding.permission.") + rawValue(permission);
  QString symbol = QStringLiteral("cursorarrow.motionlines");
  if (permission == Permission::microphone) symbol = QStringLiteral("mic.fill");
  if (permission == Permission::camera) symbol = QStringLiteral("video.fill");
  if (permission == Permission::inputMonitoring) symbol = QStringLiteral("keyboard");
  auto* tile = new IconTile(symbol, on ? Theme::successSoft() : Theme::surfaceMuted(),
                            on ? Theme::success() : Theme::textTertiary(), 32, 9, 14);
  setIdentifier(tile, base + QStringLiteral(".status"));
  tile->setAccessibleName(on ? text("On") : text("Off"));
  QWidget* texts = onboardingColumn({makeLabel(title(permission), 13.5, Theme::textPrimary(), 0, false,
                                               Theme::FontWeight::medium),
                                     makeLabel(detail, 12, Theme::textTertiary(), 0)},
                                    2);
  QWidget* trailing = nullptr;
  if (on) {
    trailing = new Chip(text("On"), Chip::Kind::success, 12);
  } else if (QWidget* missing = notTurnableNote(permission)) {
    trailing = missing;
  } else {
    QPointer<OnboardingWindowController> self(this);
    auto* button = SettingsUI::button(text("Turn On…"), OBButton::Style::secondary, base, [self, permission] {
      if (self) self->pressPermission(permission);
    });
    button->setAccessibleName(text("Turn On…") + QStringLiteral(" ") + title(permission));
    trailing = button;
  }
  StackView* row = hStack({tile, texts, new Spacer, trailing}, 14);
  return SettingsUI::wrap(row, 11, 56, base + QStringLiteral(".row"));
}

QWidget* OnboardingWindowController::restartCard(const QString& message) {
  auto* card = new CardView(Theme::surface(), Theme::border(), Theme::cornerRadiusLarge);
  setIdentifier(card, QStringLiteral("onboarding.restartCard"));
  auto* restart = new OBButton(text("Restart Pictavo"), OBButton::Style::secondary, OBButton::Size::small);
  setIdentifier(restart, QStringLiteral("onboarding.restart"));
  QPointer<OnboardingWindowController> self(this);
  connect(restart, &QAbstractButton::clicked, this, [self] {
    if (self) self->restartNow();
  });
  pinEdges(hStack({new IconTile(QStringLiteral("arrow.clockwise"), Theme::accentSoft(), Theme::accentText(), 28, 8, 13),
                   onboardingColumn({makeLabel(message, 12.5, Theme::textTertiary(), 0)}, 2), restart},
                  12),
           card, QMargins(14, 12, 14, 12));
  return card;
}

}  // namespace pictavo
