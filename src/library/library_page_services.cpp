#include "library/library_page_services.h"

namespace pictavo {

LibraryPageServices& LibraryPageServices::shared() {
  static LibraryPageServices services;
  return services;
}

}  // namespace pictavo
