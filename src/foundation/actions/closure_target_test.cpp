#include "foundation/actions/closure_target.h"

#include <QAction>

#include <gtest/gtest.h>

#include <memory>

namespace pictavo {
namespace {

TEST(ClosureTargetTest, RunsTheLatestHandlerOfAControl) {
  ClosureTarget target;
  QAction action;
  int first = 0;
  int second = 0;
  target.attach(&action, [&] { ++first; });
  target.attach(&action, [&] { ++second; });
  action.trigger();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

TEST(ClosureTargetTest, ForgetsReleasedControlsAtTheNextAttach) {
  ClosureTarget target;
  auto gone = std::make_unique<QAction>();
  target.attach(gone.get(), [] {});
  gone.reset();
  QAction kept;
  target.attach(&kept, [] {});
  EXPECT_EQ(target.registeredCount(), 1u);
}

TEST(ClosureTargetTest, IgnoresControlsItDoesNotKnow) {
  ClosureTarget target;
  QAction stranger;
  int runs = 0;
  QAction known;
  target.attach(&known, [&] { ++runs; });
  target.fireFor(&stranger);
  target.fireFor(nullptr);
  EXPECT_EQ(runs, 0);
}

TEST(ClosureTargetTest, OneClosureTargetRunsItsClosure) {
  int runs = 0;
  ClosureTarget target([&] { ++runs; });
  QAction item;
  QObject::connect(&item, &QAction::triggered, &target, &ClosureTarget::invoke);
  item.trigger();
  target.invoke();
  EXPECT_EQ(runs, 2);
}

TEST(ClosureTargetTest, ConnectsANamedSignal) {
  ClosureTarget target;
  QAction action;
  action.setCheckable(true);
  int runs = 0;
  target.attach(&action, [&] { ++runs; }, SIGNAL(toggled(bool)));
  action.setChecked(true);
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace pictavo
