// Arbitrary images decoded as the info leaf of each controller model at an
// arbitrary offset, regrouped for editing and back, and encoded again.
//
// Input: byte 0 picks the prototype (of eight), bytes 1-2 the leaf offset
// (little-endian), byte 3 the layout (bit 0 Magic Packet block, bit 1 4K)
// and the answers to the questions (bit 2 change non-extended blocks to
// extended, bit 3 save as 4K); the rest is the image (zero-filled to 512).
// Checked on every input: nothing is read or written outside the image
// (AddressSanitizer), an encoded leaf never reaches the ROM CRC at 126, and
// a leaf with media that was encoded decodes and encodes again to the same
// bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "device_list.h"
#include "leaf_layout.h"
#include "model_ui.h"
#include "utildefs.h"

using namespace tessera;

namespace {

struct Exit {};

class FuzzUi final : public ModelUi {
 public:
  void Error(std::string_view) override {}
  bool Prompt(std::string_view) override { return toExtended; }
  void Information(std::string_view) override {}
  void Warning(std::string_view) override {}
  bool SaveAsBigSrom() override { return saveAsBig; }
  Answer AskInformation(std::string_view) override { return Answer::kNo; }
  bool TuplesInSrom() override { return false; }
  [[noreturn]] void ExitProgram(int) override { throw Exit{}; }
  bool toExtended = false;
  bool saveAsBig = false;
};

FuzzUi Ui;

void Fail() {
  std::abort();
}

// Encodes the device into a fresh image; true when it was encoded.
bool Encode(Device& device, LeafLayout& layout, std::uint16_t offset, SromImage& image,
            LeafPos& end) {
  image.fill(0);
  end = offset;
  if (!device.WriteInfoLeaf(layout, image, end)) return false;
  if (end > 126) Fail();
  for (std::size_t i = std::max<std::size_t>(end, 126); i < image.size(); ++i)
    if (image[i] != 0) Fail();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetModelUi(&Ui);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::uint16_t code = DeviceCodes[data[0] % DeviceCodes.size()]->code;
  const auto offset = static_cast<std::uint16_t>(data[1] | (data[2] << 8));
  const std::uint8_t layoutByte = data[3];
  SromImage image{};
  std::copy_n(data + 4, std::min(size - 4, image.size()), image.begin());
  Ui.toExtended = layoutByte & 4;
  Ui.saveAsBig = layoutByte & 8;

  // The layout of the input, afresh.
  auto freshLayout = [layoutByte] {
    LeafLayout layout;
    layout.EnableMagicMode = layoutByte & 1;
    layout.BigSROM = (layoutByte >> 1) & 1;
    return layout;
  };
  LeafLayout layout = freshLayout();
  std::unique_ptr<Device> device = MakeDevice(code, 0);
  if (!device->ParseInfoLeaf(layout, image, offset)) return 0;

  try {
    int firstPhy = 0;
    device->ParsePhyBlocks();
    device->CollectPhyBlocks(&firstPhy);
    device->DropPhyLists();
  } catch (const Exit&) {
    return 0;  // two PHYs claim one medium: the editor ends here
  }

  // Encoding a decoded leaf in a fresh layout, then decoding and encoding
  // the result again, gives the same bytes. (A leaf whose every block was
  // skipped leaves no media; the editor refuses to write such a device.)
  if (device->media.empty()) return 0;
  layout = freshLayout();
  SromImage first{};
  LeafPos firstEnd = 0;
  if (!Encode(*device, layout, offset, first, firstEnd)) return 0;
  layout = freshLayout();
  std::unique_ptr<Device> again = MakeDevice(code, 0);
  if (!again->ParseInfoLeaf(layout, first, offset)) Fail();
  SromImage second{};
  LeafPos secondEnd = 0;
  layout = freshLayout();
  if (!Encode(*again, layout, offset, second, secondEnd)) Fail();
  if (firstEnd != secondEnd || first != second) Fail();
  return 0;
}
