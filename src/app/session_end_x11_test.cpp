// The built `Pictavo` in a desktop session whose session manager ends it as XSMP managers do: the save request,
// then Die as soon as the application answers.
#include "app/built_application.h"
#include "capture/store/capture_store.h"
#include "foundation/settings/app_settings.h"
#include "media/export/movie_export_test_support.h"
#include "media/export/quick_export.h"
#include "platform/paths/app_paths.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <X11/SM/SMlib.h>

#include <poll.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace pictavo {
namespace {

namespace fs = std::filesystem;
using namespace testsupport;

// A session manager with one client on a local ICE socket, served on a thread of its own. `endSession` asks the
// client to save for a shutdown, grants the interaction it asks for, and sends Die the moment it answers, as XSMP
// managers do, unless the client cancelled the shutdown.
class StandInSessionManager {
 public:
  explicit StandInSessionManager(int interactStyle = SmInteractStyleNone) : interactStyle_(interactStyle) {
    char error[256] = {};
    // A client that goes away is this manager's to notice, not a reason for libICE to end the test.
    IceSetIOErrorHandler([](IceConn) {});
    const auto anyHost = [](char*) -> Bool { return True; };
    if (!SmsInitialize("Pictavo tests", "1.0", &StandInSessionManager::newClient, this, anyHost, sizeof error, error))
      return;
    int count = 0;
    if (!IceListenForConnections(&count, &listeners_, sizeof error, error)) return;
    for (int i = 0; i < count; ++i) {
      char* name = IceGetListenConnectionString(listeners_[i]);
      // Only the local socket is served and handed out; no client authenticates.
      if (std::string_view(name).starts_with("local/")) {
        local_ = listeners_[i];
        address_ = name;
        IceSetHostBasedAuthProc(local_, anyHost);
      }
      std::free(name);
    }
    listenerCount_ = count;
    if (local_) serving_ = std::thread([this] { serve(); });
  }
  ~StandInSessionManager() {
    stop_ = true;
    if (serving_.joinable()) serving_.join();
    if (connection_) IceCloseConnection(connection_);
    if (listeners_) IceFreeListenObjs(listenerCount_, listeners_);
  }

  const std::string& address() const { return address_; }
  bool clientRegistered() const { return registered_; }
  bool dieSent() const { return died_; }
  bool shutdownCancelled() const { return cancelled_; }
  bool saveAnswered() const { return answered_; }
  bool saveSucceeded() const { return saved_; }
  void endSession() { endRequested_ = true; }

 private:
  static Status newClient(SmsConn sms, SmPointer self, unsigned long* mask, SmsCallbacks* callbacks, char**) {
    auto* manager = static_cast<StandInSessionManager*>(self);
    manager->sms_ = sms;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
            SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
            SmsGetPropertiesProcMask;
    callbacks->register_client = {[](SmsConn conn, SmPointer data, char* previous) -> Status {
                                    std::free(previous);
                                    char* id = SmsGenerateClientID(conn);
                                    SmsRegisterClientReply(conn, id);
                                    std::free(id);
                                    static_cast<StandInSessionManager*>(data)->registered_ = true;
                                    return 1;
                                  },
                                  self};
    callbacks->interact_request = {[](SmsConn conn, SmPointer, int) { SmsInteract(conn); }, self};
    callbacks->interact_done = {[](SmsConn, SmPointer data, Bool cancelShutdown) {
                                  if (cancelShutdown) static_cast<StandInSessionManager*>(data)->cancelled_ = true;
                                },
                                self};
    callbacks->save_yourself_request = {[](SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}, self};
    callbacks->save_yourself_phase2_request = {[](SmsConn conn, SmPointer) { SmsSaveYourselfPhase2(conn); }, self};
    callbacks->save_yourself_done = {[](SmsConn conn, SmPointer data, Bool success) {
                                       auto* manager = static_cast<StandInSessionManager*>(data);
                                       manager->saved_ = success;
                                       manager->answered_ = true;
                                       if (manager->cancelled_) return SmsShutdownCancelled(conn);
                                       SmsDie(conn);
                                       manager->died_ = true;
                                     },
                                     self};
    callbacks->close_connection = {[](SmsConn conn, SmPointer, int count, char** reasons) {
                                     SmFreeReasons(count, reasons);
                                     SmsCleanUp(conn);
                                   },
                                   self};
    callbacks->set_properties = {[](SmsConn, SmPointer, int count, SmProp** properties) {
                                   for (int i = 0; i < count; ++i) SmFreeProperty(properties[i]);
                                   std::free(properties);
                                 },
                                 self};
    callbacks->delete_properties = {[](SmsConn, SmPointer, int count, char** names) {
                                      for (int i = 0; i < count; ++i) std::free(names[i]);
                                      std::free(names);
                                    },
                                    self};
    callbacks->get_properties = {[](SmsConn conn, SmPointer) { SmsReturnProperties(conn, 0, nullptr); }, self};
    return 1;
  }

