#include "assistant/tools/cli/cli_command_words.h"

#include <utility>

namespace pictavo::PictavoCLI {

namespace {

// The tools the answers send an assistant to, and the command that does the same.
constexpr std::pair<std::string_view, std::string_view> toolCommands[] = {
    {"list_displays", "pictavo displays"},
    {"list_windows", "pictavo windows"},
    {"list_recent_captures", "pictavo history"},
    {"list_phones", "pictavo phones"},
    {"start_screen_recording", "pictavo record start"},
    {"stop_screen_recording", "pictavo record stop"},
    {"get_recording_status", "pictavo record status"},
    {"get_video_edit", "pictavo record edit"},
};

// What is asked of the assistant's user is asked of the person who typed the command.
constexpr std::pair<std::string_view, std::string_view> phrases[] = {
    {"Ask the user to open their ", "Open your "},
    {"Ask the user to open ", "Open "},
    {"Ask the user to log in ", "Log in "},
    {"(Pictavo itself, not this assistant app)", "(Pictavo itself, not the terminal)"},
};

// The tools' parameters a refusal names, as the command's options (or its words for a capture).
constexpr std::pair<std::string_view, std::string_view> parameters[] = {
    {"\"delay_seconds\"", "--delay"},
    {"\"timeout_seconds\"", "--timeout"},
    {"\"max_duration_seconds\"", "--max-duration"},
    {"\"fps\"", "--fps"},
    {"\"window_id\"", "--id"},
    {"\"display_id\"", "--display"},
    {"\"output_path\"", "--output"},
    {"\"capture_id\" must be a capture id", "The capture must be a capture id"},
    {"\"capture_id\" is required", "A capture is required"},
    {"\"capture_id\"", "the capture"},
};

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

std::string commandWords(std::string_view assistantText) {
  std::string text(assistantText);
  for (const auto& [phrase, words] : phrases) replaceAll(text, phrase, words);
  for (const auto& [parameter, option] : parameters) replaceAll(text, parameter, option);
  for (const auto& [tool, command] : toolCommands) {
    replaceAll(text, "Call " + std::string(tool), "Run " + std::string(command));
    replaceAll(text, tool, command);
  }
  return text;
}

}  // namespace pictavo::PictavoCLI
