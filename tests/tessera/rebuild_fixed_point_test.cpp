// A rebuilt image is a fixed point of decoding and rebuilding: images whose
// leaves decode the same once rebuilt share one leaf at the first rebuild
// already, so that saving twice gives the same bytes; and the rebuilt image
// decodes to the fields of the image it was built from. The inputs are those
// of the editor's rebuild fuzz target (fuzz/corpus/rom_form): byte 0 picks
// the size (bit 0) and the model (bits 1-3), the rest is the image. Whole
// images with their topology files go through srominfo end to end.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "device_list.h"
#include "editor_state.h"
#include "strfmt.h"
#include "support/model_fixture.h"
#include "support/rebuild_fields.h"
#include "support/run_program.h"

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

class RebuildFixedPoint : public ModelFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(RebuildFixedPoint, TheFirstRebuildIsTheFixedPoint) {
  const std::vector<std::uint8_t> input = Base64(GetParam());
  ASSERT_FALSE(input.empty());
  const bool big = input[0] & 1;
  const std::uint16_t code = DeviceCodes[(input[0] >> 1) % DeviceCodes.size()]->code;
  SromImage image{};
  std::copy_n(input.begin() + 1, std::min(input.size() - 1, big ? image.size() : std::size_t{128}),
              image.begin());
  const std::vector<std::uint16_t> codes(std::clamp<std::size_t>(image[19], 1, 8), code);

  rebuild_fields::Decoding decoded, again;
  rebuild_fields::Decode(decoded, image, codes, big);
  ASSERT_TRUE(decoded.decoded) << decoded.report.dump(1);
  SromImage first{};
  ASSERT_TRUE(WriteROMForm(decoded.flags, decoded.info, first)) << ui.Text();
  const int firstBig = decoded.flags.BigSROM;
  rebuild_fields::Decode(again, first, codes, firstBig);
  ASSERT_TRUE(again.decoded) << again.report.dump(1);
  const bool said = rebuild_fields::ErrorSaid(decoded.report);
  EXPECT_EQ(rebuild_fields::KeptFields(again.report, said).dump(1),
            rebuild_fields::KeptFields(decoded.report, said).dump(1))
      << decoded.report["messages"].dump(1);
  SromImage second{};
  ASSERT_TRUE(WriteROMForm(again.flags, again.info, second)) << ui.Text();
  EXPECT_EQ(std::vector<std::uint8_t>(second.begin(), second.begin() + 128),
            std::vector<std::uint8_t>(first.begin(), first.begin() + 128));
  EXPECT_EQ(again.flags.BigSROM, firstBig);
}

INSTANTIATE_TEST_SUITE_P(
    FuzzInputs, RebuildFixedPoint,
    ::testing::Values(
        "RAAIBIIDAAAAAAAAAAAAAAAAGwEFCQAAADYAADAAAAAAAAAAAAAABAAAADUAIB4AAAAIBIYD",
        "BhUQAGkHAAAAAAAAAAAAAADwAAQCAAAAAAAABBgAaCEAAgAACIYDAAAAAAAAAAAAAAAAAAiOAw=="));

// A whole image, its topology file, and what decoding it must say about
// what it could not take (none: it must say nothing of the kind).
struct WholeImage {
  const char* name;
  const char* base64;
  const char* topology;
  const char* said;
  const char* notSaid;
  bool pointerKept;  // the CIS pointer comes back as it was
};

void PrintTo(const WholeImage& image, std::ostream* out) {
  *out << image.name;
}

class RebuildSameFields : public ::testing::TestWithParam<WholeImage> {};

std::string ImageText(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  for (std::uint8_t byte : bytes) text += StrPrintf("%02x\n", byte);
  return text;
}

bool Says(const nlohmann::json& doc, const std::string& text) {
  for (const nlohmann::json& message : doc["messages"])
    if (message["text"].get<std::string>().find(text) != std::string::npos) return true;
  return false;
}

