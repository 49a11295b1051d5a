#pragma once

#include <QString>

#include <memory>

class QMessageBox;

namespace pictavo {

// The one-time question before anything is uploaded for a link. Main thread; modal.
namespace ShareConsent {
QString message();
QString informativeText();
// The alert, its first button "Upload and Copy Link" the default; the caller runs or shows it.
std::unique_ptr<QMessageBox> makeAlert();
// True when the user chose "Upload and Copy Link".
bool ask();
}  // namespace ShareConsent

}  // namespace pictavo
