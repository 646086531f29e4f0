// Arbitrary images decoded into the editor state as Read Device decodes
// them (read-only, every question answered No), rebuilt, and decoded and
// rebuilt again.
//
// Input: byte 0 picks the SROM size (bit 0: 4K) and the controllers' model
// (bits 1-3, one of the eight codes for every controller); the rest is the
// image (zero-filled to 512). The controller count is taken from the image
// (byte 19, at most 8), so that the header check passes as often as it can.
// Checked on every input: nothing is read or written outside the image
// (AddressSanitizer), and an image rebuilt from decoded data decodes again
// and rebuilds to the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "device_list.h"
#include "editor_state.h"
#include "model_ui.h"
#include "switch.h"

namespace {

struct Exit {};

class FuzzUi final : public ModelUi {
 public:
  void Error(std::string_view) override {}
  bool Prompt(std::string_view) override { return false; }
  void Information(std::string_view) override {}
  void Warning(std::string_view) override {}
  bool SaveAsBigSrom() override { return false; }
  Answer AskInformation(std::string_view) override { return Answer::kNo; }
  bool TuplesInSrom() override { return false; }
  [[noreturn]] void ExitProgram(int) override { throw Exit{}; }
};

FuzzUi Ui;

void Fail() { std::abort(); }

void ResetFlags(bool big) {
  MinFormat = 1;
  BigSROM = big;
  EnableMagicMode = 0;
  EnableIDBlock = ValidIDData = CISSupp = CISDatValid = SROMTuples = EnableModem = 0;
  ValidMagicData = ValidMagicPswd = 0;
  ChangeTuples = 1;
}

// Decodes `image` against `count` controllers of `code`: true when decoded.
bool Decode(SromImage image, std::uint16_t code, std::size_t count, bool big, DeviceList& devices,
            RomStr& info) {
  ResetFlags(big);
  devices.clear();
  MagicDevices = CardBusDevices = DualFuncDevices = 0;
  for (std::size_t i = 0; i < count; ++i) devices.push_back(MakeDevice(code, 0));
  InitROMInfo(info);
  info.devices = &devices;
  try {
    return GetROMForm(image, info) != 0;
  } catch (const Exit&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetModelUi(&Ui);
  InitDevList();
  EditFlag() = 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool big = data[0] & 1;
  const std::uint16_t code = PreDefDevs[(data[0] >> 1) % PreDefDevs.size()]->code;
  SromImage image{};
  std::copy_n(data + 1, std::min(size - 1, big ? image.size() : std::size_t{128}), image.begin());
  const std::size_t count = std::clamp<std::size_t>(image[19], 1, 8);

  DeviceList devices;
  RomStr info;
  if (!Decode(image, code, count, big, devices, info)) return 0;
  SromImage first{};
  if (!WriteROMForm(info, first)) return 0;
  const bool firstBig = BigSROM;

  DeviceList again;
  RomStr info2;
  if (!Decode(first, code, count, firstBig, again, info2)) Fail();
  SromImage second{};
  if (!WriteROMForm(info2, second)) Fail();
  if (second != first || BigSROM != firstBig) Fail();
  return 0;
}