// srominfo IMAGE, srominfo --rebuild OUT IMAGE, srominfo OUT: the same
// fields, and the first decoding says what the rebuild cannot keep.
TEST_P(RebuildSameFields, DecodeRebuildDecode) {
  const WholeImage& c = GetParam();
  TempDir dir;
  WriteFile(dir / "image.txt", ImageText(Base64(c.base64)));
  WriteFile(dir / "image.top", c.topology);
  WriteFile(dir / "out.top", c.topology);
  auto srominfo = [&](std::vector<std::string> args) {
    return RunProgram({.program = SROMINFO_PATH,
                       .args = std::move(args),
                       .cwd = dir.path(),
                       .unset_env = {"SROM_MACHINE"}});
  };
  const ProgramResult before = srominfo({"--json", "image.txt"});
  ASSERT_EQ(before.exit_code, 0) << before.out << before.err;
  const ProgramResult rebuilt = srominfo({"--rebuild", "out.txt", "image.txt"});
  ASSERT_EQ(rebuilt.exit_code, 0) << rebuilt.out << rebuilt.err;
  const ProgramResult after = srominfo({"--json", "out.txt"});
  ASSERT_EQ(after.exit_code, 0) << after.out << after.err;
  const nlohmann::json first = nlohmann::json::parse(before.out);
  const nlohmann::json second = nlohmann::json::parse(after.out);
  const bool said = rebuild_fields::ErrorSaid(first);
  EXPECT_EQ(rebuild_fields::KeptFields(second, said).dump(1),
            rebuild_fields::KeptFields(first, said).dump(1));
  if (c.said) {
    EXPECT_TRUE(Says(first, c.said)) << first["messages"].dump(1);
  }
  if (c.notSaid) {
    EXPECT_FALSE(Says(first, c.notSaid)) << first["messages"].dump(1);
  }
  if (c.pointerKept) {
    EXPECT_EQ(second["RomStr"]["idBlock"]["cisPointer"], first["RomStr"]["idBlock"]["cisPointer"]);
  }
  EXPECT_EQ(second["messages"], nlohmann::json::array());
}

INSTANTIATE_TEST_SUITE_P(
    Images, RebuildSameFields,
    ::testing::Values(
        // A QS6700 cannot have a modem: the modem bit of byte 14 is said to
        // be ignored; the SROM tuples pointer is kept whole (12345002h).
        WholeImage{
            "ModemWithoutSecondFunction",
            "ERAAZwJQNBIAAAAAAAABAJQABAEAAAAAAAAAHgAAAAgfAgAInkACCRCAAAAAAAAAAAAAAAAAAAAAAAAA"
            "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
            "AAAAAAAA0Q8=",
            "0009\n",
            "The modem function is enabled in the ID block, but no controller of this SROM "
            "has one. Modem data ignored.",
            nullptr, true},
        // Device number 132 (84h) in the table of two QS6900s: said, and
        // taken as 4, which the rebuild writes.
        WholeImage{
            "TableDeviceNumberAbove31",
            "ERAAaQcAAAAAAAAAAAAAAPAABAIAAAAAAACEIQAFIQAAAAgDhgIADwgFAIwCRAEAP38IAA8IBQCIBAMP"
            "CAkAbQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
            "AAAAAAAAv6o=",
            "2019\n2019\n",
            "Illegal device number 132 in entry #0 of the controller table. Device number 4 "
            "taken.",
            nullptr, true},
        // An illegal CIS pointer (address space 1) is dropped, as the
        // decoding says; it needs no newer format.
        WholeImage{
            "IllegalCisPointer",
            "ERAAZwEAAAAAAAAAAAAAAD0AAQEAAAAAAAAAHgAAAAgfAgAInkACCRCAAAAAAAAAAAAAAAAAAAAAAAAA"
            "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
            "AAAAAAAAOVc=",
            "0009\n", "Illegal Cardbus CIS pointer field", "The format version is 1", false},
        // The table of one QS6700 with device number 250 (FAh): said, and
        // written 0.
        WholeImage{
            "OneControllerTableDeviceNumber",
            "ERAAZwAAAAAAAAAAAAAAAGAABAEAAAAAAAD6HgAAAAgfAgAInkACCRCAAAAAAAAAAAAAAAAAAAAAAAAA"
            "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
            "AAAAAAAAJkY=",
            "0009\n",
            "Illegal device number 250 in the controller table of one controller. Device "
            "number 0 taken.",
            nullptr, true},
        // No address space in byte 4, yet bytes 5-7 hold 50h 34h 12h: said,
        // and no pointer is written back.
        WholeImage{
            "CisPointerWithoutAddressSpace",
            "ERAAZwBQNBIAAAAAAAAAADsABAEAAAAAAAAAHgAAAAgfAgAInkACCRCAAAAAAAAAAAAAAAAAAAAAAAAA"
            "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
            "AAAAAAAAkME=",
            "0009\n",
            "The Cardbus CIS pointer has no address space (byte 4 is 0). Bytes 5-7 ignored.",
            nullptr, false}),
    [](const ::testing::TestParamInfo<WholeImage>& info) { return std::string(info.param.name); });

}  // namespace
