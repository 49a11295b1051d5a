// Every help text of the `pictavo` command, kept together; testdata/help holds a golden copy of each.
#include "assistant/tools/cli/cli_help_texts.h"

namespace pictavo::PictavoCLI {

namespace {

// Raw literals: each text is exactly what is printed, final line feed included.
constexpr std::string_view generalHelpText =
    R"HELP(pictavo: Pictavo from the command line. Pictavo must be running, or it is opened in the background,
with Settings › Automation › "Allow AI assistants and the command line" turned on.

Usage: pictavo <command> [options]

Commands:
  capture screen|window|region|area|phone  Take a screenshot of the screen or a connected phone
  ocr <target|FILE|--capture ID>      Read the text in a screenshot, image file or capture
  qr <target|FILE|--capture ID>       Read QR codes and barcodes
  record start|stop|status|edit|export Record and edit videos
  scroll                              Scrolling capture of a window
  pin FILE|--capture ID|--clipboard   Pin an image on screen
  edit FILE|--capture ID              Open an image or capture in the editor
  copy ID                             Copy a capture to the clipboard
  history                             List recent captures
  displays                            List displays
  windows                             List windows on screen
  phones                              List connected phones
  open [home|history|settings]        Open a Pictavo window
  version                             Print the version
  help [command]                      Show help

Most commands take --json for machine-readable output. Coordinates are points from the top-left of the main display.
Exit status: 0 ok, 1 error, 2 usage, 3 permission missing, 4 turned off in Settings, 5 Pictavo not reachable.
)HELP";

constexpr std::string_view captureHelpText = R"HELP(Usage: pictavo capture screen [--display ID]
       pictavo capture window --app NAME [--title TEXT] | --id N [--shadow | --no-shadow]
       pictavo capture region --rect x,y,width,height
       pictavo capture area [--timeout S]
       pictavo capture phone [--device ID|NAME] [--frame | --no-frame]

Takes a screenshot, saves it to history and prints its path. "area" lets you select the area on screen
and waits until you finish (or cancel, exit status 1).

Options:
  -o, --output FILE   Also write the image to FILE (the format follows its extension)
  --format png|jpg    Image format for -o (default png)
  --delay S           Wait S seconds first (0-10)
  --clipboard         Also copy it to the clipboard
  --no-history        Don't save it to history (needs -o or --clipboard; not for area)
  --cursor            Include the pointer (not for area)
  --shadow            Keep the window's shadow (window only; default off)
  --timeout S         For area: how long to wait for the selection (5-600, default 120)
  --device ID|NAME    For phone: a phone from 'pictavo phones' (default the only or first one)
  --frame, --no-frame For phone: draw a device frame or not (default: the Phone window's setting)
  --json              Print the capture's details as JSON
)HELP";

constexpr std::string_view ocrHelpText = R"HELP(Usage: pictavo ocr screen|window|region [target options] [--json]
       pictavo ocr FILE [--json]
       pictavo ocr --capture ID [--json]

Prints the text in the screen, a window, a region, an image file or a capture from history.
Target options are those of 'pictavo capture': --display ID, --app NAME, --title TEXT, --id N, --rect x,y,w,h.

Options:
  --capture ID   A capture from 'pictavo history'
  --json         Print text blocks with their positions as JSON
)HELP";

constexpr std::string_view qrHelpText = R"HELP(Usage: pictavo qr screen|window|region [target options] [--json]
       pictavo qr FILE [--json]
       pictavo qr --capture ID [--json]

Prints the QR codes and barcodes found, one per line.
Target options are those of 'pictavo capture': --display ID, --app NAME, --title TEXT, --id N, --rect x,y,w,h.

Options:
  --capture ID   A capture from 'pictavo history'
  --json         Print the codes with their positions as JSON
)HELP";

constexpr std::string_view recordHelpText =
    R"HELP(Usage: pictavo record start [screen|window|region] [target options] [--audio] [--mic] [--camera] [--clicks] [--keys]
       pictavo record stop [-o FILE]
       pictavo record edit --capture ID [--set edit.json] [--if-revision REVISION] [--json]
       pictavo record export --capture ID [-o FILE] [--format mp4|gif] [--resolution original|1080p|720p|480p]
                              [--fps 15|30|60|120] [--codec h264|hevc] [--quality high|standard|small]
       pictavo record status [--json]

