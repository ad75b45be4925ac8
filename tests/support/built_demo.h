// The kit's demo installation, built into a directory of its own for the
// tests of one suite (building it takes a while, so a suite makes it once
// in SetUpTestSuite and its tests share it). It goes with the object.
//
//   static void SetUpTestSuite() { demo_ = new BuiltDemo; }
//   void SetUp() override { ASSERT_TRUE(demo_->built()) << demo_->failure(); }
#pragma once

#include <string>

#include "temp_dir.h"

class BuiltDemo {
 public:
  BuiltDemo();

  bool built() const { return built_; }
  // Why it was not built: the reason and every problem of the sources.
  const std::string& failure() const { return failure_; }
  // The installation directory, ending in '/'.
  std::string installation() const { return dir_.file("demo/"); }

 private:
  TempDir dir_;
  bool built_ = false;
  std::string failure_;
};
