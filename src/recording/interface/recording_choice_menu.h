#pragma once

#include "capture/overlay/hud/overlay_hud_bar.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace pictavo {

class OverlayHUDButton;

// The dark checkmark menu that drops out of the setup bar for the camera, the microphone and the window
// size. It is built fresh each time it opens; its handlers close it.
class RecordingChoiceMenu : public OverlayHUDBar {
  Q_OBJECT

 public:
  struct Row {
    QString title;
    bool isChecked = false;
    QString identifier;
    bool showsLevel = false;
    bool isFooter = false;
    std::function<void()> handler;
  };

  RecordingChoiceMenu(const std::optional<QString>& title, std::vector<Row> rows, const QString& identifier,
                      double minimumWidth, QWidget* parent = nullptr);

  const std::vector<Row>& rows() const { return rows_; }
  const std::vector<OverlayHUDButton*>& buttons() const { return buttons_; }
  // Top of the gap above the footer rows, in the menu's own coordinates (y down).
  const std::optional<double>& dividerY() const { return dividerY_; }
  float level() const { return level_; }
  void setLevel(float level);
  void choose(int index);

  static constexpr double maximumWidth = 320;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<Row> rows_;
  std::vector<OverlayHUDButton*> buttons_;
  std::optional<double> dividerY_;
  float level_ = 0;
};

}  // namespace pictavo
