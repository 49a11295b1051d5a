#include "foundation/widgets/layout/stack_view.h"
#include "foundation/widgets/layout/view_tree.h"
#include "onboarding/onboarding_page_kit.h"
#include "onboarding/onboarding_views.h"

#include <QAccessible>
#include <QPainter>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

QImage shot(QWidget& view, bool dark = false) {
  forceAppearance(&view, Appearance{dark, false});
  QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  view.render(&image, {}, {}, QWidget::DrawChildren);
  return image;
}

TEST(OnboardingStageTest, DotsSitOnASixteenPointGridFromTwelveUntilDone) {
  EXPECT_EQ(OnboardingStage::dotOrigins(QSizeF(40, 40)), (QList<QPointF>{{12, 12}, {12, 28}, {28, 12}, {28, 28}}));
  EXPECT_TRUE(OnboardingStage::dotOrigins(QSizeF(12, 200)).isEmpty());
  EXPECT_TRUE(OnboardingStage::dotOrigins(QSizeF(200, 12)).isEmpty());

  OnboardingStage waiting(false), done(true);
  waiting.resize(40, 40);
  done.resize(40, 40);
  const QColor fill = Theme::surface().resolve(Appearance{});
  EXPECT_NE(shot(waiting).pixelColor(12, 12), fill);  // a dot
  EXPECT_EQ(shot(waiting).pixelColor(20, 20), fill);
  EXPECT_EQ(shot(done).pixelColor(12, 12), Theme::successSoft().resolve(Appearance{}));
}

TEST(OnboardingKeyCapTest, OneCapPerModifierAndOneForTheKeyAtLeastFiftyFourWide) {
  EXPECT_EQ(OnboardingKeys::keyTexts(KeyCombo{6, KeyCombo::option | KeyCombo::shift}),
            (QStringList{"Alt", "Shift", "Z"}));
  EXPECT_EQ(OnboardingKeys::keyTexts(KeyCombo{6, 0}), QStringList{"Z"});
  EXPECT_EQ(OnboardingKeys::keyTexts(KeyCombo{49, KeyCombo::control | KeyCombo::command}).size(), 3);

  EXPECT_EQ(OnboardingKeyCap::width(40.2), 71);
  EXPECT_EQ(OnboardingKeyCap::width(12), 54);
  EXPECT_EQ(OnboardingKeyCap(QStringLiteral("Z")).size(), QSize(54, 54));
  EXPECT_EQ(OnboardingKeyCap::font(QStringLiteral("Alt")).pixelSize(), 15);
  EXPECT_EQ(OnboardingKeyCap::font(QStringLiteral("Z")).pixelSize(), 22);

  OnboardingKeys keys(KeyCombo{6, KeyCombo::option}, QStringLiteral("Capture Area"));
  EXPECT_EQ(keys.arrangedViews().size(), 2);
  EXPECT_EQ(keys.accessibleName(), QStringLiteral("Capture Area shortcut, Alt+Z"));
  // A screen reader meets one static text with that name, and no unnamed caps after it.
  QAccessibleInterface* row = QAccessible::queryAccessibleInterface(&keys);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->role(), QAccessible::StaticText);
  EXPECT_EQ(row->text(QAccessible::Name), QStringLiteral("Capture Area shortcut, Alt+Z"));
  EXPECT_EQ(row->childCount(), 0);
}

TEST(OnboardingStepRowTest, ConnectorsFollowTheCurrentStep) {
  const QColor accent = Theme::accentAdaptive().resolve(Appearance{});
  const QColor strong = Theme::separatorStrong().resolve(Appearance{});
  struct Case {
    int position, current;
    std::optional<QColor> above, below;
  };
  const Case cases[] = {
      {1, 3, std::nullopt, accent},  // the first row has nothing above
      {3, 3, accent, strong},
      {4, 3, strong, strong},
      {8, 8, accent, std::nullopt},  // the last row has nothing below
      {2, 0, strong, strong},        // no current step
  };
  for (const Case& c : cases) {
    const auto [above, below] = OnboardingStepRow::lines(c.position, 8, c.current);
    EXPECT_EQ(above ? std::optional(above->resolve(Appearance{})) : std::nullopt, c.above) << c.position;
    EXPECT_EQ(below ? std::optional(below->resolve(Appearance{})) : std::nullopt, c.below) << c.position;
  }
}