  void serve() {
    while (!stop_) {
      std::vector<pollfd> watched{{IceGetListenConnectionNumber(local_), POLLIN, 0}};
      if (connection_) watched.push_back({IceConnectionNumber(connection_), POLLIN, 0});
      if (::poll(watched.data(), watched.size(), 20) > 0) {
        if ((watched[0].revents & POLLIN) && !connection_) {
          IceAcceptStatus accepted;
          connection_ = IceAcceptConnection(local_, &accepted);
        } else if (watched.size() > 1 && watched[1].revents) {
          if (IceProcessMessages(connection_, nullptr, nullptr) == IceProcessMessagesIOError) {
            IceCloseConnection(std::exchange(connection_, nullptr));
            sms_ = nullptr;
          }
        }
      }
      if (sms_ && registered_ && endRequested_.exchange(false))
        SmsSaveYourself(sms_, SmSaveBoth, True, interactStyle_, False);
    }
  }

  const int interactStyle_;
  IceListenObj* listeners_ = nullptr;
  int listenerCount_ = 0;
  IceListenObj local_ = nullptr;
  std::string address_;
  IceConn connection_ = nullptr;
  SmsConn sms_ = nullptr;
  std::atomic<bool> registered_ = false, died_ = false, endRequested_ = false, stop_ = false, cancelled_ = false,
                    answered_ = false, saved_ = false;
  std::thread serving_;
};

// The built application under `manager`, with an export of a recording `seconds` long under way through the
// command line.
struct ExportAtTheSessionsEnd {
  ExportAtTheSessionsEnd(StandInSessionManager& manager, const std::string& name, int seconds = 8)
      : seconds(seconds) {
    if (manager.address().empty()) return;
    AppSettings::shared().setAllowMCP(true);
    const fs::path work = AppPaths::caches() / name;
    fs::create_directories(work / "out");
    const QString movie = QString::fromStdString((work / "take.mp4").string());
    if (!exporttest::makeRecording(movie, {.size = QStringLiteral("320x180"), .seconds = double(seconds),
                                           .audioTracks = 0}))
      return;
    const auto filed = CaptureStore::shared().addRecording(
        {.fileURL = movie.toStdString(), .duration = double(seconds), .pixelSize = {320, 180}, .hasMicrophone = false},
        QStringLiteral("Take"), std::nullopt);
    if (!filed) return;
    // A crop makes the export encode every frame, so it still runs when Die comes. Small and silent, it ends
    // within the application's wait even beside a busy loop on every core, where exports get a tenth of a core.
    if (!CaptureStore::shared().setVideoEdit(nlohmann::json::parse(R"({"crop": [[0.1, 0.1], [0.8, 0.8]]})"),
                                             filed->id))
      return;

    running.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SESSION_MANAGER"), QString::fromStdString(manager.address()));
    environment.insert(QStringLiteral("PICTAVO_LOG_STDERR"), QStringLiteral("1"));
    running.setProcessEnvironment(environment);
    running.start(builtApplication(), {QStringLiteral("--autostart")});
    if (!running.waitForStarted(30'000) || !eventually([&] { return manager.clientRegistered(); })) return;

    exported = work / "out" / "take.mp4";
    exporting.setProcessChannelMode(QProcess::MergedChannels);
    exporting.start(builtApplication(), {QStringLiteral("--cli"), QStringLiteral("record"), QStringLiteral("export"),
                                         QStringLiteral("--capture"), filed->id.toString(QUuid::WithoutBraces),
                                         QStringLiteral("--output"), QString::fromStdString(exported.string())});
    // The export is under way once its partial file stands in the folder that exports are rendered to.
    underWay = eventually([&] {
      std::error_code error;
      for (const auto& entry : fs::recursive_directory_iterator(QuickExport::quickExportsFolder(), error))
        if (entry.path().filename().string().find(".partial") != std::string::npos) return true;
      return false;
    });
  }
  std::string output() { return QString::fromLocal8Bit(running.readAll()).toStdString(); }
  // The export's file is the whole movie and the command said so.
  void expectExported() {
    ASSERT_TRUE(exporting.waitForFinished(60'000));
    EXPECT_EQ(exporting.exitCode(), 0) << exporting.readAll().toStdString();
    ASSERT_TRUE(fs::exists(exported)) << output();
    const auto streams = exporttest::probe(QString::fromStdString(exported.string()));
    const auto* video = exporttest::stream(streams, "video");
    ASSERT_TRUE(video) << output();
    EXPECT_NEAR(QString::fromStdString(video->value("duration", "0")).toDouble(), seconds, 0.2);
  }

  const int seconds;
  QProcess running, exporting;
  fs::path exported;
  bool underWay = false;
};

// Logging out while an export runs, where nobody may be asked: the application agrees, the manager sends Die at
// once, and the export is finished and in place before the application ends.
TEST(SessionEndX11Test, AnExportRunningWhenTheSessionManagerSendsDieIsFinished) {
  StandInSessionManager manager;
  ASSERT_FALSE(manager.address().empty()) << "no local ICE socket";
  ExportAtTheSessionsEnd session(manager, "session-end-die");
  ASSERT_TRUE(session.underWay) << session.output();
  manager.endSession();
  ASSERT_TRUE(eventually([&] { return manager.dieSent(); })) << session.output();

  ASSERT_TRUE(session.running.waitForFinished(60'000)) << session.output();
  EXPECT_EQ(session.running.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(session.running.exitCode(), 0) << session.output();
  session.expectExported();
}

// Where the user may be spoken to, an export (which may outlast any wait after Die) stops the logout: the save is
// reported as not done, the shutdown cancelled, and the application goes on with the export.
TEST(SessionEndX11Test, AnExportRunningWhenTheUserMayBeAskedStopsTheLogout) {
  StandInSessionManager manager(SmInteractStyleAny);
  ASSERT_FALSE(manager.address().empty()) << "no local ICE socket";
  // Long enough to be still running when the save request comes, on any machine.
  ExportAtTheSessionsEnd session(manager, "session-end-asked", 60);
  ASSERT_TRUE(session.underWay) << session.output();
  manager.endSession();
  ASSERT_TRUE(eventually([&] { return manager.saveAnswered(); })) << session.output();
  EXPECT_TRUE(manager.shutdownCancelled());
  EXPECT_FALSE(manager.saveSucceeded());
  EXPECT_FALSE(manager.dieSent());

  session.expectExported();
  EXPECT_EQ(session.running.state(), QProcess::Running) << "the session goes on, and the application with it";
  session.running.terminate();
  ASSERT_TRUE(session.running.waitForFinished(60'000)) << session.output();
  EXPECT_EQ(session.running.exitCode(), 0) << session.output();
}

}  // namespace
}  // namespace pictavo
