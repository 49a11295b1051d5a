#pragma once

#include "foundation/theme/theme.h"
#include "foundation/widgets/buttons/ob_button.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QComboBox;
class QWidget;

namespace pictavo {

class SegmentedControl;
class SwitchControl;

// The builders of settings pages: titled groups of rows on rounded cards, rows with a title, an optional
// explanation and a trailing control, and controls whose actions are closures. Texts come in localised.
// A control's closure gets the control's value at the moment of the action and never keeps it alive.
namespace SettingsUI {

// Put on every group's heading row; the grid aligns the headings of its columns by it.
inline const QString groupHeaderIdentifier = QStringLiteral("settings.group.header");

// A heading (upper-cased, with an optional accessory at its trailing end), a card of rows with separators
// between them, and an optional footer of at most three lines.
QWidget* group(const QString& title, QWidget* accessory, const QList<QWidget*>& rows,
               const std::optional<QString>& footer = std::nullopt);
QWidget* row(const QString& title, const std::optional<QString>& detail = std::nullopt,
             const ThemeColor& detailColor = Theme::textTertiary(), QWidget* control = nullptr,
             const QString& identifier = {});
// A row whose control is a switch carrying `identifier`; the row itself carries none.
QWidget* switchRow(const QString& title, const QString& identifier, bool isOn, std::function<void(bool)> action);
// The row's container around any view: `inset` above and below, 16 at the sides, at least `minHeight` tall.
QWidget* wrap(QWidget* view, int inset = 10, int minHeight = 44, const QString& identifier = {});

SwitchControl* switchControl(const QString& identifier, const QString& label, bool isOn,
                             std::function<void(bool)> action);
SegmentedControl* segmented(const QStringList& labels, int selected, const QString& identifier, const QString& label,
                            std::function<void(int)> action);
QComboBox* popUp(const QStringList& titles, int selected, const QString& identifier, const QString& label,
                 std::function<void(int)> action);
OBButton* button(const QString& title, OBButton::Style style, const QString& identifier, std::function<void()> action);

// Greys the first label inside `view` (a row's title) while its control is off limits.
void setDimmed(bool dimmed, QWidget* view);

}  // namespace SettingsUI
}  // namespace pictavo
