#include "platform/testing/compositing_manager.h"

#include "platform/testing/event_loop.h"
#include "platform/testing/other_x_client.h"

#include <QStringList>

#include <cstdlib>

namespace pictavo::testing {
namespace {

bool selectionHeld() {
  OtherXClient client;
  auto* owner = xcb_get_selection_owner_reply(client.connection(),
                                              xcb_get_selection_owner(client.connection(), client.atom("_NET_WM_CM_S0")),
                                              nullptr);
  const bool held = owner && owner->owner != XCB_WINDOW_NONE;
  std::free(owner);
  return held;
}

}  // namespace

CompositingManager::CompositingManager(Kind kind) {
  process_.setStandardOutputFile(QProcess::nullDevice());
  process_.setStandardErrorFile(QProcess::nullDevice());
  if (kind == Kind::picom) {
    // Xvfb has no GL: picom draws with XRender, and no configuration file of the machine's user is read.
    process_.start(QStringLiteral("picom"), {QStringLiteral("--backend"), QStringLiteral("xrender"),
                                             QStringLiteral("--config"), QStringLiteral("/dev/null")});
  } else {
    process_.start(QStringLiteral("xcompmgr"), {});
  }
}

CompositingManager::~CompositingManager() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.terminate();
  if (!process_.waitForFinished(5000)) {
    process_.kill();
    process_.waitForFinished(5000);
  }
  processEventsUntil([] { return !selectionHeld(); }, std::chrono::seconds(10));
}

bool CompositingManager::ready() {
  return process_.waitForStarted(10'000) && processEventsUntil(selectionHeld, std::chrono::seconds(20));
}

}  // namespace pictavo::testing
