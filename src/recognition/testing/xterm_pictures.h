#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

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

// Starts xterm in `font` on this process's display (with a window manager) showing `page` and a prompt, and grabs
// what a user captures of it: areas cut through its first line and through its 21st, each with and without the
// frame's sides, and the window with its frame and title bar; `withScreen`, last, the whole screen it is on. Empty,
// with `error` said, when it cannot run.
std::vector<XtermPicture> xtermPictures(const XtermFont& font, const QStringList& page, std::string* error,
                                        bool withScreen = false);

}  // namespace pictavo::testing
