// The common set-up of a controller-model test: the layout the codecs work
// in at its start values, and a scripted seam that records every message box
// and answers every question.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "device.h"
#include "device_list.h"
#include "leaf_layout.h"
#include "support/script_model_ui.h"

class ModelFixture : public ::testing::Test {
 protected:
  void SetUp() override { layout = {}; }

  ScriptModelUi ui;
  // The layout handed to the codecs (a 1K image without a Magic Packet block,
  // MinFormat 1).
  tessera::LeafLayout layout;
};
