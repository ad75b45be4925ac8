// The heap headroom of every program on the demo installation: each of the
// four programs runs in this process through the dispatcher on a station of
// a fresh demo, and is walked through its largest step. After its
// initialisation (files opened, screens loaded, waiting at its menu) it
// must still be able to get 8 KB in one piece: that is what the windows,
// the select lists and the report layouts of its dialogs take from the
// heap later. The figures are printed for every program.
#include "program_headroom.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "built_demo.h"

namespace {

constexpr uint16_t kNeededInOnePiece = 8192;

void print_figures(const ProgramHeadroom& figures) {
  std::printf("%s (%s)\n", figures.title.c_str(), figures.program.c_str());
  for (const HeadroomFigure& figure : figures.figures) {
    std::printf("  %-22s free %5u, largest block %5u\n", figure.label.c_str(),
                figure.headroom.free_bytes, figure.headroom.largest_block);
  }
  std::printf("  %-22s free %5u, largest block %5u\n", "lowest at any wait",
              figures.lowest.free_bytes, figures.lowest.largest_block);
}

// One demo for the whole suite: the walks only print to files of their
// own and change no record.
class HeapHeadroomTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { demo_ = new BuiltDemo; }
  static void TearDownTestSuite() {
    delete demo_;
    demo_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(demo_->built()) << demo_->failure(); }

  static std::string installation() { return demo_->installation(); }

 private:
  static BuiltDemo* demo_;
};

BuiltDemo* HeapHeadroomTest::demo_ = nullptr;

TEST_F(HeapHeadroomTest, EveryProgramKeepsEightKilobytesAfterItsInitialisation) {
  for (const HeadroomWalk& walk : demo_headroom_walks()) {
    const ProgramHeadroom figures = measure_headroom(installation(), walk);
    print_figures(figures);
    EXPECT_TRUE(figures.error.empty()) << walk.program << ": " << figures.error;
    ASSERT_FALSE(figures.figures.empty()) << walk.program << " never waited at its menu";
    EXPECT_GE(figures.at_menu().largest_block, kNeededInOnePiece)
        << walk.program << " has " << figures.at_menu().largest_block
        << " bytes in one piece after its initialisation";
    // Quit hands on to the module menu.
    EXPECT_NE(figures.next_program.find("QXPR0002.OVR"), std::string::npos)
        << walk.program << " handed on " << figures.next_program;
  }
}

// A walk that no longer fits its program (a prompt changed) must say where
// and leave the program instead of typing on blindly or waiting for ever;
// the program after it is measured as if nothing had happened.
TEST_F(HeapHeadroomTest, AWalkThatDoesNotFitSaysWhereAndLeavesTheProgram) {
  const std::vector<HeadroomWalk> walks = demo_headroom_walks();
  HeadroomWalk broken = walks.back();
  broken.steps[1].prompt = "A prompt no program shows";
  const ProgramHeadroom figures = measure_headroom(installation(), broken);
  EXPECT_NE(figures.error.find("step 2 waits for \"A prompt no program shows\""),
            std::string::npos)
      << figures.error;
  // The screen it stopped at comes with the error.
  EXPECT_NE(figures.error.find("Maple Street Hardware Co."), std::string::npos) << figures.error;
  EXPECT_EQ(figures.figures.size(), 1u);

  const ProgramHeadroom next = measure_headroom(installation(), walks.front());
  EXPECT_TRUE(next.error.empty()) << next.error;
  EXPECT_GE(next.at_menu().largest_block, kNeededInOnePiece);
}

}  // namespace
