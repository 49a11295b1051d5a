// The setup bar's camera, microphone and window-size menus, its options popover and its keyboard focus.

#include "capture/overlay/hud/recording_bar_button.h"
#include "capture/overlay/style/recording_motion.h"
#include "foundation/l10n/l10n.h"
#include "recording/interface/recording_choice_menu.h"
#include "recording/interface/microphone_level_monitor.h"
#include "recording/interface/recording_focus_ring.h"
#include "recording/interface/recording_options_popover.h"
#include "recording/interface/recording_setup_bar.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace pictavo {

namespace {

QString menuText(const char* text) { return L10n::localized(QString::fromUtf8(text)); }

int clampedMenuX(int x, int width, const QWidget* parent) {
  return std::max(8, std::min(parent->width() - width - 8, x));
}

}  // namespace

QWidget* RecordingSetupBar::activePanel() const {
  if (openMenu_) return openMenu_;
  if (optionsPopover_) return optionsPopover_;
  return nullptr;
}

void RecordingSetupBar::closeMenus(bool returnFocus) {
  bool focusInPopover = false;
  const bool popoverOpen = optionsPopover_ != nullptr;
  if (popoverOpen && focusedButton_) {
    for (const auto& group : optionsPopover_->focusGroups())
      if (std::find(group.begin(), group.end(), focusedButton_.data()) != group.end()) focusInPopover = true;
  }
  if (openMenu_) openMenu_->deleteLater(), openMenu_->hide();
  if (optionsPopover_) optionsPopover_->deleteLater(), optionsPopover_->hide();
  openMenu_ = nullptr;
  optionsPopover_ = nullptr;
  openMenuKind_.reset();
  optionsButton_->setOn(false);
  if (focusInPopover || (popoverOpen && returnFocus)) focusedButton_ = optionsButton_;
  updateFocusRing();
}

void RecordingSetupBar::dismissMenus() {
  closeMenus(false);
  focusedButton_ = nullptr;
  if (focusRing_) focusRing_->hide();
  delete levelTimer_;
  levelTimer_ = nullptr;
  if (levelMonitor_) levelMonitor_->stop();
  levelMonitor_.reset();
}

void RecordingSetupBar::showCameras() { showDeviceMenu(MenuKind::camera); }
void RecordingSetupBar::showMicrophones() { showDeviceMenu(MenuKind::microphone); }

void RecordingSetupBar::showDeviceMenu(MenuKind kind) {
  const auto wasOpen = openMenuKind_;
  closeMenus(false);
  if (wasOpen == kind || !parentWidget()) return;
  RecordingChoiceMenu* menu = kind == MenuKind::camera ? cameraMenu() : microphoneMenu();
  const RecordingBarButton* pill = kind == MenuKind::camera ? cameraPill_ : microphonePill_;
  placeAndShow(menu, kind, QRect(mapToParent(pill->pos()), pill->size()), false);
}

void RecordingSetupBar::placeAndShow(RecordingChoiceMenu* menu, MenuKind kind, const QRect& anchor, bool belowAnchor) {
  QWidget* parent = parentWidget();
  menu->setParent(parent);
  int x = 0;
  int y = 0;
  if (belowAnchor) {
    x = int(std::lround(anchor.center().x() + 0.5 - menu->width() / 2.0));
    y = anchor.bottom() + 1 + 6;
    if (y + menu->height() > parent->height() - 8) y = anchor.top() - 6 - menu->height();
  } else {
    // Above the bar; below it when the parent's top edge is in the way.
    x = anchor.left();
    y = geometry().top() - 8 - menu->height();
    if (y < 8) y = geometry().bottom() + 1 + 8;
  }
  x = clampedMenuX(x, menu->width(), parent);
  menu->move(x, y);
  menu->show();
  menu->raise();
  openMenu_ = menu;
  openMenuKind_ = kind;
  const double anchorX = anchor.left() + anchor.width() / 2.0 - x;
  RecordingMotion::appear(menu, QPointF(anchorX, belowAnchor ? 0 : menu->height()), 0, 0.94, 0.14);
  if (focusRing_ && focusRing_->isVisible()) focusRing_->raise();
}

void RecordingSetupBar::showMenu(MenuKind kind, const QRect& anchor, const std::function<RecordingChoiceMenu*()>& build) {
  const auto wasOpen = openMenuKind_;
  closeMenus(false);
  if (wasOpen == kind || !parentWidget() || !build) return;
  RecordingChoiceMenu* menu = build();
  if (!menu) return;
  placeAndShow(menu, kind, anchor, true);
}

