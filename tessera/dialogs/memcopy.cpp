/*
 * Both cursors share one bounds check and one copy and differ only in which span they return
 * shortened; a caller passes that span to the next call to reach the next field.
 */
#include "memcopy.h"

#include <cstring>
#include <stdexcept>

namespace tessera {

namespace {

void CopyChecked(std::span<std::uint8_t> dest, std::span<const std::uint8_t> src, std::size_t n) {
  // Passing this check also keeps the callers' subspan(n) within its span.
  if (n > dest.size() || n > src.size())
    throw std::out_of_range("field copy runs past the end of its buffer");
  // The two buffers may be parts of one image.
  if (n != 0) std::memmove(dest.data(), src.data(), n);
}

}  // namespace

std::span<const std::uint8_t> memcopy(std::span<std::uint8_t> dest,
                                      std::span<const std::uint8_t> src, std::size_t n) {
  CopyChecked(dest, src, n);
  return src.subspan(n);
}

// With 10 bytes left and n = 4, the result starts at byte 4 and holds 6.
std::span<std::uint8_t> memcopyd(std::span<std::uint8_t> dest, std::span<const std::uint8_t> src,
                                 std::size_t n) {
  CopyChecked(dest, src, n);
  return dest.subspan(n);
}

}  // namespace tessera
