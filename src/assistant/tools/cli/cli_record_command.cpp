// `pictavo record SUBCOMMAND`: start, stop and look at recordings, read and change their edits, export them.
#include "assistant/tools/cli/cli_commands.h"
#include "assistant/tools/cli/cli_edit_file.h"

namespace pictavo::PictavoCLI {

namespace {

const std::string recordWord = "record";

UsageError recordError(std::string message) { return {std::move(message), recordWord}; }

struct RecordSubcommand {
  std::string_view word;
  Names flags;
  Names valueOptions;
  std::expected<Invocation, ParseError> (*build)(const Scanned&, const std::string& cwd);
};

Invocation recordInvocation(const Scanned& scanned, std::string tool, MCPValue arguments) {
  return {recordWord, std::move(tool), std::move(arguments), scanned.flags.contains("json")};
}

const std::string* recordValue(const Scanned& scanned, const std::string& name) {
  const auto found = scanned.values.find(name);
  return found == scanned.values.end() ? nullptr : &found->second;
}

std::expected<Invocation, ParseError> startRecording(const Scanned& scanned, const std::string&) {
  if (scanned.positionals.size() > 1) return std::unexpected(recordError("Give one target: screen, window or region."));
  const std::string target = scanned.positionals.empty() ? "screen" : scanned.positionals.front();
  std::expected<MCPValue, UsageError> arguments = targetArguments(target, scanned.values, recordWord);
  if (!arguments) return std::unexpected(arguments.error());
  for (const auto& [flag, key] :
       {std::pair{"audio", "system_audio"}, std::pair{"mic", "microphone"}, std::pair{"camera", "camera"},
        std::pair{"clicks", "clicks"}, std::pair{"keys", "keystrokes"}})
    (*arguments)[key] = scanned.flags.contains(flag);
  if (scanned.flags.contains("gif")) (*arguments)["format"] = "gif";
  if (auto read = wholeNumber(scanned.values, "max-duration", *arguments, "max_duration_seconds", recordWord); !read)
    return std::unexpected(read.error());
  return recordInvocation(scanned, "start_screen_recording", std::move(*arguments));
}

std::expected<Invocation, ParseError> stopRecording(const Scanned& scanned, const std::string& cwd) {
  if (auto extra = rejectExtraArguments(scanned.positionals, recordWord); !extra) return std::unexpected(extra.error());
  MCPValue arguments = MCPValue::object();
  if (const std::string* output = recordValue(scanned, "output")) {
    if (output->empty() || output->ends_with("/")) return std::unexpected(recordError("-o needs a file name."));
    arguments["output_path"] = resolvePath(*output, cwd);
  }
  return recordInvocation(scanned, "stop_screen_recording", std::move(arguments));
}

std::expected<Invocation, ParseError> recordingStatus(const Scanned& scanned, const std::string&) {
  if (auto extra = rejectExtraArguments(scanned.positionals, recordWord); !extra) return std::unexpected(extra.error());
  return recordInvocation(scanned, "get_recording_status", MCPValue::object());
}

// The steps edit and export share: no positional words, and --capture is required.
std::expected<MCPValue, UsageError> recordingCapture(const Scanned& scanned) {
  if (auto extra = rejectExtraArguments(scanned.positionals, recordWord); !extra) return std::unexpected(extra.error());
  const std::string* capture = recordValue(scanned, "capture");
  if (!capture) return std::unexpected(recordError("Give --capture ID from 'pictavo history'."));
  return MCPValue{{"capture_id", *capture}};
}

std::expected<Invocation, ParseError> videoEdit(const Scanned& scanned, const std::string& cwd) {
  std::expected<MCPValue, UsageError> arguments = recordingCapture(scanned);
  if (!arguments) return std::unexpected(arguments.error());
  const std::string* file = recordValue(scanned, "set");
  const std::string* revision = recordValue(scanned, "if-revision");
  if (!file) {
    if (revision) return std::unexpected(recordError("--if-revision needs --set FILE."));
    return recordInvocation(scanned, "get_video_edit", std::move(*arguments));
  }
  std::expected<MCPValue, ParseError> edit = readEditFile(resolvePath(*file, cwd), recordWord);
  if (!edit) return std::unexpected(edit.error());
  (*arguments)["edit"] = std::move(*edit);
  if (revision) (*arguments)["expected_revision"] = *revision;
  return recordInvocation(scanned, "set_video_edit", std::move(*arguments));
}

std::expected<Invocation, ParseError> exportRecording(const Scanned& scanned, const std::string& cwd) {
  std::expected<MCPValue, UsageError> arguments = recordingCapture(scanned);
  if (!arguments) return std::unexpected(arguments.error());
  for (const char* name : {"format", "resolution", "codec", "quality"})
    if (const std::string* value = recordValue(scanned, name)) (*arguments)[name] = *value;
  if (auto read = wholeNumber(scanned.values, "fps", *arguments, "fps", recordWord); !read)
    return std::unexpected(read.error());
  // Unlike stop, a folder-like -o is left to the tool's validation.
  if (const std::string* output = recordValue(scanned, "output"))
    (*arguments)["output_path"] = resolvePath(*output, cwd);
  return recordInvocation(scanned, "export_recording", std::move(*arguments));
}

const std::vector<RecordSubcommand>& recordSubcommands() {
  static const std::vector<RecordSubcommand> table = [] {
    Names startValues = targetOptions();
    startValues.insert("max-duration");
    return std::vector<RecordSubcommand>{
        {"start", {"json", "audio", "mic", "camera", "clicks", "keys", "gif"}, startValues, startRecording},
        {"stop", {"json"}, {"output"}, stopRecording},
        {"status", {"json"}, {}, recordingStatus},
        {"edit", {"json"}, {"capture", "set", "if-revision"}, videoEdit},
        {"export", {"json"}, {"capture", "output", "format", "resolution", "fps", "codec", "quality"}, exportRecording},
    };
  }();
  return table;
}

}  // namespace

Parsing parseRecord(const Words& words, const std::string& currentDirectory) {
  if (auto answer = withoutSubject(words, recordWord, "Say start, stop, status, edit or export."))
    return std::move(*answer);
  const std::string& word = words.front();
  for (const RecordSubcommand& subcommand : recordSubcommands()) {
    if (subcommand.word != word) continue;
    std::expected<Scanned, UsageError> scanned =
        scan(Words(words.begin() + 1, words.end()), subcommand.flags, subcommand.valueOptions, recordWord);
    if (!scanned) return std::unexpected(scanned.error());
    if (scanned->help) return helpAnswer(recordWord);
    std::expected<Invocation, ParseError> invocation = subcommand.build(*scanned, currentDirectory);
    if (!invocation) return std::unexpected(invocation.error());
    return Parsed::call(std::move(*invocation));
  }
  return std::unexpected(recordError("There's no 'record " + word + "'; say start, stop, status, edit or export."));
}

}  // namespace pictavo::PictavoCLI
