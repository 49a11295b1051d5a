#include "app/application_help.h"

#include <algorithm>

namespace pictavo::ApplicationHelp {

namespace {

constexpr const char* usage =
    R"HELP(Usage: Pictavo [--autostart] [FILE|LINK]...
  or:  Pictavo --shortcut ACTION
  or:  Pictavo --service annotate|copyText|pin FILE...
  or:  Pictavo --cli COMMAND [options]
  or:  Pictavo --mcp

Captures, annotates, organises and shares screenshots and screen recordings from the tray. Pictures, projects
and pictavo:// links given here open in the running Pictavo, which starts when none runs.

Options:
  --autostart         Start quietly in the tray, as at login
  --shortcut ACTION   Perform a shortcut's action, as the desktop's key bindings do
  --service MODE      Annotate the image FILEs, copy their text or pin them, as the file manager's Open With
                      entries do (MODE: annotate, copyText or pin)
  --cli COMMAND       Run a command of the command line; 'pictavo help' lists them
  --mcp               Serve AI assistants over standard input and output
  -h, --help          Print this help and exit
  --version           Print the version and exit
)HELP";

}  // namespace

std::optional<std::string> answer(const std::vector<std::string>& arguments, const std::string& version) {
  const auto asks = [&](std::initializer_list<const char*> words) {
    return std::ranges::any_of(arguments.begin() + std::min<std::size_t>(1, arguments.size()), arguments.end(),
                               [&](const std::string& argument) {
                                 return std::ranges::any_of(words, [&](const char* word) { return argument == word; });
                               });
  };
  if (asks({"--help", "-h"})) return std::string(usage);
  if (asks({"--version"})) return "Pictavo " + version + "\n";
  return std::nullopt;
}

}  // namespace pictavo::ApplicationHelp
