#pragma once

#include <QString>

#include <memory>

class QMessageBox;

namespace pictavo {

// The one-time question before anything is uploaded for a link. Main thread; modal.
namespace ShareConsent {
QString message();
// `service`: the name of the service the file goes to.
QString informativeText(const QString& service);
// The alert, its first button "Upload and Copy Link" the default; the caller runs or shows it.
std::unique_ptr<QMessageBox> makeAlert(const QString& service);
// True when the user chose "Upload and Copy Link".
bool ask(const QString& service);
}  // namespace ShareConsent

}  // namespace pictavo
