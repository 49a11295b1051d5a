#include "guides/recorder/clicked_element_lookup.h"

#include "guides/step_titles.h"
#include "platform/x11/secure_input_monitor.h"

namespace pictavo {
namespace {

ClickedElement::Kind clickedKind(SecureInputMonitor::Element::Kind kind) {
  using From = SecureInputMonitor::Element::Kind;
  using To = ClickedElement::Kind;
  switch (kind) {
    case From::textInput: return To::textInput;
    case From::control: return To::control;
    case From::contentItem: return To::contentItem;
    case From::staticText: return To::staticText;
    case From::other: return To::other;
  }
  return To::other;
}

// The bus has no help text apart from the description, which is read already.
std::optional<SecureInputMonitor::Element::Text> busText(ClickedElement::Text text) {
  using From = ClickedElement::Text;
  using To = SecureInputMonitor::Element::Text;
  switch (text) {
    case From::title: return To::name;
    case From::description: return To::description;
    case From::placeholder: return To::placeholder;
    case From::value: return To::value;
    case From::roleDescription: return To::roleName;
    case From::help: return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

bool describeClickedElement(const SecureInputMonitor& bus, QPoint pixel, std::optional<std::uint32_t> process,
                            std::function<void(std::optional<QString> label, std::optional<QString> noun)> done) {
  return bus.describeElementAt(pixel, process, maxElementPath,
                               [done = std::move(done)](const std::vector<SecureInputMonitor::Element>& elements) {
                                 std::vector<ClickedElement> path;
                                 for (const SecureInputMonitor::Element& element : elements) {
                                   path.push_back({clickedKind(element.kind), element.password, element.editable,
                                                   [&element](ClickedElement::Text text) -> std::optional<QString> {
                                                     const auto which = busText(text);
                                                     return which ? element.text(*which) : std::nullopt;
                                                   }});
                                 }
                                 done(elementLabel(path), elementNoun(path));
                               });
}

}  // namespace pictavo
