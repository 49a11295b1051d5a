#pragma once

#include "foundation/widgets/status/status_views.h"
#include "mainui/grid_sizing.h"

#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;

namespace pictavo {

class Label;
class OBButton;

// The "Record Screen" card of the home page's Record group: starts the recording source selection as a
// video or a GIF.
class HomeRecordingCard : public QWidget, public GridSizing {
  Q_OBJECT

 public:
  // Takes whether the recording is a GIF; the default opens the recording source selection.
  static std::function<void(bool gif)>& startRecording();

  // `recordsWindows`: whether a window can be chosen to record (the subtitle names only what can).
  HomeRecordingCard(const std::optional<QString>& shortcut, bool shortcutUnavailable, bool recordsWindows = true,
                    QWidget* parent = nullptr);

  double preferredHeight(double width) const override;
  double textWidth(double width) const;
  // Whether the shortcut sits under the texts at `width`, where beside them it would cut the subtitle short.
  bool stacksAccessory(double width) const;

  Label* titleLabel() const { return titleLabel_; }
  Label* subtitleLabel() const { return subtitleLabel_; }
  QWidget* accessory() const { return accessory_; }
  OBButton* videoButton() const { return videoButton_; }
  OBButton* gifButton() const { return gifButton_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  double besideTextWidth(double width) const;
  double underTextWidth(double width) const;
  void placeAccessory(bool stacked);

  Label* titleLabel_;
  Label* subtitleLabel_;
  QWidget* accessory_;
  OBButton* videoButton_;
  OBButton* gifButton_;
  QBoxLayout* top_;
  QBoxLayout* texts_;
  bool stacked_ = false;
};

// The shortcut's place on a card or row: "Shortcut in use" when another application holds it, its key cap
// when bound, else "No shortcut".
QWidget* makeShortcutAccessory(const std::optional<QString>& shortcut, bool unavailable, KeyCapView::Style style, bool large);

}  // namespace pictavo
