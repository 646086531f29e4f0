// The fixture of the info-leaf tests of one controller model: the model
// fixture (support/model_fixture.h) with devices of the model made new or
// decoded from a leaf, and the same with one row of a table of cases for
// TEST_P. A row that needs the layout or the scripted answers set before
// the test says so with a member Prepare(layout, ui).
//
//   using QS6601Test = LeafFixture<0x0014>;
//   using QS6601RoundTrip = LeafCases<0x0014, RoundTripCase>;
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "device.h"
#include "device_list.h"
#include "leaf_layout.h"
#include "media_block.h"
#include "support/leaf_images.h"
#include "support/model_fixture.h"
#include "support/script_model_ui.h"

using Lines = std::vector<std::string>;

// The leaf of the only controller of a one-controller SROM.
inline constexpr std::uint16_t kLeafAt = 30;
// What an image holds where nothing was written.
inline constexpr std::uint8_t kUntouched = 0xEE;

inline const std::string kIllegalOffset = "error: Illegal offset value";

// The devices of the model of controller code `Code`.
template <std::uint16_t Code>
class LeafFixture : public ModelFixture {
 protected:
  std::unique_ptr<tessera::Device> NewDevice() {
    std::unique_ptr<tessera::Device> device = tessera::MakeDevice(Code, 0);
    EXPECT_NE(device, nullptr);
    return device;
  }
  // A device holding `leaf`, decoded at kLeafAt; the log is cleared after.
  std::unique_ptr<tessera::Device> Decoded(const Bytes& leaf) {
    std::unique_ptr<tessera::Device> device = NewDevice();
    EXPECT_EQ(device->ParseInfoLeaf(layout, ImageWith(kLeafAt, leaf), kLeafAt), 1);
    EXPECT_EQ(ui.log, Lines{});
    ui.Clear();
    return device;
  }
};

// The same with a row of `Case` (GetParam()).
template <std::uint16_t Code, class Case>
class LeafCases : public LeafFixture<Code>, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    LeafFixture<Code>::SetUp();
    if constexpr (requires(const Case& c, tessera::LeafLayout& layout, ScriptModelUi& ui) {
                    c.Prepare(layout, ui);
                  })
      this->GetParam().Prepare(this->layout, this->ui);
  }
};

// An operation that a model's block or device lacks: it reports `text`, the
// operation's name, and returns 0 (`call` returns the operation's result).
struct MissingCase {
  const char* text;
  std::function<long(tessera::MediaBlock&)> call;
  friend void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.text; }
};
struct DeviceMissingCase {
  const char* text;
  std::function<long(tessera::Device&)> call;
  friend void PrintTo(const DeviceMissingCase& c, std::ostream* os) { *os << c.text; }
};
