#pragma once

namespace pictavo::modules {

// The entry `symbol` of the project's module `name` (`name` "pictavo_pdf" is the file "libpictavo_pdf.so" in the
// private library folder beside the executable, or the build's module folder), opened on the first call and kept
// for the process's life; null, logged once per entry, where the module or the entry is missing. A module holds
// the code of a library that the idle application never uses: linked, that library and what it brings would be
// mapped and relocated in every start.
void* entry(const char* name, const char* symbol);

// The entry typed as the module's header declares it.
template <typename Function>
Function* entry(const char* name, const char* symbol) {
  return reinterpret_cast<Function*>(entry(name, symbol));
}

}  // namespace pictavo::modules
