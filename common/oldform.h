// The legacy address-ROM layout: the IEEE address with an end-around-carry
// checksum, in plain and mirrored copies, followed by a test pattern, in the
// first 32 bytes of the SROM. Older boards carry nothing else.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "utildefs.h"

namespace srom {

inline constexpr std::size_t kLegacyBytes = 32;

struct OldFormData {
  IeeeAddr address{};
};

// The two checksum bytes C1 (high), C0 (low) of a six-byte address.
void check_sum(const IeeeAddr& address, std::array<std::uint8_t, 2>& checksum);
// Builds the 32-byte legacy layout of `address`.
void FillLegacyBuf(std::span<std::uint8_t, kLegacyBytes> buffer, const IeeeAddr& address);
// 1 when the first 32 bytes of `image` are exactly the legacy layout of the
// address in its bytes 0-5 (the address then stored in *data when given).
// An image shorter than 32 bytes is not recognised.
int IsFormVerIntermediate1(std::span<const std::uint8_t> image, OldFormData* data = nullptr);

}  // namespace srom
