#pragma once

#include "foundation/widgets/surfaces/card_view.h"
#include "pins/inspector/inspector_guide.h"

#include <QAbstractButton>

#include <functional>
#include <vector>

namespace pictavo {

// The inspector's three-way switch between measuring, picking colours and comparing; a radio group whose
// chosen segment is raised.
class ModeSwitcher : public CardView {
  Q_OBJECT

 public:
  class ModeButton : public QAbstractButton {
   public:
    ModeButton(InspectorMode mode, const QString& title, QWidget* parent = nullptr);
    InspectorMode mode() const { return mode_; }
    bool isOn() const { return isOn_; }
    // Cross-fades, redraws and says the new state when it changes.
    void setOn(bool on);
    QSize sizeHint() const override;

   protected:
    void paintEvent(QPaintEvent* event) override;

   private:
    InspectorMode mode_;
    bool isOn_ = false;
  };

  explicit ModeSwitcher(QWidget* parent = nullptr);

  const std::vector<ModeButton*>& buttons() const { return buttons_; }
  InspectorMode mode() const { return mode_; }
  // From elsewhere: the buttons follow without calling `onChange`.
  void setMode(InspectorMode mode);
  // A button was clicked: `onChange` runs even when the mode stays.
  void choose(ModeButton* button);

  std::function<void(InspectorMode)> onChange;

 private:
  std::vector<ModeButton*> buttons_;
  InspectorMode mode_ = InspectorMode::measure;
};

}  // namespace pictavo
