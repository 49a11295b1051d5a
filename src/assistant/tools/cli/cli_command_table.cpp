#include "assistant/tools/cli/cli_command_table.h"

#include "assistant/tools/cli/cli_commands.h"
#include "assistant/tools/cli/cli_help_texts.h"

#include <QByteArrayView>

#include <algorithm>
#include <functional>

namespace pictavo::PictavoCLI {

namespace {

using CommandParser = std::function<Parsing(const std::string& word, const Words& rest, const std::string& cwd)>;
using ArgumentBuilder = std::expected<MCPValue, UsageError> (*)(const ScannedCommand&);

struct CommandEntry {
  std::string_view word;
  CommandParser parse;
};

// A command whose words are scanned here: help answers first, then its own rules build the arguments.
CommandParser scannedCommand(Names flags, Names valueOptions, std::string tool, ArgumentBuilder build) {
  return [flags = std::move(flags), valueOptions = std::move(valueOptions), tool = std::move(tool), build](
             const std::string& word, const Words& rest, const std::string& cwd) -> Parsing {
    std::expected<Scanned, UsageError> scanned = scan(rest, flags, valueOptions, word);
    if (!scanned) return std::unexpected(scanned.error());
    if (scanned->help) return helpAnswer(word);
    std::expected<MCPValue, UsageError> arguments = build({*scanned, cwd, word});
    if (!arguments) return std::unexpected(arguments.error());
    return Parsed::call({word, tool, std::move(*arguments), scanned->flags.contains("json")});
  };
}

Names withOutputOptions(Names names) {
  names.insert(outputOptions().begin(), outputOptions().end());
  return names;
}

Parsing helpCommand(const Words& rest) {
  if (rest.empty()) return Parsed::local(generalHelp(), "", 0);
  // Later words are ignored; "help" has no entry of its own.
  const std::string* text = helpText(rest.front());
  if (!text) return std::unexpected(UsageError{"There's no command \"" + rest.front() + "\".", std::nullopt});
  return Parsed::local(*text, "", 0);
}

// Compared exactly, in this order.
const std::vector<CommandEntry>& commandTable() {
  static const std::vector<CommandEntry> table = {
      {"help", [](const std::string&, const Words& rest, const std::string&) { return helpCommand(rest); }},
      {"--help", [](const std::string&, const Words& rest, const std::string&) { return helpCommand(rest); }},
      {"-h", [](const std::string&, const Words& rest, const std::string&) { return helpCommand(rest); }},
      {"version",
       [](const std::string& word, const Words& rest, const std::string&) { return parseVersion(word, rest); }},
      {"--version",
       [](const std::string& word, const Words& rest, const std::string&) { return parseVersion(word, rest); }},
      {"capture",
       [](const std::string&, const Words& rest, const std::string& cwd) { return parseCapture(rest, cwd); }},
      {"ocr", [](const std::string& word, const Words& rest,
                 const std::string& cwd) { return parseImageCommand(word, rest, cwd); }},
      {"qr", [](const std::string& word, const Words& rest,
                const std::string& cwd) { return parseImageCommand(word, rest, cwd); }},
      {"record", [](const std::string&, const Words& rest, const std::string& cwd) { return parseRecord(rest, cwd); }},
      {"scroll", scannedCommand({"json"}, withOutputOptions({"app", "title", "id", "max-seconds"}), "scrolling_capture",
                                scrollArguments)},
      {"pin", scannedCommand({"json", "clipboard"}, {"capture"}, "pin_image", pinArguments)},
      {"edit", scannedCommand({"json"}, {"capture"}, "open_in_editor", editArguments)},
      {"copy", scannedCommand({"json"}, {}, "copy_to_clipboard", copyArguments)},
      {"history", scannedCommand({"json"}, {"limit", "query"}, "list_recent_captures", historyArguments)},
      {"displays", scannedCommand({"json"}, {}, "list_displays", noArguments)},
      {"phones", scannedCommand({"json"}, {}, "list_phones", noArguments)},
      {"windows", scannedCommand({"json"}, {"app"}, "list_windows", windowsArguments)},
      {"open", scannedCommand({"json"}, {}, "open_window", openArguments)},
  };
  return table;
}

// The command-line words behind the tool arguments that carry a word as typed, to name one that isn't UTF-8;
// the other arguments are chosen from fixed words or checked by the tool before anything is sent.
struct TypedText {
  std::string_view key;
  std::string_view option;
  bool isPath;
};
constexpr TypedText typedTexts[] = {
    {"file_path", "FILE", true},     {"output_path", "-o", true},       {"app", "--app", false},
    {"title", "--title", false},     {"query", "--query", false},       {"device", "--device", false},
    {"expected_revision", "--if-revision", false},
};

bool isUtf8(std::string_view text) { return QByteArrayView(text.data(), qsizetype(text.size())).isValidUtf8(); }

// The request carries its words as JSON text, which must be UTF-8: say which word isn't, before anything is sent.
std::optional<UsageError> textRefusal(const Invocation& invocation) {
  for (const TypedText& typed : typedTexts) {
    const auto found = invocation.arguments.find(typed.key);
    if (found == invocation.arguments.end() || !found->is_string()) continue;
    const std::string& text = found->get_ref<const std::string&>();
    if (isUtf8(text)) continue;
    std::string sentence = "the text isn't valid UTF-8.";
    if (typed.isPath) {
      const std::size_t slash = text.rfind('/');
      sentence = isUtf8(std::string_view(text).substr(slash == std::string::npos ? 0 : slash + 1))
                     ? "its folder's path isn't valid UTF-8; use a file in another folder."
                     : "the name isn't valid UTF-8; rename the file.";
    }
    return UsageError{std::string(typed.option) + ": " + sentence, invocation.command};
  }
  return std::nullopt;
}

}  // namespace

Parsed helpAnswer(std::string_view command) {
  const std::string* text = helpText(command);
  return Parsed::local(text ? *text : generalHelp(), "", 0);
}

std::optional<Parsing> withoutSubject(const Words& words, const std::string& command, const std::string& refusal) {
  if (!words.empty() && !words.front().starts_with("-")) return std::nullopt;
  if (std::ranges::any_of(words, [](const std::string& word) { return word == "--help" || word == "-h"; }))
    return helpAnswer(command);
  return std::unexpected(UsageError{refusal, command});
}

Parsing parseCommand(const Words& arguments, const std::string& currentDirectory) {
  if (arguments.empty()) return Parsed::local(generalHelp(), "", 0);
  const std::string& word = arguments.front();
  const Words rest(arguments.begin() + 1, arguments.end());
  for (const CommandEntry& entry : commandTable())
    if (entry.word == word) return entry.parse(word, rest, currentDirectory);
  return std::unexpected(UsageError{"There's no command \"" + word + "\".", std::nullopt});
}

Parsed parse(const Words& arguments, const std::string& currentDirectory) {
  Parsing parsed = parseCommand(arguments, currentDirectory);
  if (parsed && parsed->invocation())
    if (std::optional<UsageError> refusal = textRefusal(*parsed->invocation())) parsed = std::unexpected(*refusal);
  if (parsed) return std::move(*parsed);
  if (const auto* usage = std::get_if<UsageError>(&parsed.error())) {
    const std::string hint = usage->command ? "Run 'pictavo " + *usage->command + " --help' for its options."
                                            : std::string("Run 'pictavo help' for the commands.");
    return Parsed::local("", "pictavo: " + usage->message + "\n" + hint + "\n", exitStatus(MCPErrorKind::usage));
  }
  return Parsed::local("", "pictavo: " + std::get<FileError>(parsed.error()).description + "\n", 2);
}

}  // namespace pictavo::PictavoCLI
