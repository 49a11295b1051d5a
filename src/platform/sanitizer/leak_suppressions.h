#pragma once

// What LeakSanitizer leaves out in a sanitizer build, for the application and every test executable alike.
// Included once, by the file that holds an executable's main().
//
// Only losses inside third-party libraries that are not ours to free: libdbus (Qt's X11 platform asks D-Bus
// about the desktop once), fontconfig's caches, Qt's Wayland platform's protocol objects, and libx265 3.5, which
// loses memory in every encoder however it is closed (its frame filter frees its per-row SAO buffers only when
// SAO is on, and one parameter block per opened encoder is never freed; built without frame pointers, its stacks
// end at its allocator, so the library is named as a whole). libx264 now and then loses one of its own pictures
// (its frame record and plane block) when a drained encoder is closed: its look-ahead thread gives pictures back
// to the unused list, which the encoding thread takes from, without a lock; nothing outside the library holds the
// lost one. An encoder left open still shows, through the codec context we allocate for it. libsrt (libavformat's
// SRT protocol) keeps a block its constructor allocates in the thread-specific data of the thread that loads it:
// with FFmpeg opened on first use, a worker's, which the sanitizer does not read. Qt's X11 platform loses the
// records of a pointer device that comes while it runs (a virtual pointer attached to the desktop).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n"
         "leak:libx264.so\n"
         "leak:libx265.so\n"
         "leak:libsrt-gnutls.so\n"
         "leak:libfontconfig.so\n"
         "leak:libwayland-client.so\n"
         "leak:QXcbConnection::xi2SetupSlavePointerDevice\n";
}
