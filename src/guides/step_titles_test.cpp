#include "guides/step_titles.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

namespace pictavo {
namespace {

TEST(StepTitles, TheFirstTestThatHoldsPicksTheFormat) {
  const ClickStyle left = ClickStyle::of(false, false, false, false, false);
  const ClickStyle command = ClickStyle::of(false, false, false, false, true);
  const ClickStyle right = ClickStyle::of(true, false, false, false, true);
  const std::optional<QString> none;
  const QString save = QStringLiteral("Save"), button = QStringLiteral("button"), files = QStringLiteral("Files");
  struct Row {
    ClickStyle style;
    std::optional<QString> label, noun, app;
    QPointF point;
    QString title;
  };
  const std::vector<Row> rows = {
      {left, save, button, files, {}, QStringLiteral("Click “Save”")},
      {command, save, button, files, {}, QStringLiteral("Ctrl-click “Save”")},
      {right, save, none, none, {}, QStringLiteral("Right-click “Save”")},
      {left, QString(), none, none, {12.5, -0.5}, QStringLiteral("Click at (13, -1)")},
      {command, none, button, none, {1, 2}, QStringLiteral("Ctrl-click at (1, 2)")},
      {right, none, none, QString(), {0, 0}, QStringLiteral("Right-click at (0, 0)")},
      {left, none, button, files, {}, QStringLiteral("Click the button in Files")},
      {command, none, button, files, {}, QStringLiteral("Ctrl-click the button in Files")},
      {right, none, button, files, {}, QStringLiteral("Right-click the button in Files")},
      {right, none, QString(), files, {}, QStringLiteral("Right-click in Files")},
      {left, none, none, files, {}, QStringLiteral("Click in Files")},
      {command, none, none, files, {}, QStringLiteral("Ctrl-click in Files")},
  };
  for (const Row& row : rows) EXPECT_EQ(stepTitle(row.style, row.label, row.noun, row.point, row.app), row.title);
}

TEST(StepTitles, ClickStyles) {
  EXPECT_EQ(ClickStyle::of(true, true, true, true, true), (ClickStyle{true, {}})) << "the right button, whatever is held";
  EXPECT_EQ(ClickStyle::of(false, false, true, true, false).modifiers, QStringLiteral("⌥⇧"));
  EXPECT_EQ(ClickStyle::of(false, false, true, true, true).modifiers, QStringLiteral("⌥⇧⌘"));
  // Said with the keys' names on this desktop; the file keeps its symbols.
  const struct {
    ClickStyle style;
    const char* title;
  } rows[] = {
      {ClickStyle::of(false, true, false, false, false), "Super-click in Files"},
      {ClickStyle::of(false, false, true, true, false), "Alt+Shift-click in Files"},
      {ClickStyle::of(false, true, true, true, true), "Ctrl+Alt+Shift+Super-click in Files"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(stepTitle(row.style, std::nullopt, std::nullopt, {}, QStringLiteral("Files")), QString::fromUtf8(row.title));
  EXPECT_EQ(ClickStyle::keyNames(QStringLiteral("⇧★")), QStringLiteral("Shift+★")) << "a symbol of elsewhere stays";
}

// An element whose texts are given; every text read is noted, so a test can tell what was never asked.
struct FakeElement {
  ClickedElement::Kind kind = ClickedElement::Kind::other;
  std::map<ClickedElement::Text, QString> texts;
  bool secure = false;
  bool editable = false;
};

struct Described {
  std::optional<QString> label, noun;
  std::set<std::pair<int, ClickedElement::Text>> read;
};

Described describe(const std::vector<FakeElement>& elements) {
  auto read = std::make_shared<std::set<std::pair<int, ClickedElement::Text>>>();
  std::vector<ClickedElement> path;
  for (int i = 0; i < int(elements.size()); ++i) {
    const FakeElement& element = elements[std::size_t(i)];
    path.push_back({element.kind, element.secure, element.editable,
                    [read, i, texts = element.texts](ClickedElement::Text which) -> std::optional<QString> {
                      read->insert({i, which});
                      const auto found = texts.find(which);
                      return found == texts.end() ? std::nullopt : std::optional(found->second);
                    }});
  }
  Described described;
  described.label = elementLabel(path);
  described.noun = elementNoun(path);
  described.read = *read;
  return described;
}

TEST(StepTitles, TheClickedElementIsDescribedByItsNameAndKindButNeverByWhatWasTyped) {
  using Kind = ClickedElement::Kind;
  using Text = ClickedElement::Text;
  const QString eighty(80, QLatin1Char('a'));
  const FakeElement window{Kind::other, {{Text::title, QStringLiteral("Main window")}}};
  struct Row {
    const char* name;
    std::vector<FakeElement> path;
    std::optional<QString> label, noun;
  };
  const std::vector<Row> rows = {
      {"button",
       {{Kind::control, {{Text::title, QStringLiteral("  Save\n")}, {Text::roleDescription, QStringLiteral("push button")}}},
        window},
       QStringLiteral("Save"),
       QStringLiteral("push button")},
      {"placeholder, typed text unread",
       {{Kind::textInput,
         {{Text::placeholder, QStringLiteral("Search")}, {Text::value, QStringLiteral("secret")},
          {Text::roleDescription, QStringLiteral("text")}}}},
       QStringLiteral("Search"),
       QStringLiteral("text")},
      {"text input without a name stops the search",
       {{Kind::textInput, {{Text::value, QStringLiteral("typed")}}}, window},
       std::nullopt,
       std::nullopt},
      {"password: the kind only",
       {{Kind::textInput, {{Text::title, QStringLiteral("Password")}, {Text::roleDescription, QStringLiteral("password text")}}, true}},
       std::nullopt,
       QStringLiteral("password text")},
      {"plain text by its value",
       {{Kind::staticText, {{Text::value, QStringLiteral("Welcome")}}}},
       QStringLiteral("Welcome"),
       std::nullopt},
      {"editable content: no label",
       {{Kind::staticText, {{Text::value, QStringLiteral("my letter")}}, false, true},
        {Kind::other, {{Text::roleDescription, QStringLiteral("document")}}, false, true}},
       std::nullopt,
       std::nullopt},
      {"80 characters kept, 81 missing",
       {{Kind::control, {{Text::title, eighty + QLatin1Char('b')}, {Text::description, eighty}}}},
       eighty,
       std::nullopt},
      {"a label from the fourth element, not the fifth",
       {{}, {}, {}, {Kind::other, {{Text::title, QStringLiteral("Toolbar")}}}, window},
       QStringLiteral("Toolbar"),
       std::nullopt},
      {"nothing from the fifth",
       {{}, {}, {}, {}, window},
       std::nullopt,
       std::nullopt},
      {"a control before a content item, within three",
       {{Kind::contentItem, {{Text::roleDescription, QStringLiteral("image")}}},
        {Kind::control, {{Text::roleDescription, QStringLiteral("button")}}}},
       std::nullopt,
       QStringLiteral("button")},
      {"a content item when no control",
       {{Kind::other, {}}, {Kind::contentItem, {{Text::roleDescription, QStringLiteral("cell")}}}},
       std::nullopt,
       QStringLiteral("cell")},
      {"a control's missing kind names nothing",
       {{Kind::control, {}}, {Kind::contentItem, {{Text::roleDescription, QStringLiteral("cell")}}}},
       std::nullopt,
       std::nullopt},
  };
  for (const Row& row : rows) {
    const Described described = describe(row.path);
    EXPECT_EQ(described.label, row.label) << row.name;
    EXPECT_EQ(described.noun, row.noun) << row.name;
    for (const auto& [index, text] : described.read) {
      const FakeElement& element = row.path[std::size_t(index)];
      EXPECT_FALSE(text == Text::value && element.kind != Kind::staticText) << row.name << ": a value read";
      EXPECT_FALSE(element.secure && text != Text::roleDescription) << row.name << ": password text read";
    }
  }
}

}  // namespace
}  // namespace pictavo
