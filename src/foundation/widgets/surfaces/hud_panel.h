#pragma once

#include <QRect>
#include <QSize>
#include <QWidget>

#include <cstdint>

namespace pictavo {

// The floating borderless window of every heads-up display: always on top, on every workspace, never
// taking focus from the application the user works in unless its owner allows it (`allowsKey`, for a text
// field or key presses inside the HUD). It is hidden, not destroyed, when ordered out.
class HUDPanel : public QWidget {
  Q_OBJECT

 public:
  // The window levels HUDs use: the status bar's for most, the screen saver's for one recording panel, the
  // floating one for the quick panel, the normal one while a question must show above the panel. X11 has no
  // levels: above the normal level a panel stays on top of every other program's window; at it, it is an
  // ordinary window a dialog can cover.
  static constexpr int normalLevel = 0;
  static constexpr int floatingLevel = 3;
  static constexpr int statusBarLevel = 25;
  static constexpr int screenSaverLevel = 1000;

  // The X11 role of the panels that only tell something (notice cards, toasts): a desktop that gives the
  // keyboard to every window it maps (sway) is asked to leave it where it is for them.
  static constexpr const char* tellingRole = "pictavo_notice";

  HUDPanel(QSize size, int level = statusBarLevel);
  ~HUDPanel() override;

  int level() const { return level_; }
  void setLevel(int level);
  virtual bool allowsKey() const { return allowsKey_; }
  void setAllowsKey(bool allows);
  bool ignoresMouseEvents() const { return ignoresMouse_; }
  void setIgnoresMouseEvents(bool ignores);

  // The one view that fills the panel; the panel owns it.
  QWidget* contentView() const { return content_; }
  void setContentView(QWidget* view);
  void setContentSize(QSize size);

  // Shows the panel above other windows without activating it or the application.
  void orderFrontRegardless();
  void orderOut();

  // Keeps the panel out of every screen recording, also one that starts while it shows.
  void setKeptOutOfRecordings(bool kept);

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void applyFocusPolicy();
  void listUnrecorded();

  int level_;
  bool allowsKey_ = false;
  bool ignoresMouse_ = false;
  bool inputShapeFixed_ = false;
  QWidget* content_ = nullptr;
  bool keptOutOfRecordings_ = false;
  std::uint32_t unrecordedWindow_ = 0;
};

// Puts a top-level window on every workspace (_NET_WM_DESKTOP 0xFFFFFFFF and the sticky state) on X11;
// does nothing on other platforms.
void showOnAllWorkspaces(QWidget* window);

// Lets the next maps of a top-level window pass the window manager by (override-redirect) on X11, or go through
// it again; does nothing on other platforms. A window shown off the screen for a moment then stays there, where
// a manager would pull part of it onto the screen.
void setPassesWindowManagerBy(QWidget* window, bool passes);

}  // namespace pictavo
