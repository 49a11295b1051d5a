#include "sharing/shared_links_section.h"

#include "capture/store/capture_store.h"
#include "capture/store/store_test_support.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/timing/main_timers.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/event_loop.h"
#include "sharing/share_consent.h"
#include "sharing/share_test_support.h"
#include "sharing/shared_link_store.h"
#include "sharing/sharing.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <utility>

namespace pictavo {
namespace {

using testing::FakeRequest;
using testing::FakeResponse;

struct SectionFixture : ::testing::Test {
  bool holdDeletes = false;  // the service takes a deletion in and never answers
  testing::FakeShareService service{[this](const FakeRequest&) {
    return holdDeletes ? FakeResponse{.stall = true} : FakeResponse{204};
  }};
  std::filesystem::path file = AppPaths::applicationSupport() / "Shared Links.json";
  std::shared_ptr<MemorySecrets> secrets = std::make_shared<MemorySecrets>();
  ShareClient client{service.url(), secrets, {.transferTimeout = std::chrono::milliseconds(300)}};
  SharedLinkStore links{file, secrets};
  CaptureStore store{testsupport::historyFolder()};
  std::vector<CaptureNotice> notices;

  void SetUp() override {
    std::filesystem::remove(file);
    Sharing::setClient(&client);
    Sharing::setLinkStore(&links);
    CaptureUI::Presenter presenter;
    presenter.showNotice = [this](const CaptureNotice& notice) { notices.push_back(notice); };
    presenter.confirm = [](const QString&, const QString&, const QString&, const QString&) { return true; };
    CaptureUI::setPresenter(presenter);
  }
  void TearDown() override {
    CaptureUI::setPresenter({});
    Sharing::setClient(nullptr);
    Sharing::setLinkStore(nullptr);
  }

  static SharedLink link(int number, const QString& address = {}) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString id = QStringLiteral("l%1").arg(number);
    return SharedLink{id,  QUrl(address.isEmpty() ? QStringLiteral("https://share.example/s/") + id : address),
                      now.addSecs(-number), now.addSecs(80'000 - number), SharedLink::Kind::image, QStringLiteral("T"), 10,
                      std::nullopt, std::nullopt};
  }
  void writeLinks(const std::vector<SharedLink>& list) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << SharedLinksFile::encode(list);
  }

  static std::vector<QWidget*> rows(const SharedLinksSection& section) {
    std::vector<QWidget*> found;
    for (QWidget* child : section.group()->findChildren<QWidget*>())
      if (child->objectName().startsWith(QLatin1String("settings.share.link."))) found.push_back(child);
    return found;
  }
  static QStringList texts(const QWidget& view) {
    QStringList all;
    for (QLabel* label : view.findChildren<QLabel*>()) all << label->text();
    return all;
  }
  static void press(QWidget* row, const QString& name) {
    for (SymbolButton* button : row->findChildren<SymbolButton*>())
      if (button->accessibleName() == name) return button->click();
    ADD_FAILURE() << "no " << name.toStdString();
  }
};

TEST_F(SectionFixture, AHundredLinksShowWithoutAFooterAndTheHundredAndFirstIsCounted) {
  for (const int count : {100, 101}) {
    std::vector<SharedLink> list;
    for (int i = 0; i < count; ++i) list.push_back(link(i));
    writeLinks(list);
    SharedLinkStore fresh{file, secrets};
    SharedLinksSection section(store, fresh);
    EXPECT_EQ(rows(section).size(), 100u) << count;
    EXPECT_EQ(texts(section).contains(QStringLiteral("Showing the newest 100 of 101 links.")), count == 101) << count;
  }
}

TEST_F(SectionFixture, AnEntryThatIsNotHttpsIsNotListed) {
  writeLinks({link(1), link(2, QStringLiteral("http://share.example/s/l2")), link(3, QStringLiteral("http://127.0.0.1:9/s/l3"))});
  SharedLinksSection section(store, links);
  std::vector<QString> names;
  for (QWidget* row : rows(section)) names.push_back(row->objectName());
  EXPECT_EQ(names, (std::vector<QString>{"settings.share.link.l1", "settings.share.link.l3"}));
}

TEST_F(SectionFixture, ADeletionTheServiceNeverAnswersSaysSoOnceAndKeepsTheLink) {
  holdDeletes = true;
  writeLinks({link(1), link(2)});
  secrets->write(QStringLiteral("t1"), QStringLiteral("share.l1"), {});
  secrets->write(QStringLiteral("t2"), QStringLiteral("share.l2"), {});
  SharedLinksSection section(store, links);
  const auto deletions = [&] {
    return std::ranges::count_if(service.lines(), [](const QByteArray& line) { return line.startsWith("DELETE"); });
  };
  press(rows(section).front(), QStringLiteral("Delete Link"));
  // On a busy machine the client can give up before this thread has read its request.
  ASSERT_TRUE(processEventsUntil([&] { return !notices.empty() && deletions() == 1; }));
  EXPECT_EQ(notices.front().message,
            QStringLiteral("Couldn't reach 127.0.0.1. Check your internet connection and try again."));
  EXPECT_EQ(links.links().size(), 2u);
  EXPECT_EQ(service.lines().front(), "DELETE /api/v1/shares/l1");
  EXPECT_EQ(service.requests().front().headers.value("authorization"), "Bearer t1");

  notices.clear();
  section.confirmDeleteAll();
  ASSERT_TRUE(processEventsUntil([&] { return !notices.empty() && deletions() == 3; }));
  // Told once, after every deletion has had its answer.
  EXPECT_EQ(notices.size(), 1u);
  EXPECT_EQ(links.links().size(), 2u);
  EXPECT_EQ(rows(section).size(), 2u);
}

// A keyring that holds every read until the test lets it answer, as one waiting behind an unlock prompt.
class HeldSecrets final : public ShareSecrets {
 public:
  void read(const QString& account, Found found) override { held_.emplace_back(account, std::move(found)); }
  void write(const QString& secret, const QString& account, Stored stored) override {
    values_[account] = secret;
    if (stored) stored(true);
  }
  void delete_(const QString& account) override { values_.erase(account); }
  std::size_t held() const { return held_.size(); }
  void release() {
    for (auto& [account, found] : std::exchange(held_, {})) {
      const auto value = values_.find(account);
      found(value == values_.end() ? std::nullopt : std::optional(value->second));
    }
  }

