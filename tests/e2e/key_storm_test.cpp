// Random keystrokes at each of the four programs on a copy of the demo
// office (see key_storm.h): no crash, no hang, and afterwards the kit's
// check finds the office sound.
//
// A short storm by default. QX_KEY_STORM_SECONDS sets the seconds per
// program and QX_KEY_STORM_SEED the seed, for a long run in a build
// configured with -DQX_SANITIZE=ON (./qx test --sanitize makes one in
// build-sanitize), one program per process so that they run side by side:
//
//   QX_KEY_STORM_SECONDS=1800 build-sanitize/tests/e2e_key_storm_test --gtest_filter='*/TaxReturns'
//
// Each program's figures are printed and kept as test properties.
#include "key_storm.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "demo_office.h"

namespace {

constexpr int kDefaultSeconds = 4;
// The station of each program, each kind of the demo's terminals once at
// least: xterm (terminal numbers 0 to 23), PC colour screen (28 to 31),
// VT100 (24 to 27).
constexpr int kTerminals[4] = {20, 28, 24, 21};

long setting(const char* name, long fallback) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] == 0) return fallback;
  return std::strtol(value, nullptr, 10);
}

class KeyStormTest : public testing::TestWithParam<int> {};

TEST_P(KeyStormTest, TheProgramSurvivesAndTheOfficeStaysSound) {
  const int program = GetParam();
  DemoOffice office;
  KeyStormSettings settings;
  settings.program = program;
  settings.seconds = static_cast<int>(setting("QX_KEY_STORM_SECONDS", kDefaultSeconds));
  settings.seed = static_cast<uint64_t>(setting("QX_KEY_STORM_SEED", 1000 + program));
  settings.terminal = kTerminals[program];

  const KeyStormFigures figures = run_key_storm(office, settings);
  const std::string line = summary(kStormPrograms[program], figures, settings.seconds);
  std::printf("%s\n", line.c_str());
  for (const std::string& prompt : figures.prompts) std::printf("  seen: %s\n", prompt.c_str());
  RecordProperty("figures", line);
  for (const StormFailure& failure : figures.failures) ADD_FAILURE() << describe(failure);
  EXPECT_GT(figures.storm_keys, 0);

  std::string report;
  EXPECT_EQ(office.check(&report), 0) << report;
}

std::string program_name(const testing::TestParamInfo<int>& info) {
  static const char* const kNames[] = {"EmployeeHistory", "TaxReturns", "W2s1099s",
                                       "SystemDefaults"};
  return kNames[info.param];
}

INSTANTIATE_TEST_SUITE_P(FourPrograms, KeyStormTest, testing::Range(0, 4), program_name);

}  // namespace
