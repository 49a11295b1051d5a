#pragma once

#include <QString>

namespace pictavo {

namespace PhoneRecorder {

// A new movie file's path in the private temporary folder "Pictavo Phone", made when missing.
QString temporaryFilePath();

}  // namespace PhoneRecorder

}  // namespace pictavo
