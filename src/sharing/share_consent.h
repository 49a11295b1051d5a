#pragma once

#include <QString>

namespace pictavo {

// The one-time question before anything is uploaded for a link. Main thread; modal.
namespace ShareConsent {
QString message();
QString informativeText();
// True when the user chose "Upload and Copy Link".
bool ask();
}  // namespace ShareConsent

}  // namespace pictavo
