/*
 * Reads typed text into numbers, bytes or words and writes numbers back as text. The parsers share
 * one principle: a single bad character, or too large a result, discards everything and gives
 * nullopt, so callers never see a partial value. Byte and word strings are cut into short groups
 * that HexRun converts, while ParseNumber checks its own base and limit.
 */
#include "field_text.h"

#include "image_text.h"

namespace tessera {

namespace {

bool IsSeparator(char c) {
  return c == '-' || c == ':';
}

// The value of a run of hex digits (no more than a 32-bit value holds).
std::optional<std::uint32_t> HexRun(std::string_view digits) {
  // Eight hex digits fill 32 bits exactly, so the loop cannot overflow. An empty run is refused,
  // which is how ParseByteString catches a missing field.
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  std::uint32_t v = 0;
  for (char c : digits) {
    const int d = srom::HexDigit(c);
    if (d < 0) return std::nullopt;
    v = v * 16 + std::uint32_t(d);
  }
  return v;
}

}  // namespace

std::optional<std::uint32_t> ParseNumber(std::string_view text, std::uint16_t base,
                                         std::uint32_t highest) {
  if (text.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : text) {
    const int d = srom::HexDigit(c);
    if (d < 0 || d >= int(base)) return std::nullopt;
    // The sum is 64 bits wide and checked after every digit. Before each step it is at most
    // `highest`, so multiplying by the base cannot wrap, however long the text is.
    v = v * base + std::uint64_t(d);
    if (v > highest) return std::nullopt;
  }
  return std::uint32_t(v);
}

bool HasSeparators(std::string_view text) {
  for (char c : text)
    if (IsSeparator(c)) return true;
  return false;
}

std::optional<std::vector<std::uint8_t>> ParseByteString(std::string_view text,
                                                         std::size_t maxBytes) {
  std::vector<std::uint8_t> bytes;
  if (!HasSeparators(text)) {
    for (std::size_t at = 0; at < text.size(); at += 2) {
      // At the end substr returns whatever is left, so an odd last digit forms its own byte:
      // "02005" gives 02h, 00h, 05h.
      const auto v = HexRun(text.substr(at, 2));
      if (!v) return std::nullopt;
      bytes.push_back(std::uint8_t(*v));
    }
  } else {
    // Fields between separators, none empty: no separator first, last or
    // twice in a row.
    std::size_t start = 0;
    for (;;) {
      std::size_t end = start;
      while (end < text.size() && !IsSeparator(text[end])) ++end;
      const std::string_view field = text.substr(start, end - start);
      // HexRun would accept up to eight digits, and the cast below would silently drop the upper
      // ones.
      if (field.size() > 2) return std::nullopt;
      const auto v = HexRun(field);
      if (!v) return std::nullopt;
      bytes.push_back(std::uint8_t(*v));
      // Tested after the field is read, so "02:" goes round once more, finds an empty field and is
      // refused.
      if (end == text.size()) break;
      start = end + 1;
    }
  }
  if (bytes.size() > maxBytes) return std::nullopt;
  return bytes;
}

std::optional<std::vector<std::uint16_t>> ParseWordString(std::string_view text,
                                                          std::size_t maxWords) {
  std::vector<std::uint16_t> words;
  for (std::size_t at = 0; at < text.size(); at += 4) {
    // Groups are cut from the left: "12345" gives 1234h and 0005h.
    const auto v = HexRun(text.substr(at, 4));
    if (!v) return std::nullopt;
    words.push_back(std::uint16_t(*v));
  }
  if (words.size() > maxWords) return std::nullopt;
  return words;
}

std::string NumberText(std::uint32_t value, std::uint16_t base) {
  static constexpr char kDigits[] = "0123456789abcdef";
  // A base of 0 would divide by zero and a base of 1 would never end the loop.
  if (base < 2 || base > 16) base = 16;
  std::string out;
  // The body runs once even for 0, which gives "0". Digits come out lowest first and go in at the
  // front: 255 in base 8 yields 7, 7, 3 and reads "377".
  do {
    out.insert(out.begin(), kDigits[value % base]);
    value /= base;
  } while (value != 0);
  return out;
}

}  // namespace tessera
