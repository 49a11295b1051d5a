#include "platform/x11/x11_hot_key_grabber.h"

#include "platform/display/session_kind.h"
#include "platform/log/log.h"
#include "platform/x11/key_table.h"
#include "platform/x11/qt_connection.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xinput.h>

#include <chrono>
#include <optional>
#include <cstdlib>
#include <set>
#include <vector>

namespace pictavo {
namespace {

constexpr std::uint32_t numLockKeysym = 0xff7f;
constexpr std::uint8_t badAccess = 10;
// Shift, Control, Mod1 (Alt), Mod4 (Super): the modifiers a combination is made of; locks do not count.
constexpr std::uint16_t comboModifierMask = 1 | 4 | 8 | 64;

// Combinations this process holds, across every grabber: the server lets one client grab a combination twice
// and drops both with one ungrab, so a second holder in this process is refused as another client would be.
using HeldCombination = std::pair<xcb_keycode_t, std::uint16_t>;
std::map<HeldCombination, std::pair<const void*, int>>& heldInProcess() {
  static std::map<HeldCombination, std::pair<const void*, int>> held;
  return held;
}

double steadyNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

double HotKeyGrabber::uptimeOfServerTime(std::uint32_t serverTime, double now) {
  const auto nowMs = static_cast<std::uint32_t>(static_cast<std::uint64_t>(now * 1000.0));
  const std::uint32_t age = nowMs - serverTime;  // wraps like the server's clock
  // A press is delivered within moments; anything older means another clock.
  if (age > 60'000) return now;
  return now - age / 1000.0;
}

struct X11HotKeyGrabber::Connection : QAbstractNativeEventFilter {
  struct GrabbedKey {
    int id = 0;
    xcb_keycode_t keycode = 0;
    std::uint16_t modifiers = 0;
    std::uint32_t storedCode = 0;
    std::uint32_t storedModifiers = 0;
    bool grabbed = true;  // false once a keyboard change took it away
  };

  X11HotKeyGrabber* owner = nullptr;
  xcb_connection_t* c = nullptr;
  xcb_window_t root = 0;
  xcb_key_symbols_t* symbols = nullptr;
  std::uint8_t xkbEventBase = 0;
  std::uint8_t inputOpcode = 0;  // XInput's, once raw key releases are selected
  std::map<int, GrabbedKey> grabs;
  std::set<xcb_keycode_t> held;
  std::map<xcb_keycode_t, xcb_timestamp_t> releasedAt;
  bool regrabScheduled = false;

  ~Connection() override {
    if (symbols) xcb_key_symbols_free(symbols);
  }

  std::uint16_t numLockMask() {
    std::uint16_t mask = 0;
    xcb_keycode_t* numLock = xcb_key_symbols_get_keycode(symbols, numLockKeysym);
    xcb_get_modifier_mapping_reply_t* reply =
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr);
    if (numLock && reply) {
      const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
      const int perModifier = reply->keycodes_per_modifier;
      for (int modifier = 0; modifier < 8; ++modifier)
        for (int k = 0; k < perModifier; ++k)
          for (const xcb_keycode_t* n = numLock; *n != XCB_NO_SYMBOL; ++n)
            if (codes[modifier * perModifier + k] == *n) mask = static_cast<std::uint16_t>(1u << modifier);
    }
    std::free(reply);
    std::free(numLock);
    return mask ? mask : static_cast<std::uint16_t>(XCB_MOD_MASK_2);
  }

  std::vector<std::uint16_t> lockVariants() {
    const std::uint16_t numLock = numLockMask();
    return {0, XCB_MOD_MASK_LOCK, numLock, static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | numLock)};
  }

  // `variants`: the lock variants as they stood when the key was grabbed.
  void ungrabKey(const GrabbedKey& key, const std::vector<std::uint16_t>& variants) {
    const auto held = heldInProcess().find({key.keycode, key.modifiers});
    if (held != heldInProcess().end() && held->second == std::pair<const void*, int>{this, key.id})
      heldInProcess().erase(held);
    for (const std::uint16_t variant : variants)
      xcb_ungrab_key(c, key.keycode, root, static_cast<std::uint16_t>(key.modifiers | variant));
    xcb_flush(c);
  }
  void ungrabKey(const GrabbedKey& key) { ungrabKey(key, lockVariants()); }

  // The key that gives a stored key code in the current mapping; none when no key does.
  std::optional<xcb_keycode_t> keycodeOf(std::uint32_t storedCode) {
    const std::optional<std::uint32_t> keysym = KeyTable::keysym(storedCode);
    if (!keysym) return std::nullopt;
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, *keysym);
    std::optional<xcb_keycode_t> found;
    if (codes && *codes != XCB_NO_SYMBOL) found = codes[0];
    std::free(codes);
    return found;
  }

