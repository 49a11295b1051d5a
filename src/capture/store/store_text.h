#pragma once

#include <QString>

namespace pictavo {

// User-visible texts of the capture store, looked up by their English wording. Until the application's
// localisation tables are wired in, the English text is the answer.
QString storeText(const char* english);

}  // namespace pictavo
