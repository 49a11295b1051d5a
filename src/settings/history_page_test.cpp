#include "capture/delivery/delivery_settings.h"
#include "capture/store/capture_index.h"
#include "capture/store/document_test_support.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/widgets/buttons/segmented_control.h"
#include "platform/testing/event_loop.h"
#include "settings/settings_page_test_support.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

namespace pictavo {
namespace {

using HistoryPageTest = SettingsPageTest;

// The example, the counter line and "Reset" follow the template, the format and the stored number.
TEST_F(HistoryPageTest, TheFileNameExampleFollowsTheTemplateFormatAndCounter) {
  const struct Case {
    const char* typed;
    int format;  // segment: PNG, JPEG, HEIC, WebP
    std::int64_t counter;
    QString example;  // a prefix of the example when it ends with a space
    const char* extension;
    bool counterShown;
  } cases[] = {
      {"{app} {counter}", 0, 5, "Example: Firefox 5.png", ".png", true},
      {"{title}", 1, 5, "Example: Screenshot.jpg", ".jpg", false},
      {"shot {counter}", 3, 1, "Example: shot 1.webp", ".webp", true},
      {"", 2, 3, "Example: Pictavo ", ".heic", false},  // an empty field names files by the default template
  };
  AppSettings& settings = AppSettings::shared();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    settings.setValue(DeliverySettings::fileCounterKey, c.counter);
    show(SettingsSection::history);
    find<SegmentedControl>("settings.format")->segment(c.format)->click();
    auto* field = find<QLineEdit>("settings.filename");
    field->setText(QString::fromUtf8(c.typed));
    Q_EMIT field->textEdited(field->text());
    EXPECT_EQ(settings.filenameTemplate(), *c.typed ? QString::fromUtf8(c.typed) : AppSettings::defaultFilenameTemplate());
    const QString example = find<Label>("settings.filename.example")->text();
    EXPECT_TRUE(example.startsWith(c.example)) << example.toStdString();
    EXPECT_TRUE(example.endsWith(QString::fromLatin1(c.extension))) << example.toStdString();
    QWidget* counter = find<Label>("settings.filename.counter");
    EXPECT_EQ(counter->isVisibleTo(controller->page()), c.counterShown);
    EXPECT_EQ(find<Label>("settings.filename.counter")->text(), QStringLiteral("Next number: %1").arg(c.counter));
    EXPECT_EQ(find<QAbstractButton>("settings.filename.counterReset")->isEnabled(), c.counter > 1);
  }

  // "Reset" starts the numbers again at 1, and the page says so at once.
  settings.setValue(DeliverySettings::fileCounterKey, std::int64_t{7});
  settings.setFilenameTemplate(QStringLiteral("{counter}"));
  show(SettingsSection::history);
  find<QAbstractButton>("settings.filename.counterReset")->click();
  EXPECT_EQ(DeliverySettings::fileCounter(settings), 1);
  EXPECT_EQ(find<Label>("settings.filename.counter")->text(), QStringLiteral("Next number: 1"));
  EXPECT_TRUE(find<Label>("settings.filename.example")->text().startsWith(QStringLiteral("Example: 1.")));
  EXPECT_FALSE(find<QAbstractButton>("settings.filename.counterReset")->isEnabled());
}

// "Clear History…" asks only when there is something to delete, names how many, and deletes only when told to.
// A template longer than its field opens at its start, where the name begins, on both pages that show one.
TEST_F(HistoryPageTest, ALongFileNameTemplateOpensAtItsStart) {
  const QString longTemplate = QStringLiteral("{app} {title} {date} {time} {counter} {width}x{height} from the long afternoon of testing every field");
  AppSettings::shared().setFilenameTemplate(longTemplate);
  AppSettings::shared().setRecordingFilenameTemplate(longTemplate);
  for (const SettingsSection section : {SettingsSection::history, SettingsSection::recording}) {
    show(section);
    auto* field = find<QLineEdit>(section == SettingsSection::history ? "settings.filename" : "settings.recording.filename");
    ASSERT_GT(field->fontMetrics().horizontalAdvance(field->text()), field->width()) << "the test needs a long text";
    EXPECT_EQ(field->cursorPosition(), 0);
    EXPECT_LT(field->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), 12)
        << "the field shows the template's first letters";
  }
}

TEST_F(HistoryPageTest, ClearHistoryAsksWithTheCountAndDeletesEverythingOnlyWhenTold) {
  std::vector<QString> asked;
  bool answer = false;
  CaptureUI::Presenter presenter;
  // Answered later from the main loop, as the alert is: the question runs no loop of its own.
  presenter.ask = [&](const QString& title, const QString&, const QString& confirmTitle, const QString&,
                      std::function<void(bool)> answered) {
    asked.push_back(title + u'|' + confirmTitle);
    QTimer::singleShot(0, [answered = std::move(answered), answer] { answered(answer); });
  };
  CaptureUI::setPresenter(presenter);
  // A click, then the index's answer to it (answers come in the order asked).
  const auto clear = [&] {
    find<QAbstractButton>("settings.history.clear")->click();
    bool answered = false;
    controller->index()->entries([&](const CaptureIndex::Listing&) { answered = true; });
    ASSERT_TRUE(processEventsUntil([&] { return answered; }));
  };

  show(SettingsSection::history);
  clear();
  EXPECT_TRUE(asked.empty()) << "an empty history asks nothing";

  for (int i = 0; i < 3; ++i) {
    bool saved = false;
    store.save(testsupport::documentWith(QSize(40, 30), QSizeF(40, 30)),
               [&](std::expected<void, StoreError> result) { saved = result.has_value(); });
    ASSERT_TRUE(processEventsUntil([&] { return saved; }));
  }
  ASSERT_TRUE(processEventsUntil([&] {
    bool counted = false;
    controller->index()->entries([&](const CaptureIndex::Listing& r) { counted = r && (*r)->entries.size() == 3; });
    processEventsUntil([&] { return counted; }, std::chrono::milliseconds(200));
    return counted;
  }));
  show(SettingsSection::history);
  ASSERT_TRUE(processEventsUntil([&] { return find<Label>("settings.usage")->text().endsWith(QStringLiteral("3 captures")); }))
      << find<Label>("settings.usage")->text().toStdString();

  clear();
  EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("Delete all 3 captures?|Delete All")});
  EXPECT_EQ(store.allEntries()->size(), 3u) << "cancelled";

  asked.clear();
  answer = true;
  clear();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(processEventsUntil([&] { return store.allEntries()->empty(); }));
  // The index reads the store in the background: it must be done before the store goes.
  EXPECT_TRUE(processEventsUntil([&] { return controller->index()->count() == 0 && !controller->index()->isLoading(); }));
  CaptureUI::setPresenter({});
}

}  // namespace
}  // namespace pictavo
