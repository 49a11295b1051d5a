#pragma once

#include <functional>
#include <string>

namespace pictavo {

// Puts the executable on the search path as the `pictavo` command: a link in /usr/local/bin, made with
// administrator rights through pkexec, or else in ~/.local/bin. An existing file that is not our own link is
// never replaced in either place.
namespace CommandLineInstaller {

struct Outcome {
  enum class Kind { failed, system, user };
  Kind kind = Kind::failed;
  std::string message;  // why it failed, for the user
  bool operator==(const Outcome&) const = default;
};

struct Locations {
  std::string systemLink = "/usr/local/bin/pictavo";
  std::string userLink;  // $HOME/.local/bin/pictavo
  std::string elevationTool = "/usr/bin/pkexec";
  static Locations standard();
};

// The 36 characters a shell profile needs for ~/.local/bin.
extern const std::string pathLine;

// Single-quoted for a POSIX shell: any text survives unchanged.
std::string quoted(const std::string& text);
// The command a user can paste into a terminal instead.
std::string manualCommand(const std::string& executable);

// Runs in the background; the completion runs once, on the main thread.
void install(const std::string& executable, std::function<void(const Outcome&)> completion);
// The same work, blocking the calling thread (never the main thread: the rights prompt waits for the user).
Outcome installNow(const std::string& executable, const Locations& locations);

// A link we made: it points at this executable, or at another copy of the application's executable.
bool isOwnLink(const std::string& link, const std::string& executable);

}  // namespace CommandLineInstaller
}  // namespace pictavo
