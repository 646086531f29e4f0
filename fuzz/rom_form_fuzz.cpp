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

using namespace tessera;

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

// Decodes `image` against `count` controllers of `code` with the flags at
// their start values (read-only data, no edit flag): true when decoded.
bool Decode(SromImage image, std::uint16_t code, std::size_t count, bool big, EditorFlags& flags,
            DeviceList& devices, RomStr& info) {
  flags = {};
  flags.BigSROM = big;
  devices.clear();
  for (std::size_t i = 0; i < count; ++i) devices.push_back(MakeDevice(code, 0));
  InitROMInfo(info);
  info.devices = &devices;
  try {
    return GetROMForm(flags, image, info) != 0;
  } catch (const Exit&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetModelUi(&Ui);
  InitDevList();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool big = data[0] & 1;
  const std::uint16_t code = PreDefDevs[(data[0] >> 1) % PreDefDevs.size()]->code;
  SromImage image{};
  std::copy_n(data + 1, std::min(size - 1, big ? image.size() : std::size_t{128}), image.begin());
  const std::size_t count = std::clamp<std::size_t>(image[19], 1, 8);

  EditorFlags flags;
  DeviceList devices;
  RomStr info;
  if (!Decode(image, code, count, big, flags, devices, info)) return 0;
  SromImage first{};
  if (!WriteROMForm(flags, info, first)) return 0;
  const bool firstBig = flags.BigSROM;

  DeviceList again;
  RomStr info2;
  if (!Decode(first, code, count, firstBig, flags, again, info2)) Fail();
  SromImage second{};
  if (!WriteROMForm(flags, info2, second)) Fail();
  if (second != first || flags.BigSROM != firstBig) Fail();
  return 0;
}
