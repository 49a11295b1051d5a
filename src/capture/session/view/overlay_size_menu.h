#pragma once

#include "capture/overlay/hud/overlay_hud_bar.h"
#include "capture/session/model/selection_preset.h"

#include <QSizeF>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QLineEdit;

namespace pictavo {

class OverlayHUDButton;

// The pop-up of selection size presets: free, the ratios, the built-in and the user's own sizes (each with a
// remove button) and two fields to type a size. Built once with its final content; it reports choices and
// never changes or closes itself.
class OverlaySizeMenu : public OverlayHUDBar {
 public:
  static constexpr double minimumWidth = 252;
  static constexpr int minimumTypedSide = 10;
  static constexpr int maximumTypedSide = 16384;
  static constexpr int maximumDigits = 5;

  OverlaySizeMenu(const SelectionPreset& selected, const std::vector<SelectionPreset>& customSizes,
                  std::optional<QSizeF> fieldSize, double scale, QWidget* parent = nullptr);

  std::function<void(const SelectionPreset&)> onSelect;
  std::function<void(const SelectionPreset&)> onRemove;
  std::function<void()> onCancel;

  QLineEdit* widthField() const { return widthField_; }
  QLineEdit* heightField() const { return heightField_; }
  // The view that stands for `preset` (a row or ratio button; the remove button when `remove`).
  OverlayHUDButton* button(const SelectionPreset& preset, bool remove = false) const;
  const std::map<OverlayHUDButton*, SelectionPreset>& presets() const { return presets_; }

  // Both fields as a size, or the beep and the focus on the first bad field.
  void applyFields();
  // A field's text as a side of 10 ... 16384 points; none otherwise.
  static std::optional<int> typedSide(const QString& text);
  // The menu's width for these presets.
  static double menuWidth(const std::vector<SelectionPreset>& customSizes, double scale);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  OverlayHUDButton* addRow(const SelectionPreset& preset, const SelectionPreset& selected, double scale, int top,
                           double innerWidth);
  void addHeader(const QString& text, int& top, double innerWidth);
  QLineEdit* makeField(const QString& placeholder, const QString& identifier, double prefill);

  QLineEdit* widthField_ = nullptr;
  QLineEdit* heightField_ = nullptr;
  std::map<OverlayHUDButton*, SelectionPreset> presets_;
  std::map<OverlayHUDButton*, SelectionPreset> removals_;
};

}  // namespace pictavo