Records the screen (default the main display) until 'pictavo record stop', which prints the recording's path.
Needs "Allow screen recording from AI assistants" in Settings › Automation as well.
Target options are those of 'pictavo capture': --display ID, --app NAME, --title TEXT, --id N, --rect x,y,w,h.

Options for start (each is off unless given):
  --audio            Record system audio
  --mic              Record the microphone
  --camera           Show the camera
  --clicks           Show clicks
  --keys             Show keystrokes
  --gif              Make a GIF instead of a video
  --max-duration S   Stop after S seconds (1-3600, default 300)
Options for stop:
  -o, --output FILE  Also copy the recording to FILE
)HELP";

constexpr std::string_view scrollHelpText =
    R"HELP(Usage: pictavo scroll [--app NAME [--title TEXT] | --id N] [--max-seconds S] [-o FILE]

Scrolls the window under the pointer (or the given window) by itself, stitches the frames, saves the
capture to history and prints its path when done. Needs an X11 session.

Options:
  --max-seconds S     Stop scrolling after S seconds (5-600, default 90)
  -o, --output FILE   Also write the image to FILE
  --format png|jpg    Image format for -o
  --json              Print the capture's details as JSON
)HELP";

constexpr std::string_view pinHelpText = R"HELP(Usage: pictavo pin FILE | --capture ID | --clipboard

Pins an image file, a capture from history or the clipboard's image on screen.
)HELP";

constexpr std::string_view editHelpText = R"HELP(Usage: pictavo edit FILE | --capture ID

Opens an image file (added to history) or a capture in Pictavo's editor.
)HELP";

constexpr std::string_view copyHelpText = R"HELP(Usage: pictavo copy ID

Copies a capture from 'pictavo history' to the clipboard.
)HELP";

constexpr std::string_view historyHelpText = R"HELP(Usage: pictavo history [--limit N] [--query TEXT] [--json]

Lists recent captures, newest first: id, date, kind, title and path, separated by tabs.

Options:
  -n, --limit N       How many (1-100, default 20)
  -q, --query TEXT    Only captures whose title, app or recognized text matches
  --json              Print them as JSON
)HELP";

constexpr std::string_view displaysHelpText = R"HELP(Usage: pictavo displays [--json]

Lists displays: id, name, size and position in points, scale, and which one is the main display.
)HELP";

constexpr std::string_view windowsHelpText = R"HELP(Usage: pictavo windows [--app NAME] [--json]

Lists windows on screen, front to back: id, app, title, size and position in points.
)HELP";

constexpr std::string_view phonesHelpText = R"HELP(Usage: pictavo phones [--json]

Lists connected phones: id, name, kind, connection and screen size, separated by tabs. iPhones and iPads
need a cable and Trust; Android phones need USB debugging and adb.
)HELP";

constexpr std::string_view openHelpText = R"HELP(Usage: pictavo open [home|history|settings]

Opens a Pictavo window.
)HELP";

constexpr std::string_view versionHelpText = R"HELP(Usage: pictavo version [--json]

Prints Pictavo's version.
)HELP";

}  // namespace

const std::string& generalHelp() {
  static const std::string text(generalHelpText);
  return text;
}

const std::vector<std::pair<std::string, std::string>>& helpTextList() {
  static const std::vector<std::pair<std::string, std::string>> list = {
      {"capture", std::string(captureHelpText)}, {"ocr", std::string(ocrHelpText)},
      {"qr", std::string(qrHelpText)},           {"record", std::string(recordHelpText)},
      {"scroll", std::string(scrollHelpText)},   {"pin", std::string(pinHelpText)},
      {"edit", std::string(editHelpText)},       {"copy", std::string(copyHelpText)},
      {"history", std::string(historyHelpText)}, {"displays", std::string(displaysHelpText)},
      {"windows", std::string(windowsHelpText)}, {"phones", std::string(phonesHelpText)},
      {"open", std::string(openHelpText)},       {"version", std::string(versionHelpText)},
  };
  return list;
}

const std::string* helpText(std::string_view command) {
  for (const auto& [word, text] : helpTextList())
    if (word == command) return &text;
  return nullptr;
}

}  // namespace pictavo::PictavoCLI