TEST(OnboardingProgressDotsTest, TheCurrentDotIsWideAndPastDotsPale) {
  OnboardingProgressDots dots(8, 2);
  const QImage image = shot(dots);
  const QColor accent = Theme::accentAdaptive().resolve(Appearance{});
  EXPECT_EQ(image.pixelColor(3, 3).alpha(), qRound(0.4 * 255));  // first dot, past
  EXPECT_EQ(image.pixelColor(34, 3), accent);                    // the wide dot spans 24...44
  EXPECT_EQ(image.pixelColor(41, 3), accent);
  EXPECT_EQ(image.pixelColor(53, 3), Theme::separatorStrong().resolve(Appearance{}));

  OnboardingProgressDots beyond(8, 8);
  const QImage past = shot(beyond);
  EXPECT_EQ(past.pixelColor(3, 3).alpha(), qRound(0.4 * 255));
  EXPECT_EQ(past.pixelColor(100, 3).alpha(), 0);  // eight narrow dots end at 90
}

TEST(OnboardingChoiceCardTest, ChosenLookAndIndicator) {
  OnboardingChoiceCard card(QStringLiteral("bolt"), QStringLiteral("Capture at once"), QStringLiteral("Detail"), false);
  card.resize(300, 100);
  const QPoint indicatorCentre(300 - 14 - 8, 18 + 8);
  EXPECT_EQ(shot(card).pixelColor(indicatorCentre), Theme::surface().resolve(Appearance{}));
  card.setChosen(true);
  card.applyChosenStyle();
  EXPECT_EQ(shot(card).pixelColor(indicatorCentre), Theme::white().resolve(Appearance{}));
  EXPECT_EQ(shot(card).pixelColor(indicatorCentre + QPoint(5, 0)), Theme::accent().resolve(Appearance{}));
  EXPECT_EQ(shot(card, true).pixelColor(290, 92), Theme::accentSoft().resolve(Appearance{true, false}));
}

TEST(OnboardingChoiceCardTest, AScreenReaderHearsARadioButtonAndWhetherItIsChosen) {
  OnboardingChoiceCard card(QStringLiteral("bolt"), QStringLiteral("Capture at once"), QStringLiteral("Detail"), false);
  card.show();
  for (const bool chosen : {false, true, false}) {
    card.setChosen(chosen);
    card.applyChosenStyle();
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&card);
    EXPECT_EQ(element->role(), QAccessible::RadioButton);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Capture at once"));
    EXPECT_TRUE(element->state().checkable);
    EXPECT_EQ(bool(element->state().checked), chosen);
  }
}

TEST(OnboardingSwitchPictureTest, OnHasNoHaloOffHasIt) {
  OnboardingSwitchPicture on(true, false), off(false, false);
  const QColor accent = Theme::accent().resolve(Appearance{});
  EXPECT_EQ(shot(on).pixelColor(1, 15).alpha(), 0);
  EXPECT_GT(shot(off).pixelColor(1, 15).alpha(), 0);
  EXPECT_EQ(shot(on).pixelColor(8, 15), accent);  // the track, left of the knob
}

TEST(OnboardingPageKitTest, TurnedOnTextAndWarningNote) {
  EXPECT_EQ(permissionsTurnedOnText({Permission::microphone}), QStringLiteral("Microphone is on."));
  EXPECT_EQ(permissionsTurnedOnText({Permission::screenRecording, Permission::microphone}),
            QStringLiteral("Now on: Screen Recording, Microphone."));
  const auto arranged = [](QWidget* note) { return note->findChild<StackView*>()->arrangedViews().size(); };
  std::unique_ptr<QWidget> plain(onboardingWarningNote(QStringLiteral("Off"), QStringLiteral("a")));
  std::unique_ptr<QWidget> withButton(onboardingWarningNote(QStringLiteral("Off"), QStringLiteral("b"), new QWidget));
  EXPECT_EQ(arranged(plain.get()), 2);
  EXPECT_EQ(arranged(withButton.get()), 3);
}

}  // namespace
}  // namespace pictavo
