#pragma once

#include "foundation/actions/key_combo.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/layout/stack_view.h"
#include "foundation/widgets/surfaces/card_view.h"
#include "mainui/clickable_card.h"

#include <QStringList>
#include <QWidget>

#include <optional>

namespace pictavo {

class IconTile;

// The first-capture page's canvas: a rounded card with a faint dotted grid until the first capture arrived.
class OnboardingStage : public CardView {
  Q_OBJECT

 public:
  explicit OnboardingStage(bool done, QWidget* parent = nullptr);
  bool done() const { return done_; }
  // The dots' top-left corners for a stage of `size`.
  static QList<QPointF> dotOrigins(QSizeF size);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool done_;
};

// One card of a pair of mutually exclusive choices, drawn as a radio button.
class OnboardingChoiceCard : public MainUI::ClickableCard {
  Q_OBJECT

 public:
  OnboardingChoiceCard(const QString& symbol, const QString& title, const QString& detail, bool chosen,
                       QWidget* parent = nullptr);
  bool isChosen() const { return chosen_; }
  void setChosen(bool chosen) { chosen_ = chosen; }
  void applyChosenStyle();
  IconTile* tile() const { return tile_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool chosen_;
  IconTile* tile_;
};

// The numbered round badge of a step row.
class OnboardingStepBadge : public QWidget {
  Q_OBJECT

 public:
  enum class State { todo, current, done, attention };
  OnboardingStepBadge(int number, State state, QWidget* parent = nullptr);
  State state() const { return state_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int number_;
  State state_;
};

// One row of the guide's step list, drawing its part of the connector line through the badges.
class OnboardingStepRow : public MainUI::ClickableCard {
  Q_OBJECT

 public:
  struct Content {
    int number = 1;
    OnboardingStepBadge::State state = OnboardingStepBadge::State::todo;
    QString title;
    std::optional<QString> status;
    ThemeColor statusColor = Theme::textTertiary();
    bool current = false;
  };
  explicit OnboardingStepRow(const Content& content, QWidget* parent = nullptr);

  std::optional<ThemeColor> lineAbove;
  std::optional<ThemeColor> lineBelow;
  OnboardingStepBadge* badge() const { return badge_; }
  // The two connector colours of a row at `position` (from 1) of `count` while `current` (from 1, 0: none).
  static std::pair<std::optional<ThemeColor>, std::optional<ThemeColor>> lines(int position, int count, int current);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  OnboardingStepBadge* badge_;
};

// The footer's row of dots, the current one wide.
class OnboardingProgressDots : public QWidget {
  Q_OBJECT

 public:
  OnboardingProgressDots(int count, int current, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int count_;
  int current_;
};

// A small turning arc that says the page is waiting.
class OnboardingSpinner : public QWidget {
  Q_OBJECT

 public:
  explicit OnboardingSpinner(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double angle_ = 0;
};

// One large keyboard key of the first-capture page.
class OnboardingKeyCap : public QWidget {
  Q_OBJECT

 public:
  explicit OnboardingKeyCap(const QString& text, QWidget* parent = nullptr);
  static QFont font(const QString& text);
  // The width of a key whose text measures `textWidth`.
  static int width(double textWidth);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
};

// The keys of a shortcut as caps: one per modifier and one for the key.
class OnboardingKeys : public StackView {
  Q_OBJECT

 public:
  OnboardingKeys(const KeyCombo& combo, const QString& actionTitle, QWidget* parent = nullptr);
  static QStringList keyTexts(const KeyCombo& combo);
};

// The green check that greets the first capture; pops in once when asked to.
class OnboardingCheckBadge : public QWidget {
  Q_OBJECT

 public:
  explicit OnboardingCheckBadge(bool pops, QWidget* parent = nullptr);
  bool pops() const { return pops_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool pops_;
  double scale_ = 1;
  double opacity_ = 1;
};

// The application's own icon with rounded corners.
class OnboardingAppIcon : public QWidget {
  Q_OBJECT

 public:
  OnboardingAppIcon(int side, double radius, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double radius_;
};

// A picture of an on/off switch; one that `flipsOn` turns on in front of the user once it is shown.
class OnboardingSwitchPicture : public QWidget {
  Q_OBJECT

 public:
  OnboardingSwitchPicture(bool on, bool flipsOn, QWidget* parent = nullptr);
  bool isOn() const { return on_; }
  bool flipsOn() const { return flipsOn_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  bool on_;
  bool flipsOn_;
  double progress_;  // 0 off, 1 on
};

}  // namespace pictavo
