// The common set-up of a controller-model test: the tables, lists and
// prototypes built afresh, the editor flags at their start values, and a
// scripted seam that records every message box and answers every question.
#pragma once

#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "device.h"
#include "device_list.h"
#include "editor_flags.h"
#include "support/script_model_ui.h"
#include "utildefs.h"

class ModelFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    InitDevList();
    MinFormat = 1;
    EnableMagicMode = 0;
    CanAddMagicBlock = 0;
    BigSROM = 0;
  }
  void TearDown() override { FreeDevList(); }

  ScriptModelUi ui;
};
