// The shortcuts, capture style and first capture pages.
#include "capture/session/model/capture_options.h"
#include "foundation/clipboard/clipboard_hand_over.h"
#include "capture/store/capture_store.h"
#include "foundation/l10n/l10n.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/app_settings_keys.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/stack_view.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/status/status_views.h"
#include "mainui/main_ui.h"
#include "onboarding/onboarding_page_kit.h"
#include "onboarding/onboarding_services.h"
#include "onboarding/onboarding_views.h"
#include "onboarding/onboarding_window_controller.h"
#include "settings/hot_keys.h"
#include "settings/settings_services.h"
#include "settings/settings_ui.h"
#include "settings/shortcut_recorder_button.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>

namespace pictavo {
namespace {

QString pageText(const char* english) { return L10n::localized(QString::fromUtf8(english)); }

KeyCapView* shortcutCap(const KeyCombo& combo, AppAction action, bool large) {
  auto* cap = new KeyCapView(combo.displayString(), KeyCapView::Style::window, large);
  cap->setAccessibleName(L10n::localized(QStringLiteral("%@ shortcut"), {title(action)}) + QStringLiteral(", ") +
                         combo.displayString());
  return cap;
}

}  // namespace

QList<QWidget*> OnboardingWindowController::shortcutsPage() {
  QPointer<OnboardingWindowController> self(this);
  const auto problems = shortcutProblems();
  QList<QWidget*> rows;
  for (AppAction action : captureShortcuts()) {
    auto* recorder = new ShortcutRecorderButton(action, hotKeys_);
    recorder->onChange = [self] {
      if (!self) return;
      self->rebuildStepList();
      self->buildPage();
    };
    QList<QWidget*> texts{makeLabel(title(action), 13.5, Theme::textPrimary(), 2, false, Theme::FontWeight::medium)};
    if (const auto problem = problems.find(action); problem != problems.end()) {
      Label* warning = makeLabel(problem->second, 12, Theme::warningText(), 0);
      setIdentifier(warning, QStringLiteral("onboarding.shortcut.warning.") + rawValue(action));
      texts.append(warning);
    }
    StackView* row = hStack({new IconTile(symbol(action), Theme::surfaceMuted(), Theme::textTertiary(), 28, 7, 13),
                             onboardingColumn(texts, 2), new Spacer, recorder},
                            12);
    rows.append(SettingsUI::wrap(row, 6, 44, QStringLiteral("onboarding.shortcutRow.") + rawValue(action)));
  }
  auto* restore = new OBButton(pageText("Restore Defaults"), OBButton::Style::link, OBButton::Size::small);
  setIdentifier(restore, QStringLiteral("onboarding.shortcuts.restore"));
  // No button where nothing opens the desktop's keyboard settings.
  const auto& keyboardSettings = SettingsServices::shared().keyboardSettingsOpener;
  connect(restore, &QAbstractButton::clicked, this, [self] {
    if (!self) return;
    self->hotKeys_.resetToDefaults();
    self->rebuildStepList();
    self->buildPage();
  });
  // Where the desktop binds the keys they work only once bound there: the page says how, with the commands.
  const auto& binding = OnboardingServices::shared().desktopBinding;
  if (hotKeys_.bindsInDesktop() && binding) {
    const OnboardingServices::DesktopBinding how = binding();
    OBButton* copy = SettingsUI::button(pageText("Copy Commands"), OBButton::Style::secondary,
                                        QStringLiteral("onboarding.shortcuts.copyCommands"),
                                        [commands = how.commands] { ClipboardHandOver::putText(commands); });
    Label* explanation = makeLabel(how.explanation, 12.5, Theme::textSecondary(), 0);
    setIdentifier(explanation, QStringLiteral("onboarding.shortcuts.desktopBinding"));
    rows.prepend(SettingsUI::wrap(hStack({explanation, new Spacer, copy}, 12), 6, 44,
                                  QStringLiteral("onboarding.shortcuts.bindInDesktop")));
  }
  const QString subtitle =
      hotKeys_.bindsInDesktop()
          ? pageText("Your desktop holds the keys: once it binds them, they work in every app. Click one and press "
                     "new keys; Delete removes it.")
          : pageText("They work in every app. Click one and press new keys; Delete removes it.");
  return {
      onboardingPageHeader(pageText("Your capture shortcuts"), subtitle),
      SettingsUI::group(pageText("Shortcuts"), restore, rows),
      SettingsUI::group(pageText("Desktop Screenshot Shortcuts"), nullptr,
                        {systemShortcutsPanel(systemShortcuts_, QStringLiteral("onboarding"), false,
                                              keyboardSettings ? keyboardSettings() : std::function<void()>{})}),
  };
}

QWidget* OnboardingWindowController::choiceGroup(const QString& key, const QString& title, QWidget* accessory,
                                                 int selected, const std::vector<std::array<QString, 3>>& options,
                                                 std::function<void(int)> choose) {
  auto* row = hStack({}, 12, StackView::Alignment::fill);
  QList<OnboardingChoiceCard*> cards;
  for (int i = 0; i < int(options.size()); ++i) {
    auto* card = new OnboardingChoiceCard(options[i][0], options[i][1], options[i][2], i == selected);
    setIdentifier(card, QStringLiteral("onboarding.style.%1.%2").arg(key).arg(i));
    card->setAccessibleName(options[i][1]);
    // Equal stretch shares the row out evenly, whatever each card's text would ask for.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHorizontalStretch(1);
    card->setSizePolicy(policy);
    cards.append(card);
    row->addArrangedView(card);
  }
  setIdentifier(row, QStringLiteral("onboarding.style.") + key);
  row->setAccessibleName(title);
  QPointer<OnboardingWindowController> self(this);
  for (int i = 0; i < int(cards.size()); ++i) {
    cards[i]->onClick = [self, cards, i, choose](MainUI::ClickableCard*) {
      for (int j = 0; j < int(cards.size()); ++j) {
        if (cards[j]->isChosen() == (j == i)) continue;
        cards[j]->setChosen(j == i);
        cards[j]->applyChosenStyle();
      }
      choose(i);
      if (self) self->rebuildStepList();
    };
  }
  QList<QWidget*> heading{MainUI::sectionTitle(title)};
  if (accessory) heading << new Spacer << accessory;
  StackView* head = hStack(heading, 8);
  head->setContentsMargins(4, 0, 4, 0);
  StackView* group = vStack({head, row}, 8, StackView::Alignment::fill);
  return group;
}

QList<QWidget*> OnboardingWindowController::captureStylePage() {
  AppSettings& settings = settings_;
  const auto textShortcut = hotKeys_.shortcut(AppAction::captureText);
  return {
      onboardingPageHeader(pageText("How do you like to capture?"),
                           pageText("Choose what happens when you finish selecting. You can change both later in "
                                    "Settings › Capture.")),
      choiceGroup(QStringLiteral("area"), pageText("After selecting an area"), nullptr,
                  settings.value(CaptureOptionKeys::captureOnRelease) ? 1 : 0,
                  {{QStringLiteral("crop"), pageText("Adjust first"),
                    pageText("Move, resize or mark up the selection, then press Enter.")},
                   {QStringLiteral("bolt"), pageText("Capture at once"),
                    pageText("It's captured when you let go. Hold Alt as you let go to mark it up first.")}},
                  [&settings](int i) { settings.setValue(CaptureOptionKeys::captureOnRelease, i == 1); }),
      choiceGroup(QStringLiteral("text"), title(AppAction::captureText),
                  textShortcut ? shortcutCap(*textShortcut, AppAction::captureText, false) : nullptr,
                  settings.value(CaptureOptionKeys::copyTextAtOnce) ? 1 : 0,
                  {{QStringLiteral("doc.text.magnifyingglass"), pageText("Show the text first"),
                    pageText("The Recognized Text window opens, so you can check it before copying.")},
                   {QStringLiteral("doc.on.clipboard"), pageText("Copy at once"),
                    pageText("The text goes straight to the clipboard, and a notice tells you.")}},
                  [&settings](int i) { settings.setValue(CaptureOptionKeys::copyTextAtOnce, i == 1); }),
  };
}

QList<QWidget*> OnboardingWindowController::tryCapturePage() {
  QPointer<OnboardingWindowController> self(this);
  const auto area = hotKeys_.shortcut(AppAction::captureArea);
  QString subtitle = pageText("Capture Area has no shortcut now. Click Capture Now, or go back and give it one.");
  if (area && settings_.value(CaptureOptionKeys::captureOnRelease))
    subtitle = L10n::localized(QStringLiteral("Press %@ anywhere and drag over what you need. It's captured when you let go."),
                               {area->displayString()});
  else if (area)
    subtitle = L10n::localized(QStringLiteral("Press %@ anywhere, drag over what you need, then press Enter or Ctrl+C."),
                               {area->displayString()});
  // The key does nothing until the desktop binds it; the button always works.
  if (area && hotKeys_.bindsInDesktop())
    subtitle = L10n::localized(QStringLiteral("Once your desktop binds %@ (step 4), press it anywhere and drag over "
                                              "what you need, or click Capture Now."),
                               {area->displayString()});

  auto* stage = new OnboardingStage(progress_.captured);
  stage->setMinimumHeight(188);
  QWidget* inside = nullptr;
  if (!progress_.captured) {
    setIdentifier(stage, QStringLiteral("onboarding.try.waiting"));
    QList<QWidget*> status;
    if (!Motion::reduceMotion()) {
      status.append(new OnboardingSpinner);
    }
    status.append(makeLabel(pageText("Waiting for your capture…"), 13.5, Theme::textPrimary(), 1, false,
                            Theme::FontWeight::semibold));
    Label* hint = makeLabel(pageText("It shows here as soon as you take it."), 12.5, Theme::textTertiary());
    OBButton* captureNow = SettingsUI::button(pageText("Capture Now"), OBButton::Style::secondary,
                                              QStringLiteral("onboarding.captureNow"), [self] {
                                                if (self && self->system_.captureArea) self->system_.captureArea();
                                              });
    StackView* column = vStack({}, 8, StackView::Alignment::center);
    if (area) {
      auto* keys = new OnboardingKeys(*area, title(AppAction::captureArea));
      column->addArrangedView(keys);
      column->setCustomSpacing(18, keys);
    }
    column->addArrangedView(hStack(status, 8));
    column->addArrangedView(hint);
    column->setCustomSpacing(14, hint);
    column->addArrangedView(captureNow);
    inside = column;
  } else {
    setIdentifier(stage, QStringLiteral("onboarding.try.success"));
    QWidget* texts = vStack({makeLabel(pageText("Nice, that's your first capture!"), 17, Theme::successText(), 2, false,
                                       Theme::FontWeight::semibold),
                             makeLabel(settings_.value(AppSettingsKeys::copyAfterCapture)
                                           ? pageText("It's on the clipboard and in History.")
                                           : pageText("It's in History."),
                                       13, Theme::successText(), 2)},
                            4);
    auto* badge = new OnboardingCheckBadge(celebrating_ && !Motion::reduceMotion());
    const std::optional<QImage> thumbnail = firstCapture_ ? store_.thumbnail(*firstCapture_) : std::nullopt;
    QWidget* picture = badge;
    if (thumbnail) {
      auto* frame = new QWidget;
      frame->setFixedSize(160 + 15, 100 + 13);
      auto* thumb = new ThumbnailView(8, frame);
      setIdentifier(thumb, QStringLiteral("onboarding.try.thumbnail"));
      thumb->setImage(*thumbnail);
      const auto entry = store_.entry(*firstCapture_);
      thumb->setAccessibilityText(entry ? entry->title : pageText("Your first capture"));
      thumb->setGeometry(0, 13, 160, 100);
      // The badge sits over the thumbnail's top trailing corner.
      badge->setParent(frame);
      badge->move(158 - 15, 15 - 15);
      picture = frame;
    }
    inside = hStack({picture, texts}, 22);
  }
  auto* centring = new QGridLayout(stage);
  centring->setContentsMargins(22, 22, 22, 22);
  centring->addWidget(inside, 0, 0, Qt::AlignCenter);

  QList<QWidget*> blocks{onboardingPageHeader(pageText("Take your first capture"), subtitle), stage};
  if (!granted_.contains(Permission::screenRecording)) {
    OBButton* allow = SettingsUI::button(pageText("Turn On…"), OBButton::Style::secondary,
                                         QStringLiteral("onboarding.try.allow"), [self] {
                                           if (self) self->go(OnboardingStep::screenRecording, std::nullopt, false);
                                         });
    allow->setAccessibleName(pageText("Turn On…") + QStringLiteral(" ") + title(Permission::screenRecording));
    blocks.append(onboardingWarningNote(pageText("Screen Recording is off, so a capture shows only the desktop background."),
                                        QStringLiteral("onboarding.try.screenWarning"), allow));
  }
  AppSettings& settings = settings_;
  blocks.append(SettingsUI::group(
      pageText("After each capture"), nullptr,
      {SettingsUI::switchRow(pageText("Copy to clipboard"), QStringLiteral("onboarding.copy"),
                             settings.value(AppSettingsKeys::copyAfterCapture),
                             [self, &settings](bool on) {
                               settings.setValue(AppSettingsKeys::copyAfterCapture, on);
                               if (self && self->progress_.captured) self->buildPage();
                             }),
       SettingsUI::switchRow(pageText("Show the quick overlay to edit, pin or drag the capture"),
                             QStringLiteral("onboarding.overlay"), settings.value(AppSettingsKeys::showQuickOverlay),
                             [&settings](bool on) { settings.setValue(AppSettingsKeys::showQuickOverlay, on); }),
       SettingsUI::switchRow(pageText("Open the editor right away"), QStringLiteral("onboarding.edit"),
                             settings.value(AppSettingsKeys::openEditorAfterCapture),
                             [&settings](bool on) { settings.setValue(AppSettingsKeys::openEditorAfterCapture, on); })},
      pageText("Every capture is also kept in History.")));
  return blocks;
}

}  // namespace pictavo
