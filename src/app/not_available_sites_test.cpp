// Every place that tells the user "Not available yet", with the feature it names. The list is read from the
// sources when the test runs, so a new dead end (or one that names nothing) fails here until it is added on
// purpose, and a feature that gets built drops its rows.
#include "platform/testing/source_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace pictavo {
namespace {

namespace fs = std::filesystem;

using Site = std::pair<std::string, std::string>;  // file under src/, feature named

std::string readText(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The text between the parenthesis at `open` and its partner.
std::string argumentsAt(const std::string& text, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < text.size(); ++i) {
    if (text[i] == '(') ++depth;
    if (text[i] == ')' && --depth == 0) return text.substr(open + 1, i - open - 1);
  }
  return {};
}

std::vector<std::string> literalsIn(const std::string& text) {
  std::vector<std::string> literals;
  for (std::size_t at = text.find('"'); at != std::string::npos; at = text.find('"', at + 1)) {
    const std::size_t end = text.find('"', at + 1);
    if (end == std::string::npos) break;
    literals.push_back(text.substr(at + 1, end - at - 1));
    at = end;
  }
  return literals;
}

bool isIdentifier(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return std::isalnum(c) || c == '_'; });
}

// Forwarders pass a `feature` they were given; declarations and definitions name no feature of their own.
void addCallSites(const std::string& file, const std::string& text, std::multiset<Site>& sites) {
  for (const std::string call : {"notAvailable(", "unavailable(", "settingsNotAvailable("}) {
    for (std::size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
      if (at > 0 && (std::isalnum(text[at - 1]) || text[at - 1] == '_')) continue;
      const std::size_t lineStart = text.rfind('\n', at) + 1;
      const std::string before = text.substr(lineStart, at - lineStart);
      if (before.find("void ") != std::string::npos || before.find("MCPToolboxText::") != std::string::npos ||
          before.find("std::string ") != std::string::npos || before.find("//") != std::string::npos)
        continue;
      std::string arguments = argumentsAt(text, at + call.size() - 1);
      const std::vector<std::string> literals = literalsIn(arguments);
      // Other functions share the name `unavailable`; the dead ends among them name a feature in words.
      if (arguments.empty() || isIdentifier(arguments) || arguments.find("feature") != std::string::npos ||
          (call == "unavailable(" && literals.empty()))
        continue;
      sites.insert({file, literals.empty() ? arguments : literals.front()});
    }
  }
}

// A symbol name ("record.circle", "mic") or a sentence of its own names no feature.
std::string featureOrNothing(const std::string& literal) {
  const bool symbol = std::none_of(literal.begin(), literal.end(), [](char c) { return std::isupper(c) || c == ' '; });
  return symbol || literal.ends_with('.') ? std::string() : literal;
}

// A literal "Not available yet" names the next literal of its statement, or nothing.
void addLiteralSites(const std::string& file, const std::string& text, std::multiset<Site>& sites) {
  const std::string words = "\"Not available yet\"";
  for (std::size_t at = text.find(words); at != std::string::npos; at = text.find(words, at + 1)) {
    const std::size_t end = text.find(';', at);
    const std::string rest = text.substr(at + words.size(), end - at - words.size());
    if (rest.find("feature") != std::string::npos) continue;
    const std::vector<std::string> literals = literalsIn(rest);
    sites.insert({file, literals.empty() ? std::string() : featureOrNothing(literals.front())});
  }
}

std::multiset<Site> sitesInSources() {
  const fs::path src = testsupport::sourceFolder(__FILE__).parent_path();
  std::multiset<Site> sites;
  for (const auto& item : fs::recursive_directory_iterator(src)) {
    const fs::path& path = item.path();
    const std::string name = path.filename().string();
    if (path.extension() != ".cpp" || name.ends_with("_test.cpp") || name.find("test_support") != std::string::npos ||
        path.string().find("/testing/") != std::string::npos)
      continue;
    const std::string file = fs::relative(path, src).generic_string();
    const std::string text = readText(path);
    addCallSites(file, text, sites);
    addLiteralSites(file, text, sites);
  }
  return sites;
}

