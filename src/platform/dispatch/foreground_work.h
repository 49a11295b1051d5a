#pragma once

namespace pictavo::ForegroundWork {

// Work the user waits for while it runs (a copied capture being compressed for the clipboard) holds a Scope.
// Work that follows from the same capture and that nobody waits for (its saved file's compression, the reading
// of its text for search) first waits until no Scope is open, so that on a machine of few cores it does not
// take them from the copy.
class Scope {
 public:
  Scope();
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
};

// Blocks until no Scope is open. Off the main thread only.
void waitUntilNone();

// Whether a Scope is open now: work queued behind waitUntilNone would wait.
bool anyOpen();

}  // namespace pictavo::ForegroundWork
