#pragma once

#include "foundation/actions/permission.h"

#include <QList>
#include <QString>

#include <vector>

class QWidget;

namespace pictavo {

class StackView;

// What every page of the setup guide is built from.
QWidget* onboardingPageHeader(const QString& title, const QString& subtitle);
// A column whose views all take its full width.
StackView* onboardingColumn(const QList<QWidget*>& views, int spacing);
QWidget* onboardingWarningNote(const QString& text, const QString& identifier, QWidget* accessory = nullptr);
// "%@ is on." for one permission, "Now on: %@." for several.
QString permissionsTurnedOnText(const std::vector<Permission>& permissions);

}  // namespace pictavo
