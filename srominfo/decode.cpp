#include "decode.h"

#include "device.h"

namespace srominfo {

using namespace tessera;

namespace {

// The notices the editor gives when it lists the media of each PHY.
void ExpandPhys(const DeviceList& devices) {
  for (const auto& device : devices) {
    if (device->code == 0x0014) continue;  // no PHYs
    for (const auto& block : device->media) {
      if (!block->IsPhy()) continue;
      MediaList media;
      block->ParsePhyBlock(&media);
    }
  }
}

}  // namespace

bool DecodeImage(EditorState& state, DecodeReport& report, DeviceList& devices) {
  bool ok = false;
  try {
    InitROMInfo(state.CurrInfo);
    state.CurrInfo.devices = &devices;
    SromImage decoding = report.image;
    ok = GetROMForm(state.flags, decoding, state.CurrInfo) != 0;
    if (ok) ExpandPhys(devices);
  } catch (const ReportExit&) {
    ok = false;
  }
  report.decoded = ok;
  report.info = state.CurrInfo;
  report.devices = &devices;
  report.flags = state.flags;
  return ok;
}

}  // namespace srominfo
