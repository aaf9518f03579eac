#include <gtest/gtest.h>

#include "lua/ManagerClass.h"

TEST(Statistics, Text) {
  const double d[9] = {0.125, 0.125, 0.25, 0, 0.25, 0, 0.125, 0, 0.125};
  EXPECT_EQ(StatisticsText(3, 2, 1, d),
            "CASHE size=      : 00000003\n"
            "VirtualVoices=   : 00000002 (1)\n"
            "UserInput_T      : 0012.500\n"
            "UserCalc_T       : 0012.500\n"
            "Rendering_T      : 0025.000\n"
            "UpdateAudio_T    : 0000.000\n"
            "scene_T          : 0025.000\n"
            "UserLuaEvents_T  : 0000.000\n"
            "RTI_T            : 0012.500\n"
            "Timers_T         : 0012.500\n");
}

TEST(Statistics, ZeroDurationsAndWideCounts) {
  const double zero[9] = {};
  const std::string text = StatisticsText(123456789, 0, 0, zero);
  EXPECT_NE(text.find("CASHE size=      : 123456789\n"), std::string::npos);
  EXPECT_NE(text.find("Timers_T         : 0000.000\n"), std::string::npos);
  EXPECT_EQ(text.find("nan"), std::string::npos);
  EXPECT_EQ(text.find("inf"), std::string::npos);
}

TEST(Statistics, UserDataRefreshHasNoLine) {
  // All of the pass spent refreshing UserData: every share is zero.
  const double d[9] = {0, 0, 0, 0, 0, 0, 0, 1.0, 0};
  const std::string text = StatisticsText(0, 0, 0, d);
  EXPECT_EQ(text.find("100.000"), std::string::npos);
}
