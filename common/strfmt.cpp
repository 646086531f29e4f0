/*
 * Formats in two passes: the first only measures, the second writes into a string of exactly that
 * length.
 */
#include "strfmt.h"

#include <cstdarg>
#include <cstdio>

namespace srom {

std::string StrPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // Measuring uses up the list it is given, so args stays fresh for the writing pass.
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  if (length > 0) {
    text.resize(static_cast<std::size_t>(length));
    std::vsnprintf(text.data(), text.size() + 1, format, args);
  }
  va_end(args);
  return text;
}

}  // namespace srom
