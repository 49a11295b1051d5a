#pragma once

#include "mainui/pressable_view.h"

#include <functional>

namespace pictavo {
class CardView;
class Label;
class OBButton;
class SymbolView;
}  // namespace pictavo

namespace pictavo::MainUI {

// The sidebar's permission box: "Ready to capture" with a green check, or "One step left" with an Allow
// button. What the desktop grants comes through `System`, filled by the application (X11 grants both).
class PermissionSummary : public PressableView {
  Q_OBJECT

 public:
  struct System {
    std::function<bool()> screenRecordingGranted;
    std::function<bool()> eventControlGranted;
    // True when screen recording can still be asked for in place, false when only the settings grant it.
    std::function<bool()> screenRecordingAskable;
    QString eventControlPaneName = QStringLiteral("Accessibility");
  };
  static const System& system();
  static void setSystem(System system);

  explicit PermissionSummary(QWidget* parent = nullptr);

  std::function<void()> onClick;
  std::function<void()> onAllow;

  void update(bool screenRecording, bool eventControl);
  bool ready() const { return ready_; }
  double cornerRadius() const { return ready_ ? 10 : 12; }
  QColor fillColor() const;
  QColor borderColor() const;

  CardView* badge() const { return badge_; }
  SymbolView* attentionIcon() const { return attentionIcon_; }
  Label* title() const { return title_; }
  Label* detail() const { return detail_; }
  OBButton* allowButton() const { return allowButton_; }

  void activate() override;
  bool acceptsFirstResponder() const override { return ready_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void allow();
  void updateDetailWidth();

  CardView* badge_;
  SymbolView* badgeIcon_;
  SymbolView* attentionIcon_;
  Label* title_;
  Label* detail_;
  OBButton* allowButton_;
  bool ready_ = true;
};

}  // namespace pictavo::MainUI
