/*
 * Decodes a copy of the report's image, so report.image keeps its bytes, and hands the resulting
 * state to the report even when GetROMForm fails or a ReportExit ends the decoding early.
 */
#include "decode.h"

#include "device.h"
#include "report.h"

namespace srominfo {

using namespace tessera;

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