// file, feature named ("" when the text names none).
const std::multiset<Site>& knownSites() {
  static const std::multiset<Site> sites = {
      {"annotate/text_recognizer.cpp", "Text recognition"},
      {"app/app_actions.cpp", "title(AppAction::editLastCapture)"},
      {"app/app_actions.cpp", "title(action)"},
      {"app/app_actions.cpp", "title(action)"},
      {"app/app_actions.cpp", "title(action)"},
      {"app/app_actions.cpp", "title(pictavo::action(mode))"},
      {"app/app_delegate.cpp", "The main window"},
      {"app/automation.cpp", "title(AppAction::capturePreviousArea)"},
      {"app/automation.cpp", "title(AppAction::openHistory)"},
      {"app/automation.cpp", "title(AppAction::openImage)"},
      {"app/automation.cpp", "title(AppAction::togglePins)"},
      {"app/automation.cpp", "title(action)"},
      {"app/image_services.cpp", "Pins"},
      {"app/interface_services.cpp", "History"},
      {"app/interface_services.cpp", "Import…"},
      {"app/interface_services.cpp", "Screen recording"},
      {"app/main_window_installation.cpp", "Record Screen"},
      {"app/phone_installation.cpp", "Save as GIF"},
      {"app/open_image.cpp", "Image editor"},
      {"app/open_image.cpp", "Opening projects"},
      {"app/opened_urls.cpp", "Appearance presets"},
      {"app/opened_urls.cpp", "Opening projects"},
      {"app/recent_strip_popup.cpp", "All History"},
      {"app/recent_strip_popup.cpp", "Image editor"},
      {"app/recognition_launch.cpp", "Recognized text"},
      {"app/settings_installation.cpp", "Welcome guide"},
      {"app/status_bar_controller.cpp", "Stop Recording"},
      {"app/status_menu.cpp", "Main window"},
      {"capture/delivery/capture_clipboard.cpp", "Pins"},
      {"capture/delivery/quickpanel/quick_look_window.cpp", "Movie previews"},
      {"capture/delivery/quickpanel/quick_panel_actions.cpp", "History"},
      {"capture/delivery/quickpanel/quick_panel_actions.cpp", "Image editor"},
      {"capture/delivery/quickpanel/quick_panel_actions.cpp", "Text recognition"},
      {"capture/delivery/quickpanel/quick_panel_menu.cpp", "Sharing"},
      {"capture/engine/recording/portal_recording_source.cpp", "Screen recording on Wayland"},
      {"capture/session/screenshot_coordinator.cpp", "Screen recording"},
      {"capture/session/screenshot_coordinator_outcomes.cpp", "Capture delivery"},
      {"capture/session/screenshot_coordinator_outcomes.cpp", "History"},
      {"capture/session/screenshot_coordinator_outcomes.cpp", "History"},
      {"capture/session/screenshot_coordinator_outcomes.cpp", "Image editor"},
      {"capture/session/screenshot_coordinator_outcomes.cpp", "Pins"},
      {"capture/session/screenshot_coordinator_outcomes.cpp", "Recognized text"},
      {"capture/session/screenshot_coordinator_outcomes.cpp", "Scrolling capture"},
      {"capture/session/screenshot_coordinator_outcomes.cpp", "Step recording"},
      {"capture/session/session_services.cpp", "Recognized text"},
      {"capture/session/view/screenshot_canvas_view_chrome.cpp", "Screen recording"},
      {"capture/store/capture_error.cpp", "History"},
      {"editor/window/not_available_pane.cpp", ""},
      {"guides/editor/tutorial_editor_screenshot.cpp", "Image editor"},
      {"media/export/video_export.cpp", ""},
      // Share in the video editor before the application installs link sharing's menu.
      {"video/editor/editing/video_editor_exports.cpp", "Sharing"},
      // The look pane shown outside the video editor window, which fills its file panels.
      {"video/inspector/video_look_pane_presets.cpp", "Preset files"},
      {"video/inspector/video_look_pane_presets.cpp", "Preset files"},
  };
  return sites;
}

std::string listed(const std::multiset<Site>& sites) {
  std::string text;
  for (const auto& [file, feature] : sites) text += "      {\"" + file + "\", \"" + feature + "\"},\n";
  return text;
}

TEST(NotAvailableSitesTest, EveryDeadEndIsListedWithTheFeatureItNames) {
  const std::multiset<Site> found = sitesInSources();
  std::multiset<Site> added, gone;
  std::set_difference(found.begin(), found.end(), knownSites().begin(), knownSites().end(),
                      std::inserter(added, added.end()));
  std::set_difference(knownSites().begin(), knownSites().end(), found.begin(), found.end(),
                      std::inserter(gone, gone.end()));
  EXPECT_TRUE(added.empty()) << "new \"Not available yet\" sites:\n" << listed(added);
  EXPECT_TRUE(gone.empty()) << "listed sites no longer in the sources:\n" << listed(gone);
}

}  // namespace
}  // namespace pictavo
