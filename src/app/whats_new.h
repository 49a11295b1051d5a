#pragma once

#include "app/shell_settings.h"
#include "foundation/widgets/surfaces/card_view.h"

#include <QString>

#include <functional>
#include <vector>

namespace pictavo {

class SymbolButton;
namespace MainUI {
class Grid;
}

// The "What's New" card of the home page: the features of this version, shown once per notes version to
// users who finished onboarding.
namespace WhatsNew {

inline const QString notesVersion = QStringLiteral("1.3");
inline const QString seenKey = QStringLiteral("Orbeni.WhatsNewSeen");

struct Destination {
  enum class Kind { settings, history, latestRecording };
  Kind kind = Kind::history;
  QString section;  // settings only
  bool operator==(const Destination& other) const {
    return kind == other.kind && (kind != Kind::settings || section == other.section);
  }
};

struct Item {
  QString id;
  QString symbol;
  QString title;
  QString detail;
  Destination destination;
};

std::vector<Item> items();
bool shouldShow(const ShellSettings& settings);
void markSeen(ShellSettings& settings);

}  // namespace WhatsNew

// The card of the home page: a header with a sparkles tile, the title and a hide button over the rows, which
// fill up to two columns of at least 280 points and re-flow with the card's width. One group for a screen
// reader, named after its title.
class WhatsNewCard : public CardView {
  Q_OBJECT

 public:
  explicit WhatsNewCard(QWidget* parent = nullptr);

  // The home page builds the rows.
  void setRows(const std::vector<QWidget*>& rows);
  void setOnHide(std::function<void()> onHide) { onHide_ = std::move(onHide); }
  void hide_();
  SymbolButton* hideButton() const { return hideButton_; }
  MainUI::Grid* grid() const { return grid_; }

 private:
  MainUI::Grid* grid_ = nullptr;
  SymbolButton* hideButton_ = nullptr;
  std::function<void()> onHide_;
};

}  // namespace pictavo
