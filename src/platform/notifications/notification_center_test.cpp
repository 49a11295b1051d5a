#include "platform/notifications/notification_center.h"

#include <gtest/gtest.h>

#include <thread>

namespace pictavo {
namespace {

TEST(NotificationCenterTest, DeliversSynchronouslyToObserversOfTheNameInOrder) {
  NotificationCenter center;
  std::vector<QString> heard;
  auto a = center.addObserver(QStringLiteral("Orbeni.A"), [&](const Notification& n) {
    heard.push_back(QStringLiteral("a:") + n.userInfo.value(QStringLiteral("k")).toString());
  });
  auto all = center.addObserver({}, [&](const Notification& n) { heard.push_back(QStringLiteral("all:") + n.name); });
  auto b = center.addObserver(QStringLiteral("Orbeni.B"), [&](const Notification&) { heard.push_back(QStringLiteral("b")); });

  center.post(QStringLiteral("Orbeni.A"), {}, {{QStringLiteral("k"), QStringLiteral("v")}});
  EXPECT_EQ(heard, (std::vector<QString>{QStringLiteral("a:v"), QStringLiteral("all:Orbeni.A")}));
}

TEST(NotificationCenterTest, AnEndedObservationHearsNothingMore) {
  NotificationCenter center;
  int calls = 0;
  {
    auto observation = center.addObserver(QStringLiteral("n"), [&](const Notification&) { ++calls; });
    center.post(QStringLiteral("n"));
  }
  center.post(QStringLiteral("n"));
  EXPECT_EQ(calls, 1);
}

TEST(NotificationCenterTest, AnObserverRemovedDuringAPostIsNotCalled) {
  NotificationCenter center;
  NotificationCenter::Observation second;
  bool secondCalled = false;
  auto first = center.addObserver(QStringLiteral("n"), [&](const Notification&) { second.reset(); });
  second = center.addObserver(QStringLiteral("n"), [&](const Notification&) { secondCalled = true; });
  center.post(QStringLiteral("n"));
  EXPECT_FALSE(secondCalled);
}

TEST(NotificationCenterTest, AnObserverAddedDuringAPostHearsOnlyTheNextOne) {
  NotificationCenter center;
  int lateCalls = 0;
  NotificationCenter::Observation late;
  auto first = center.addObserver(QStringLiteral("n"), [&](const Notification&) {
    if (!late.active()) late = center.addObserver(QStringLiteral("n"), [&](const Notification&) { ++lateCalls; });
  });
  center.post(QStringLiteral("n"));
  EXPECT_EQ(lateCalls, 0);
  center.post(QStringLiteral("n"));
  EXPECT_EQ(lateCalls, 1);
}

TEST(NotificationCenterTest, DeliveryHappensOnThePostingThread) {
  NotificationCenter center;
  std::thread::id deliveredOn;
  auto observation = center.addObserver(QStringLiteral("n"), [&](const Notification&) {
    deliveredOn = std::this_thread::get_id();
  });
  std::thread::id postedOn;
  std::thread poster([&] {
    postedOn = std::this_thread::get_id();
    center.post(QStringLiteral("n"));
  });
  poster.join();
  EXPECT_EQ(deliveredOn, postedOn);
}

}  // namespace
}  // namespace pictavo