RecordingChoiceMenu* RecordingSetupBar::cameraMenu() {
  const auto snapshot = RecordingDevices::snapshot();
  if (snapshot && !snapshot->cameras.empty()) cameras_ = snapshot->cameras;
  using Row = RecordingChoiceMenu::Row;
  QPointer<RecordingSetupBar> self(this);
  const auto handler = [self](std::function<void(RecordingOptions&)> change) {
    return [self, change] {
      if (self) self->changeOptions(change);
    };
  };
  std::vector<Row> rows;
  rows.push_back({menuText("No Camera"), showsNoCamera(), QStringLiteral("rec.menu.camera.none"), false, false,
                  handler([](RecordingOptions& o) { o.showsCamera = false; })});
  for (std::size_t i = 0; i < cameras_.size(); ++i) {
    const auto& camera = cameras_[i];
    const bool checked = options_.showsCamera && (options_.cameraID ? *options_.cameraID == camera.id : i == 0);
    rows.push_back({camera.name, checked, QStringLiteral("rec.menu.camera.") + camera.id, false, false,
                    handler([id = camera.id](RecordingOptions& o) {
                      o.showsCamera = true;
                      o.cameraID = id;
                    })});
  }
  if (cameras_.empty() && !RecordingDevices::noCameraFound())
    rows.push_back({menuText("Default Camera"), options_.showsCamera && !options_.cameraID,
                    QStringLiteral("rec.menu.camera.default"), false, false, handler([](RecordingOptions& o) {
                      o.showsCamera = true;
                      o.cameraID.reset();
                    })});
  rows.push_back({menuText("Recording Settings…"), false, QStringLiteral("rec.menu.camera.settings"), false, true, [self] {
                    if (!self) return;
                    self->closeMenus(false);
                    if (self->onOpenSettings) self->onOpenSettings();
                  }});
  return new RecordingChoiceMenu(menuText("Camera"), std::move(rows), QStringLiteral("rec.menu.camera"), 220);
}

RecordingChoiceMenu* RecordingSetupBar::microphoneMenu() {
  using Row = RecordingChoiceMenu::Row;
  QPointer<RecordingSetupBar> self(this);
  const auto handler = [self](std::optional<QString> id) {
    return [self, id] {
      if (self) self->changeOptions([id](RecordingOptions& o) { o.microphoneID = id; });
    };
  };
  std::vector<Row> rows;
  rows.push_back({menuText("No Microphone"), !options_.microphoneID, QStringLiteral("rec.menu.mic.none"), false, false,
                  handler(std::nullopt)});
  for (const auto& microphone : microphones_) {
    const bool checked = options_.microphoneID == microphone.id;
    rows.push_back({microphone.name, checked, QStringLiteral("rec.menu.mic.") + microphone.id, checked, false,
                    handler(microphone.id)});
  }
  rows.push_back({menuText("Recording Settings…"), false, QStringLiteral("rec.menu.mic.settings"), false, true, [self] {
                    if (!self) return;
                    self->closeMenus(false);
                    if (self->onOpenSettings) self->onOpenSettings();
                  }});
  return new RecordingChoiceMenu(menuText("Microphone"), std::move(rows), QStringLiteral("rec.menu.microphone"), 220);
}

void RecordingSetupBar::showOptions() {
  const bool wasOpen = openMenuKind_ == MenuKind::options;
  closeMenus(false);
  if (wasOpen || !parentWidget()) return;
  auto* popover = new RecordingOptionsPopover(parentWidget());
  QPointer<RecordingSetupBar> self(this);
  const auto change = [self](std::function<void(RecordingOptions&)> edit) {
    if (self) self->changeOptions(edit, false);
  };
  popover->onFrameRate = [change](int rate) { change([rate](RecordingOptions& o) { o.framesPerSecond = rate; }); };
  popover->onCountdown = [change](int seconds) { change([seconds](RecordingOptions& o) { o.countdown = seconds; }); };
  popover->onToggleClicks = [change] { change([](RecordingOptions& o) { o.showsClicks = !o.showsClicks; }); };
  popover->onToggleKeys = [self, change] {
    if (!self) return;
    if (self->keystrokesAllowed_) {
      change([](RecordingOptions& o) { o.showsKeystrokes = !o.showsKeystrokes; });
      return;
    }
    // Without the permission the row can only ask for it; it never switches keystrokes off.
    if (!self->options_.showsKeystrokes) change([](RecordingOptions& o) { o.showsKeystrokes = true; });
    if (!self) return;
    self->closeMenus(false);
    if (self->onAllowKeystrokes) self->onAllowKeystrokes();
  };
  popover->onToggleEditor = [self] {
    if (!self) return;
    self->opensEditor_ = !self->opensEditor_;
    self->refresh();
    if (self->onToggleEditor) self->onToggleEditor(self->opensEditor_);
  };
  popover->onToggleNotes = [self] {
    if (!self) return;
    self->showsNotes_ = !self->showsNotes_;
    self->refresh();
    if (self->onToggleNotes) self->onToggleNotes(self->showsNotes_);
  };
  popover->onAllowKeystrokes = [self] {
    if (!self) return;
    self->closeMenus(false);
    if (self->onAllowKeystrokes) self->onAllowKeystrokes();
  };
  optionsPopover_ = popover;
  openMenuKind_ = MenuKind::options;
  updatePopover();
  popover->show();
  popover->raise();
  optionsButton_->setOn(true);
  const QPoint buttonCentre = popover->mapFromGlobal(optionsButton_->mapToGlobal(optionsButton_->rect().center()));
  RecordingMotion::appear(popover, QPointF(buttonCentre.x(), popover->height()), 0, 0.9, 0.16);
}