 private:
  std::map<QString, QString> values_;
  std::vector<std::pair<QString, Found>> held_;
};

TEST_F(SectionFixture, ADeletionWaitingForTheKeyringShowsDeletingThenSendsOrSaysWhyAfterTheBound) {
  ManualMainTimers timers;
  MainTimers::setShared(&timers);
  const std::shared_ptr<void> restore(nullptr, [](void*) { MainTimers::setShared(nullptr); });
  auto held = std::make_shared<HeldSecrets>();
  held->write(QStringLiteral("t1"), QStringLiteral("share.l1"), {});
  held->write(QStringLiteral("t2"), QStringLiteral("share.l2"), {});
  writeLinks({link(1), link(2)});
  SharedLinkStore slow{file, held};
  Sharing::setLinkStore(&slow);
  SharedLinksSection section(store, slow);
  const auto deletions = [&] {
    return std::ranges::count_if(service.lines(), [](const QByteArray& line) { return line.startsWith("DELETE"); });
  };
  const auto deleteButton = [](QWidget* row) {
    for (SymbolButton* button : row->findChildren<SymbolButton*>())
      if (button->accessibleName() == QStringLiteral("Delete Link")) return button;
    return static_cast<SymbolButton*>(nullptr);
  };

  // The token comes late: the row says it is deleting meanwhile, and the deletion goes out once.
  press(rows(section).front(), QStringLiteral("Delete Link"));
  ASSERT_EQ(held->held(), 1u);
  QWidget* row = rows(section).front();
  EXPECT_TRUE(texts(*row).contains(QStringLiteral("Deleting…"))) << texts(*row).join(" | ").toStdString();
  ASSERT_TRUE(deleteButton(row));
  EXPECT_FALSE(deleteButton(row)->isEnabled());
  EXPECT_EQ(deletions(), 0);
  held->release();
  ASSERT_TRUE(processEventsUntil([&] { return slow.links().size() == 1; }));
  EXPECT_EQ(deletions(), 1);
  EXPECT_EQ(service.requests().front().headers.value("authorization"), "Bearer t1");
  EXPECT_TRUE(notices.empty());

  // No token within the bound: the row comes back and says why; a token that comes later sends nothing.
  press(rows(section).front(), QStringLiteral("Delete Link"));
  ASSERT_EQ(held->held(), 1u);
  timers.advance(Sharing::tokenWait);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices.front().message, ShareError::keyringSilent().message());
  row = rows(section).front();
  EXPECT_FALSE(texts(*row).contains(QStringLiteral("Deleting…")));
  EXPECT_TRUE(deleteButton(row)->isEnabled());
  held->release();
  processEventsUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(deletions(), 1);
  EXPECT_EQ(slow.links().size(), 1u);
  Sharing::setLinkStore(&links);
}

TEST_F(SectionFixture, ALinkWhoseTokenIsGoneStaysListedAndSaysWhy) {
  writeLinks({link(1)});
  SharedLinksSection section(store, links);
  press(rows(section).front(), QStringLiteral("Delete Link"));
  ASSERT_TRUE(processEventsUntil([&] { return !notices.empty(); }));
  EXPECT_EQ(notices.front().message, QStringLiteral("Pictavo no longer has this link's key, so it can't be changed "
                                                    "here. It goes away when it expires."));
  EXPECT_EQ(links.links().size(), 1u);
  EXPECT_TRUE(service.requests().empty());
}

TEST_F(SectionFixture, TheExplainerNamesTheConfiguredServiceAndPromisesNothingWithoutOne) {
  std::unique_ptr<QWidget> page(Sharing::makeSettingsSection(store));
  const QString joined = texts(*page).join(QLatin1Char('\n'));
  EXPECT_TRUE(joined.contains(QStringLiteral("Copy Link uploads the image or video to 127.0.0.1 and copies a link")))
      << joined.toStdString();
  EXPECT_FALSE(joined.contains(QStringLiteral("Pictavo Cloud")));
  EXPECT_FALSE(joined.contains(QStringLiteral("free for now")));

  ShareClient unconfigured(std::nullopt, secrets);
  Sharing::setClient(&unconfigured);
  std::unique_ptr<QWidget> bare(Sharing::makeSettingsSection(store));
  const QString without = texts(*bare).join(QLatin1Char('\n'));
  EXPECT_TRUE(without.contains(QStringLiteral("Link sharing isn't set up"))) << without.toStdString();
  EXPECT_FALSE(without.contains(QStringLiteral("uploads the image")));
}

TEST(ShareConsentTest, TheQuestionNamesTheServiceTheFileGoesTo) {
  const QString text = ShareConsent::informativeText(QStringLiteral("share.example"));
  EXPECT_TRUE(text.startsWith(QStringLiteral("Pictavo uploads the image or video to share.example and copies a link")))
      << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("Pictavo Cloud")));
}

}  // namespace
}  // namespace pictavo
