// Arbitrary images decoded into the editor state as srominfo decodes an
// image file (read-only, every question answered with what changes
// nothing), rebuilt, and decoded and rebuilt again.
//
// Input: byte 0 picks the SROM size (bit 0: 4K) and the controllers' model
// (bits 1-3, one of the eight codes for every controller); the rest is the
// image (zero-filled to 512). The controller count is taken from the image
// (byte 19, at most 8), so that the header check passes as often as it can.
// Checked on every input: nothing is read or written outside the image
// (AddressSanitizer); the image rebuilt from decoded data decodes to the
// same fields (its report, but for what a rebuild may change, see
// rebuild_fields.h); and it rebuilds to the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "device_list.h"
#include "editor_state.h"
#include "report_ui.h"
#include "support/rebuild_fields.h"

using namespace tessera;
using rebuild_fields::Decoding;

namespace {

// Shows what differs before the run stops.
[[noreturn]] void Fail(const char* what, const Decoding& first, const Decoding& second) {
  std::fprintf(stderr, "%s\nfirst decoding:\n%s\nsecond decoding:\n%s\n", what,
               first.report.dump(1).c_str(), second.report.dump(1).c_str());
  std::abort();
}

bool Rebuild(Decoding& d, SromImage& image) {
  srominfo::ReportUi quiet;
  try {
    return WriteROMForm(d.flags, d.info, image) != 0;
  } catch (const srominfo::ReportExit&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool big = data[0] & 1;
  const std::uint16_t code = DeviceCodes[(data[0] >> 1) % DeviceCodes.size()]->code;
  SromImage image{};
  std::copy_n(data + 1, std::min(size - 1, big ? image.size() : std::size_t{128}), image.begin());
  const std::vector<std::uint16_t> codes(std::clamp<std::size_t>(image[19], 1, 8), code);

  Decoding first;
  rebuild_fields::Decode(first, image, codes, big);
  if (!first.decoded) return 0;
  SromImage rebuilt{};
  if (!Rebuild(first, rebuilt)) return 0;
  const bool rebuiltBig = first.flags.BigSROM;

  Decoding second;
  rebuild_fields::Decode(second, rebuilt, codes, rebuiltBig);
  if (!second.decoded) Fail("the rebuilt image does not decode", first, second);
  const bool said = rebuild_fields::ErrorSaid(first.report);
  if (rebuild_fields::KeptFields(first.report, said) !=
      rebuild_fields::KeptFields(second.report, said))
    Fail("the rebuilt image decodes to other fields", first, second);
  SromImage again{};
  if (!Rebuild(second, again)) Fail("the rebuilt image does not rebuild", first, second);
  if (again != rebuilt || second.flags.BigSROM != rebuiltBig)
    Fail("the rebuilt image rebuilds to other bytes", first, second);
  return 0;
}