void RecordingSetupBar::updatePopover() {
  if (!optionsPopover_) return;
  optionsPopover_->update(options_, keystrokesAllowed_, opensEditor_, showsNotes_, selectionPixelSize_);
  positionOptionsPopover(optionsPopover_);
}

void RecordingSetupBar::positionOptionsPopover(RecordingOptionsPopover* popover) {
  QWidget* parent = parentWidget();
  if (!parent) return;
  const QRect button(mapToParent(optionsButton_->pos()), optionsButton_->size());
  const int w = popover->width();
  int x = int(std::lround(button.left() + button.width() / 2.0 - w / 2.0));
  x = std::max(8, std::min(parent->width() - w - 8, x));
  int y = geometry().top() - 8 - popover->height();
  if (y < 8) y = geometry().bottom() + 1 + 8;
  popover->move(x, y);
}

std::vector<std::vector<RecordingBarButton*>> RecordingSetupBar::focusGroups() const {
  std::vector<std::vector<RecordingBarButton*>> groups;
  if (optionsPopover_) {
    groups = optionsPopover_->focusGroups();
  } else {
    groups = {{cancelButton_},   {fullScreenTile_, windowTile_, areaTile_}, {cameraPill_}, {microphonePill_},
              {soundToggle_},    {videoSegment_, gifSegment_},              {optionsButton_}, {startButton_}};
  }
  std::vector<std::vector<RecordingBarButton*>> usable;
  for (auto& group : groups) {
    std::erase_if(group, [](RecordingBarButton* b) { return !b->isEnabled() || b->isHidden(); });
    if (!group.empty()) usable.push_back(std::move(group));
  }
  return usable;
}

void RecordingSetupBar::focusGroup(const std::vector<RecordingBarButton*>& group) {
  RecordingBarButton* chosen = group.front();
  if (group.size() > 1) {
    for (auto* button : group)
      if (button->isOn()) {
        chosen = button;
        break;
      }
  }
  focusedButton_ = chosen;
}

void RecordingSetupBar::moveFocus(bool backward) {
  const auto groups = focusGroups();
  if (groups.empty()) return;
  std::optional<std::size_t> current;
  for (std::size_t i = 0; i < groups.size(); ++i)
    if (std::find(groups[i].begin(), groups[i].end(), focusedButton_.data()) != groups[i].end()) current = i;
  std::size_t next = 0;
  if (!current) next = backward ? groups.size() - 1 : 0;
  else next = backward ? (*current + groups.size() - 1) % groups.size() : (*current + 1) % groups.size();
  focusGroup(groups[next]);
  updateFocusRing();
}

bool RecordingSetupBar::moveFocusWithinGroup(int step) {
  if (!focusedButton_) return false;
  for (const auto& group : focusGroups()) {
    const auto at = std::find(group.begin(), group.end(), focusedButton_.data());
    if (at == group.end()) continue;
    if (group.size() < 2) return false;
    const auto index = std::clamp<std::ptrdiff_t>((at - group.begin()) + step, 0, std::ptrdiff_t(group.size()) - 1);
    RecordingBarButton* next = group[std::size_t(index)];
    if (next != focusedButton_) {
      focusedButton_ = next;
      next->click();
    }
    updateFocusRing();
    return true;
  }
  return false;
}

bool RecordingSetupBar::pressFocused() {
  if (!focusedButton_) return false;
  for (const auto& group : focusGroups()) {
    if (std::find(group.begin(), group.end(), focusedButton_.data()) == group.end()) continue;
    if (group.size() != 1) return false;
    RecordingBarButton* button = focusedButton_;
    const bool popoverBefore = optionsPopover_ != nullptr;
    button->click();
    if (button == optionsButton_ && !popoverBefore && optionsPopover_) {
      const auto groups = focusGroups();
      if (!groups.empty()) focusGroup(groups.front());
    }
    updateFocusRing();
    return true;
  }
  return false;
}

void RecordingSetupBar::updateFocusRing() {
  if (!focusRing_) return;
  QWidget* parent = parentWidget();
  bool inGroup = false;
  if (parent && focusedButton_ && !focusedButton_->isHidden()) {
    for (const auto& group : focusGroups())
      if (std::find(group.begin(), group.end(), focusedButton_.data()) != group.end()) inGroup = true;
  }
  if (!inGroup) {
    focusRing_->hide();
    return;
  }
  focusRing_->setRadius(focusedButton_->cornerRadius());
  if (focusRing_->parentWidget() != parent) focusRing_->setParent(parent);
  const QPoint topLeft = focusedButton_->mapTo(parent, QPoint(0, 0));
  focusRing_->setGeometry(QRect(topLeft, focusedButton_->size()));
  focusRing_->show();
  focusRing_->raise();
}

}  // namespace pictavo
