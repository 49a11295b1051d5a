#pragma once

#include <chrono>

class QObject;

// Where freed pictures go. The C library keeps what a thread freed in that thread's arena, and after the first
// screenshot its moving threshold serves screen-sized buffers from there too: each worker's arena keeps its
// high-water mark of pictures long after they are gone, and an hour of captures held gigabytes that were free.
// Mapping every large buffer on its own would fault its pages in on each capture; the free pages are handed back
// while nothing waits instead.
namespace pictavo::PixelMemory {

// Hands the free pages of every arena back to the system, on the calling thread.
void releaseFreePages();

// Main thread, once: does so every `period` on a pool thread, off the interface and the capture path, until the
// returned timer goes (it is the application's).
QObject* releaseFreePagesEvery(std::chrono::milliseconds period);

}  // namespace pictavo::PixelMemory
