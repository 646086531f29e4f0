// The two cursors that walk through an SROM image while its fields are
// read or written. Both copy bytes in memory order, so multi-byte fields
// keep the little-endian order of the image. A copy that would run past
// either buffer is refused whole (std::out_of_range) and copies nothing:
// a field never spills into the neighbouring memory, and a short image is
// never read beyond its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tessera {

// The reader's cursor: copies the first n bytes of `src` to the start of
// `dest` and returns `src` advanced past them.
std::span<const std::uint8_t> memcopy(std::span<std::uint8_t> dest,
                                      std::span<const std::uint8_t> src, std::size_t n);

// The writer's cursor: copies the first n bytes of `src` to the start of
// `dest` and returns `dest` advanced past them.
std::span<std::uint8_t> memcopyd(std::span<std::uint8_t> dest, std::span<const std::uint8_t> src,
                                 std::size_t n);

}  // namespace tessera
