#pragma once

#include "app/shell_settings.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QGridLayout;
class QToolButton;

namespace pictavo {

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

class WhatsNewCard : public QWidget {
  Q_OBJECT

 public:
  explicit WhatsNewCard(QWidget* parent = nullptr);

  // The home page builds the rows; they fill the grid in up to two columns.
  void setRows(const std::vector<QWidget*>& rows);
  void setOnHide(std::function<void()> onHide) { onHide_ = std::move(onHide); }
  void hide_();
  QToolButton* hideButton() const { return hideButton_; }

 private:
  QGridLayout* grid_ = nullptr;
  QToolButton* hideButton_ = nullptr;
  std::function<void()> onHide_;
};

}  // namespace pictavo
