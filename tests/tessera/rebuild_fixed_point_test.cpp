// A rebuilt image is a fixed point of decoding and rebuilding: images whose
// leaves decode the same once rebuilt share one leaf at the first rebuild
// already, so that saving twice gives the same bytes. The inputs are those
// of the editor's rebuild fuzz target (fuzz/corpus/rom_form): byte 0 picks
// the size (bit 0) and the model (bits 1-3), the rest is the image.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "device_list.h"
#include "editor_state.h"
#include "support/model_fixture.h"

using namespace tessera;

namespace {

std::vector<std::uint8_t> Base64(const std::string& text) {
  static const std::string digits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<std::uint8_t> bytes;
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    const std::size_t value = digits.find(c);
    if (value == std::string::npos) continue;
    bits = (bits << 6) | static_cast<unsigned>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes.push_back(static_cast<std::uint8_t>((bits >> count) & 0xFF));
    }
  }
  return bytes;
}

class RebuildFixedPoint : public ModelFixture, public ::testing::WithParamInterface<const char*> {
 protected:
  // Decodes as Read Device does (read-only, every question answered No).
  bool Decode(const SromImage& image, std::uint16_t code, std::size_t count, bool big,
              DeviceList& devices, RomStr& info) {
    flags = {};
    flags.BigSROM = big;
    devices.clear();
    for (std::size_t i = 0; i < count; ++i) devices.push_back(MakeDevice(code, 0));
    InitROMInfo(info);
    info.devices = &devices;
    SromImage copy = image;
    return GetROMForm(flags, copy, info) != 0;
  }
  EditorFlags flags;
};

TEST_P(RebuildFixedPoint, TheFirstRebuildIsTheFixedPoint) {
  const std::vector<std::uint8_t> input = Base64(GetParam());
  ASSERT_FALSE(input.empty());
  const bool big = input[0] & 1;
  const std::uint16_t code = PreDefDevs[(input[0] >> 1) % PreDefDevs.size()]->code;
  SromImage image{};
  std::copy_n(input.begin() + 1, std::min(input.size() - 1, big ? image.size() : std::size_t{128}),
              image.begin());
  const std::size_t count = std::clamp<std::size_t>(image[19], 1, 8);

  DeviceList devices, again;
  RomStr info, info2;
  ASSERT_TRUE(Decode(image, code, count, big, devices, info)) << ui.Text();
  SromImage first{};
  ASSERT_TRUE(WriteROMForm(flags, info, first)) << ui.Text();
  const int firstBig = flags.BigSROM;
  ASSERT_TRUE(Decode(first, code, count, firstBig, again, info2)) << ui.Text();
  SromImage second{};
  ASSERT_TRUE(WriteROMForm(flags, info2, second)) << ui.Text();
  EXPECT_EQ(std::vector<std::uint8_t>(second.begin(), second.begin() + 128),
            std::vector<std::uint8_t>(first.begin(), first.begin() + 128));
  EXPECT_EQ(flags.BigSROM, firstBig);
}

INSTANTIATE_TEST_SUITE_P(
    FuzzInputs, RebuildFixedPoint,
    ::testing::Values(
        "RAAIBIIDAAAAAAAAAAAAAAAAGwEFCQAAADYAADAAAAAAAAAAAAAABAAAADUAIB4AAAAIBIYD",
        "BhUQAGkHAAAAAAAAAAAAAADwAAQCAAAAAAAABBgAaCEAAgAACIYDAAAAAAAAAAAAAAAAAAiOAw=="));

}  // namespace
