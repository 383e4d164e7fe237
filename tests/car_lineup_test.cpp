/*
 * Checks stepping through a line-up by index and choosing from it. Each row steps two separate
 * line-ups from the same start, one forward and one back, so neither sees the other's result. The
 * chosen index is static and outlives every line-up, so its test sets it to -1 before and after.
 */
#include "core/car_lineup.h"

#include <gtest/gtest.h>

namespace drift {
namespace {

TEST(CarLineupTest, NextAndPreviousWrapAtBothEnds) {
  struct Case {
    std::int32_t count, start, afterNext, afterPrevious;
  } cases[] = {
      {20, 0, 1, 19},  {20, 19, 0, 18}, {20, 7, 8, 6}, {20, -3, 0, 19},  // out of range below
      {20, 25, 0, 19},                                                   // out of range above
      {1, 0, 0, 0},    {0, 4, 4, 4},  // an empty line-up does nothing
  };
  // An index out of range is not stepped from: with 20 cars, both -3 and 25 go to 0 on next and to
  // 19 on previous.
  for (const auto& c : cases) {
    CarLineup next, previous;
    next.carCount = previous.carCount = c.count;
    next.selectedCarIndex = previous.selectedCarIndex = c.start;
    next.nextCar();
    previous.previousCar();
    EXPECT_EQ(next.selectedCarIndex, c.afterNext) << c.count << " " << c.start;
    EXPECT_EQ(previous.selectedCarIndex, c.afterPrevious) << c.count << " " << c.start;
  }
}

TEST(CarLineupTest, ChosenCarOutlivesTheLineup) {
  CarLineup::chosenCarIndex = -1;
  {
    CarLineup lineup;
    lineup.nextCar();
    lineup.nextCar();
    lineup.chooseCar();
  }
  EXPECT_EQ(CarLineup::chosenCarIndex, 2);
  CarLineup::chosenCarIndex = -1;
}

}  // namespace
}  // namespace drift