  // Grabs every lock variant; on any refusal gives back those it got.
  bool grabKey(GrabbedKey& key) {
    const std::optional<xcb_keycode_t> keycode = keycodeOf(key.storedCode);
    if (!keycode) return false;
    key.keycode = *keycode;
    key.modifiers = KeyTable::x11Modifiers(key.storedModifiers);
    if (heldInProcess().contains({key.keycode, key.modifiers})) return false;
    std::vector<xcb_void_cookie_t> cookies;
    for (const std::uint16_t variant : lockVariants())
      cookies.push_back(xcb_grab_key_checked(c, 0, root, static_cast<std::uint16_t>(key.modifiers | variant),
                                             key.keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool refused = false;
    for (const xcb_void_cookie_t cookie : cookies) {
      if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
        refused = true;
        if (error->error_code != badAccess)
          Log(QStringLiteral("Shortcuts")).error(QStringLiteral("key grab failed: X error %1").arg(error->error_code));
        std::free(error);
      }
    }
    if (refused) {
      for (const std::uint16_t variant : lockVariants())
        xcb_ungrab_key(c, key.keycode, root, static_cast<std::uint16_t>(key.modifiers | variant));
      xcb_flush(c);
      return false;
    }
    heldInProcess()[{key.keycode, key.modifiers}] = {this, key.id};
    return true;
  }

  // XKB's new-keyboard notice comes whenever another device types (a second keyboard, a tool typing through
  // XTest), mostly moving no key: only keys that moved are given back and taken again, as a press that
  // arrives in between is lost.
  void regrabAll() {
    regrabScheduled = false;
    const std::vector<std::uint16_t> previousVariants = lockVariants();
    xcb_key_symbols_free(symbols);
    symbols = xcb_key_symbols_alloc(c);
    const bool locksMoved = lockVariants() != previousVariants;
    std::vector<GrabbedKey*> moved;
    for (auto& [id, key] : grabs)
      if (!key.grabbed || locksMoved || keycodeOf(key.storedCode) != key.keycode) moved.push_back(&key);
    // All given back first: one may take the key another held.
    for (GrabbedKey* key : moved)
      if (key->grabbed) ungrabKey(*key, previousVariants);
    std::vector<std::pair<int, bool>> changed;
    for (GrabbedKey* key : moved) {
      const bool was = key->grabbed;
      key->grabbed = grabKey(*key);
      if (key->grabbed != was) changed.emplace_back(key->id, key->grabbed);
    }
    // Told once the grabs are settled: a listener may grab or give back keys itself.
    for (const auto& [id, held] : changed) {
      Log(QStringLiteral("Shortcuts"))
          .info(QStringLiteral("shortcut %1 %2 after a keyboard change").arg(id).arg(held ? "regained" : "lost"));
      if (owner->onHeldChanged) owner->onHeldChanged(id, held);
    }
  }

  void scheduleRegrab() {
    if (regrabScheduled) return;
    regrabScheduled = true;
    QTimer::singleShot(0, qApp, [this] { regrabAll(); });
  }

  bool press(const xcb_key_press_event_t* event) {
    if (event->event != root) return false;
    const int id = idOf(event->detail, event->state);
    if (id == 0) return false;
    // Without detectable auto-repeat a held key sends release and press with one time stamp.
    const auto released = releasedAt.find(event->detail);
    const bool repeat = held.contains(event->detail) ||
                        (released != releasedAt.end() && released->second == event->time);
    held.insert(event->detail);
    if (!repeat && owner->onPress) {
      const double uptime = HotKeyGrabber::uptimeOfServerTime(event->time, steadyNow());
      QTimer::singleShot(0, qApp, [guard = owner->onPress, id, uptime] { guard(id, uptime); });
    }
    return true;
  }

  // A release may reach another window: a keyboard grab taken while the key was down (this process's
  // selection, or another client's) gets it instead of the root. The core release is seen only in the first
  // case, the raw one in both.
  bool release(const xcb_key_release_event_t* event) {
    if (!held.contains(event->detail)) return false;
    held.erase(event->detail);
    releasedAt[event->detail] = event->time;
    return event->event == root;
  }

  void rawRelease(xcb_keycode_t keycode) { held.erase(keycode); }

  // Raw events reach every client that selected them on the root, whoever holds the keyboard.
  void selectRawReleases() {
    const xcb_query_extension_reply_t* input = xcb_get_extension_data(c, &xcb_input_id);
    if (!input || !input->present) return;
    struct {
      xcb_input_event_mask_t head;
      std::uint32_t bits;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE};
    if (xcb_generic_error_t* error =
            xcb_request_check(c, xcb_input_xi_select_events_checked(c, root, 1, &mask.head))) {
      std::free(error);
      return;
    }
    inputOpcode = input->major_opcode;
  }

  int idOf(xcb_keycode_t keycode, std::uint16_t state) const {
    for (const auto& [id, key] : grabs)
      if (key.keycode == keycode && (state & comboModifierMask) == key.modifiers) return id;
    return 0;
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t kind = event->response_type & 0x7f;
    if (kind == XCB_KEY_PRESS) return press(reinterpret_cast<const xcb_key_press_event_t*>(event));
    if (kind == XCB_KEY_RELEASE) return release(reinterpret_cast<const xcb_key_release_event_t*>(event));
    if (kind == XCB_GE_GENERIC && inputOpcode != 0) {
      const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
      if (generic->extension == inputOpcode && generic->event_type == XCB_INPUT_RAW_KEY_RELEASE) {
        // Left to the other grabbers of the process too; Qt has no use for it.
        rawRelease(reinterpret_cast<const xcb_input_raw_key_release_event_t*>(event)->detail);
      }
    }
    // The core mapping notice, or XKB's new-keyboard (0) and map (1) notices: the key codes may have moved.
    if (kind == XCB_MAPPING_NOTIFY) scheduleRegrab();
    if (xkbEventBase != 0 && kind == xkbEventBase && event->pad0 <= 1 && !grabs.empty()) scheduleRegrab();
    return false;
  }
};

std::unique_ptr<X11HotKeyGrabber> X11HotKeyGrabber::make() {
  xcb_connection_t* c = x11::qtConnection();
  if (!c) return nullptr;
  auto connection = std::make_unique<Connection>();
  connection->c = c;
  connection->root = xcb_setup_roots_iterator(xcb_get_setup(connection->c)).data->root;
  connection->symbols = xcb_key_symbols_alloc(connection->c);
  const char xkbName[] = "XKEYBOARD";
  if (xcb_query_extension_reply_t* xkb = xcb_query_extension_reply(
          connection->c, xcb_query_extension(connection->c, sizeof xkbName - 1, xkbName), nullptr)) {
    if (xkb->present) connection->xkbEventBase = xkb->first_event;
    std::free(xkb);
  }
  connection->selectRawReleases();
  return std::unique_ptr<X11HotKeyGrabber>(new X11HotKeyGrabber(std::move(connection)));
}

X11HotKeyGrabber::X11HotKeyGrabber(std::unique_ptr<Connection> connection) : x_(std::move(connection)) {
  x_->owner = this;
  qApp->installNativeEventFilter(x_.get());
}

X11HotKeyGrabber::~X11HotKeyGrabber() {
  if (qApp) qApp->removeNativeEventFilter(x_.get());
  for (const auto& [id, key] : x_->grabs)
    if (key.grabbed) x_->ungrabKey(key);
}

bool X11HotKeyGrabber::grab(int id, std::uint32_t keyCode, std::uint32_t modifiers) {
  ungrab(id);
  Connection::GrabbedKey key{id, 0, 0, keyCode, modifiers};
  if (!x_->grabKey(key)) return false;
  x_->grabs[id] = key;
  return true;
}

void X11HotKeyGrabber::ungrab(int id) {
  const auto found = x_->grabs.find(id);
  if (found == x_->grabs.end()) return;
  if (found->second.grabbed) x_->ungrabKey(found->second);
  x_->grabs.erase(found);
}

namespace {

class RefusingGrabber final : public HotKeyGrabber {
 public:
  bool grab(int, std::uint32_t, std::uint32_t) override { return false; }
  void ungrab(int) override {}
  bool isAvailable() const override { return false; }
};

}  // namespace

std::unique_ptr<HotKeyGrabber> HotKeyGrabber::makeSystem() {
  if (display::sessionKind() == display::SessionKind::wayland) {
    Log(QStringLiteral("Shortcuts")).info(QStringLiteral("Wayland session: no key grabs"));
    return std::make_unique<RefusingGrabber>();
  }
  if (auto x11 = X11HotKeyGrabber::make()) return x11;
  Log(QStringLiteral("Shortcuts")).info(QStringLiteral("no X11 display: global shortcuts are not available"));
  return std::make_unique<RefusingGrabber>();
}

}  // namespace pictavo
