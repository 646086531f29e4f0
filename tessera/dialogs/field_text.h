// The reading of what is typed into the editor's data lines, one place for
// every dialog, so that a value is read whole or not at all:
//
//   number       digits of the line's base (8, 10 or 16) and nothing else,
//                its value at most the field's highest
//   byte string  bare hex digits, two a byte (a lone last digit d is the
//                byte 0d), or the notation the suite prints an IEEE
//                address in: fields of one or two hex digits separated by
//                '-' or ':' ("02-00-5e-10-00-99", "02:00:5e:10:00:99")
//   word string  bare hex digits, four a word (a last group of one to
//                three digits is their value)
//
// An empty text is a string of no elements and no number: whether a field
// may be left empty is its dialog's business.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessera {

// The value of a text made only of digits of `base`; nothing when the text
// is empty, holds any other character, or stands for more than `highest`.
std::optional<std::uint32_t> ParseNumber(std::string_view text, std::uint16_t base,
                                         std::uint32_t highest);

// The bytes of a byte string of at most `maxBytes` bytes; nothing when the
// text is neither bare hex digits nor fields of one or two hex digits
// between separators, or holds more bytes.
std::optional<std::vector<std::uint8_t>> ParseByteString(std::string_view text,
                                                         std::size_t maxBytes);

// The words of a word string of at most `maxWords` words; nothing when the
// text holds anything but hex digits, or more words.
std::optional<std::vector<std::uint16_t>> ParseWordString(std::string_view text,
                                                          std::size_t maxWords);

// True when a byte string is written with separators.
bool HasSeparators(std::string_view text);

// The longest byte string of `bytes` bytes: two digits a byte and a
// separator between two.
constexpr std::size_t ByteNotationLength(std::size_t bytes) {
  return bytes == 0 ? 0 : bytes * 3 - 1;
}

// A number as the messages show it: lower-case hex, octal or decimal.
std::string NumberText(std::uint32_t value, std::uint16_t base);

}  // namespace tessera
