#pragma once

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace pictavo::testing {

// A picture of a real xterm and the lines it shows whole.
struct XtermPicture {
  QImage image;
  QStringList shown;
  std::string what;
};

// The bitmap fonts xterm is run in: its default ("fixed", 6x13) and others of the misc fonts, with their line heights.
struct XtermFont {
  QString name;
  int lineHeight;
};
std::vector<XtermFont> xtermFonts();

// The prompt the terminal shows below its page.
QString xtermPrompt();

// A real xterm on this process's display (with a window manager) showing `page` and a prompt in `font`, ended with
// the object.
class Xterm {
 public:
  Xterm(const XtermFont& font, const QStringList& page);
  ~Xterm();
  Xterm(const Xterm&) = delete;
  Xterm& operator=(const Xterm&) = delete;

  // Empty once its page is drawn; else what went wrong.
  const std::string& error() const { return error_; }
  // On the screen: its window with the frame and title bar, and the terminal inside.
  QRect frame() const { return frame_; }
  QRect client() const { return client_; }
  // The window as shown, frame and title bar included.
  const QImage& window() const { return window_; }
  // The whole screen, grabbed now.
  QImage screen() const;

 private:
  QTemporaryDir folder_;
  QProcess process_;
  std::string error_;
  QRect frame_, client_;
  QImage window_;
};

// Starts xterm in `font` on this process's display (with a window manager) showing `page` and a prompt, and grabs
// what a user captures of it: areas cut through its first line and through its 21st, each with and without the
// frame's sides, one through its 7th, and the window with its frame and title bar; `withScreen`, last, the whole
// screen it is on. Empty, with `error` said, when it cannot run.
std::vector<XtermPicture> xtermPictures(const XtermFont& font, const QStringList& page, std::string* error,
                                        bool withScreen = false);

}  // namespace pictavo::testing
