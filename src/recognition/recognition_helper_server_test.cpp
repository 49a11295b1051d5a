#include "recognition/recognition_helper_server.h"

#include "recognition/recognition_helper_child.h"
#include "recognition/recognition_helper_request.h"
#include "recognition/recognition_pixels.h"
#include "recognition/recognition_wire.h"
#include "recognition/test_executables.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace pictavo {
namespace {

using namespace std::chrono_literals;

TEST(RecognitionHelperServer, IdleTimeFromTheEnvironment) {
  const struct {
    std::optional<QString> value;
    double seconds;
  } rows[] = {{std::nullopt, 60}, {"", 60},    {" 5", 60},   {"5s", 60},  {"abc", 60},     {"5", 5},
              {"2.5", 2.5},       {"0", 0},    {"nan", 60},  {"inf", 60}, {"-5", 60},      {"86400", 86400},
              {"86401", 60},      {"5 ", 60}};
  for (const auto& row : rows)
    EXPECT_EQ(RecognitionHelper::idleSeconds(row.value), row.seconds) << row.value.value_or("(unset)").toStdString();
}

bool gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const auto state = line.find(") ");
  return state != std::string::npos && line[state + 2] == 'Z';
}

bool goneWithin(pid_t pid, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < deadline) {
    if (gone(pid)) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

TEST(RecognitionHelperServer, AnIdleChildEndsItself) {
  ::setenv("ORBENI_RECOGNIZE_IDLE", "0.3", 1);
  auto helper = RecognitionHelper::Helper::start(pictavo::testing::recognitionTestChild);
  ASSERT_TRUE(helper);
  bool closed = false;
  for (int i = 0; i < 40 && !closed; ++i) {
    (*helper)->waitForArrival(250ms);
    auto next = (*helper)->next();
    closed = std::holds_alternative<RecognitionHelper::Helper::Closed>(next);
  }
  EXPECT_TRUE(closed);
}

// A child kept from running past its idle time (at idle priority on a busy machine) with a reading sent meanwhile
// serves that reading instead of ending with it.
TEST(RecognitionHelperServer, AChildKeptFromRunningPastItsIdleTimeServesTheReadingSentMeanwhile) {
  ::setenv("ORBENI_RECOGNIZE_IDLE", "0.3", 1);
  auto helper = RecognitionHelper::Helper::start(pictavo::testing::recognitionTestChild);
  ASSERT_TRUE(helper);
  const auto nextMessage = [&](std::chrono::seconds limit) -> std::optional<RecognitionMessage> {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      (*helper)->waitForArrival(250ms);
      auto next = (*helper)->next();
      if (auto* message = std::get_if<RecognitionMessage>(&next)) return *message;
      if (std::holds_alternative<RecognitionHelper::Helper::Closed>(next)) return std::nullopt;
    }
    return std::nullopt;
  };
  const auto hello = nextMessage(60s);
  ASSERT_TRUE(hello && hello->kind == RecognitionMessage::Kind::hello);
  ASSERT_EQ(::kill((*helper)->pid(), SIGSTOP), 0);
  QImage image(30, 20, QImage::Format_RGB32);
  image.fill(qRgb(1, 2, 3));
  const auto request = RecognitionHelper::Request::make(image);
  ASSERT_TRUE(request);
  RecognitionMessage read = RecognitionMessage::make(RecognitionMessage::Kind::read, 1);
  read.image = request->pixels;
  ASSERT_TRUE((*helper)->send(read, RecognitionPixelLayout::bytes(request->packed)));
  // Its idle time passes while it cannot run.
  const auto idleOver = std::chrono::steady_clock::now() + 1s;
  while (std::chrono::steady_clock::now() < idleOver) std::this_thread::sleep_for(50ms);
  ASSERT_EQ(::kill((*helper)->pid(), SIGCONT), 0);
  std::optional<RecognitionMessage> answer;
  while ((answer = nextMessage(60s)) && answer->kind == RecognitionMessage::Kind::progress) {
  }
  ASSERT_TRUE(answer) << "the child ended with the reading unserved";
  ASSERT_EQ(answer->kind, RecognitionMessage::Kind::result);
  ASSERT_TRUE(answer->result);
  EXPECT_EQ(answer->result->plainText(), QStringLiteral("30x20 ff010203"));
  // Idle again afterwards, it ends itself.
  EXPECT_FALSE(nextMessage(60s));
  EXPECT_TRUE(goneWithin((*helper)->pid(), 10s));
}

TEST(RecognitionHelperServer, TheChildEndsWhenTheApplicationDies) {
  // A go-between process starts the child and dies once the child has said hello (so it is watching); the
  // child's input stays open here.
  int input[2], output[2], report[2];
  ASSERT_EQ(::pipe(input), 0);
  ASSERT_EQ(::pipe(output), 0);
  ASSERT_EQ(::pipe(report), 0);
  ::setenv("ORBENI_RECOGNIZE_IDLE", "600", 1);
  const pid_t between = ::fork();
  if (between == 0) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    char* argv[] = {const_cast<char*>("child"), nullptr};
    pid_t child = 0;
    posix_spawn(&child, pictavo::testing::recognitionTestChild, &actions, nullptr, argv, environ);
    (void)!::write(report[1], &child, sizeof child);
    ::close(output[1]);
    char hello = 0;
    (void)!::read(output[0], &hello, 1);
    ::_exit(0);
  }
  ::close(output[1]);
  pid_t child = 0;
  ASSERT_EQ(::read(report[0], &child, sizeof child), ssize_t(sizeof child));
  ::waitpid(between, nullptr, 0);
  EXPECT_TRUE(goneWithin(child, 5s));
  ::close(input[1]);
  ::close(input[0]);
  ::close(output[0]);
}

// Fields of /proc/<pid>/stat after the command name, from field 3 (the state) on.
std::vector<std::string> statFields(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::istringstream rest(line.substr(line.rfind(") ") + 2));
  std::vector<std::string> fields;
  for (std::string field; rest >> field;) fields.push_back(field);
  return fields;
}

TEST(RecognitionHelperServer, ABackgroundChildRunsAtIdlePriorityAndLowestNice) {
  ::setenv("ORBENI_RECOGNIZE_IDLE", "600", 1);
  const struct {
    RecognitionHelper::HelperPriority priority;
    std::string policy, nice;
  } rows[] = {{RecognitionHelper::HelperPriority::user, "0", std::to_string(::getpriority(PRIO_PROCESS, 0))},
              {RecognitionHelper::HelperPriority::background, std::to_string(SCHED_IDLE), "19"}};
  for (const auto& row : rows) {
    auto helper = RecognitionHelper::Helper::start(pictavo::testing::recognitionTestChild, row.priority);
    ASSERT_TRUE(helper);
    EXPECT_EQ((*helper)->priority(), row.priority);
    bool hello = false;
    for (int i = 0; i < 240 && !hello; ++i) {
      (*helper)->waitForArrival(250ms);
      hello = std::holds_alternative<RecognitionMessage>((*helper)->next());
    }
    ASSERT_TRUE(hello);
    const auto fields = statFields((*helper)->pid());
    ASSERT_GT(fields.size(), 38u);
    EXPECT_EQ(fields[38], row.policy);  // field 41, the scheduling policy
    EXPECT_EQ(fields[16], row.nice);    // field 19
    (*helper)->end();
  }
}

}  // namespace
}  // namespace pictavo
