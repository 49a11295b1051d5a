#include "app/hot_key_manager.h"

#include "capture/store/step_timeline.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/display/session_kind.h"

#include <array>
#include <utility>

namespace pictavo {
namespace {

const QString presetKeyName = QStringLiteral("ShortcutPreset");

int hotKeyID(AppAction action) {
  const auto cases = allCases<AppAction>();
  for (std::size_t i = 0; i < cases.size(); ++i)
    if (cases[i] == action) return static_cast<int>(i) + 1;
  return 0;
}

std::optional<AppAction> hotKeyAction(int id) {
  const auto cases = allCases<AppAction>();
  const auto position = static_cast<unsigned>(id - 1);
  if (position >= cases.size()) return std::nullopt;
  return cases[position];
}

// A Wayland session lets no client grab keys: the desktop binds each combination to the action's command,
// so every bound combination counts as held (never as taken by another application).
class DesktopBoundGrabber final : public HotKeyGrabber {
 public:
  bool grab(int, std::uint32_t, std::uint32_t) override { return true; }
  void ungrab(int) override {}
  bool bindsInDesktop() const override { return true; }
};

std::unique_ptr<HotKeyGrabber> makeGrabber() {
  if (display::sessionKind() == display::SessionKind::wayland) return std::make_unique<DesktopBoundGrabber>();
  return HotKeyGrabber::makeSystem();
}

// A command's time older than this is not the press that caused it.
constexpr double commandAgeLimit = 60;

}  // namespace

std::optional<KeyCombo> HotKeyManager::legacyPreset(const QString& name) {
  static const std::array<std::pair<const char*, KeyCombo>, 6> presets = {{
      {"opt_z", {6, KeyCombo::option}},
      {"opt_a", {0, KeyCombo::option}},
      {"ctrl_cmd_a", {0, KeyCombo::control | KeyCombo::command}},
      {"shift_cmd_a", {0, KeyCombo::shift | KeyCombo::command}},
      {"shift_cmd_x", {7, KeyCombo::shift | KeyCombo::command}},
      {"opt_s", {1, KeyCombo::option}},
  }};
  for (const auto& [presetName, combo] : presets)
    if (name == QLatin1StringView(presetName)) return combo;
  return std::nullopt;
}

HotKeyManager& HotKeyManager::shared() {
  static HotKeyManager* manager = new HotKeyManager(AppSettings::shared());
  return *manager;
}

HotKeyManager::HotKeyManager(AppSettings& settings, std::unique_ptr<HotKeyGrabber> grabber)
    : settings_(settings), grabber_(std::move(grabber)) {
  migrateLegacyPreset();
}

HotKeyManager::~HotKeyManager() { unregisterAll(); }

std::optional<KeyCombo> HotKeyManager::shortcut(AppAction action) const { return settings_.shortcut(action); }

std::optional<AppAction> HotKeyManager::action(const KeyCombo& combo, std::optional<AppAction> excluding) const {
  for (const AppAction candidate : allCases<AppAction>())
    if (candidate != excluding && shortcut(candidate) == combo) return candidate;
  return std::nullopt;
}

void HotKeyManager::setShortcut(const std::optional<KeyCombo>& combo, AppAction target) {
  if (combo)
    if (const std::optional<AppAction> holder = action(*combo, target))
      settings_.setShortcut(std::optional<KeyCombo>(), *holder, true);
  settings_.setShortcut(combo, target, true);
  registerAll();
}

void HotKeyManager::registerAll() {
  unregisterAll();
  if (suspended_) return;
  if (!grabber_) grabber_ = makeGrabber();
  grabber_->onPress = [this, alive = std::weak_ptr<bool>(alive_)](int id, double uptime) {
    if (alive.lock()) handleHotKey(id, uptime);
  };
  grabber_->onHeldChanged = [this, alive = std::weak_ptr<bool>(alive_)](int id, bool held) {
    if (alive.lock()) heldChanged(id, held);
  };
  unavailable_.clear();
  for (const AppAction action : allCases<AppAction>()) {
    const std::optional<KeyCombo> combo = shortcut(action);
    if (!combo) continue;
    if (grabber_->grab(hotKeyID(action), combo->keyCode, combo->modifiers)) registered_.insert(action);
    else unavailable_.insert(action);
  }
  settings_.notificationCenter().post(shortcutsChangedNotification);
}

void HotKeyManager::unregisterAll() {
  // A combination a keyboard change took away is still the grabber's to give back.
  if (grabber_)
    for (const auto* held : {&registered_, &unavailable_})
      for (const AppAction action : *held) grabber_->ungrab(hotKeyID(action));
  registered_.clear();
}

void HotKeyManager::heldChanged(int id, bool held) {
  const std::optional<AppAction> action = hotKeyAction(id);
  if (!action) return;
  if (held) {
    unavailable_.erase(*action);
    registered_.insert(*action);
  } else {
    registered_.erase(*action);
    unavailable_.insert(*action);
  }
  settings_.notificationCenter().post(shortcutsChangedNotification);
}

void HotKeyManager::suspend() {
  suspended_ = true;
  unregisterAll();
}

void HotKeyManager::resume() {
  suspended_ = false;
  registerAll();
}

void HotKeyManager::resetToDefaults() {
  settings_.resetShortcuts<AppAction>();
  registerAll();
}

void HotKeyManager::migrateLegacyPreset() {
  const std::optional<UserDefaults::Value> stored = settings_.stored(presetKeyName);
  if (!stored) return;
  const QString* name = std::get_if<QString>(&*stored);
  const std::optional<KeyCombo> preset = name ? legacyPreset(*name) : std::nullopt;
  if (preset && *preset != KeyCombo{6, KeyCombo::option}) {
    for (const AppAction action : allCases<AppAction>()) {
      if (action == AppAction::captureArea || shortcut(action) != preset) continue;
      settings_.setShortcut(std::optional<KeyCombo>(), action, false);
      break;
    }
    settings_.setShortcut(preset, AppAction::captureArea, false);
  }
  settings_.set(std::nullopt, presetKeyName, false);
}

void HotKeyManager::handleHotKey(int id, double uptime) {
  const std::optional<AppAction> pressed = hotKeyAction(id);
  if (!pressed) return;
  CaptureLatency::begin(uptime);
  MainQueue::async([action = *pressed, alive = std::weak_ptr<bool>(alive_), this] {
    CaptureLatency::mark("handler");
    if (alive.lock() && onAction) onAction(action);
  });
}

void HotKeyManager::handleCommand(AppAction action, std::optional<double> uptime) {
  const double now = StepTimeline::uptime();
  if (!uptime || *uptime > now || now - *uptime > commandAgeLimit) uptime = now;
  handleHotKey(hotKeyID(action), *uptime);
}

}  // namespace pictavo
