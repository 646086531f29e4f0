// The image text files (template, SROM copy and dump files alike) and the
// topology file beside a template.
//
// Reading rules (image_text.h, the format's reader and writer): characters
// are read until end of file or until 512 bytes are stored; ";" starts a
// comment that runs to the end of the line; other characters are taken in
// lower case, "0"-"9" and "a"-"f" are hexadecimal digits and everything else
// is skipped; digits pair up across skipped characters, high nibble first; a
// single digit left at the end is dropped. Writing: one "%02x\n" line per
// byte. Here the text becomes an image, of the size its bytes give.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "image_text.h"
#include "input_file.h"
#include "ui.h"
#include "utildefs.h"

namespace srom {

// Reads an image from an open file by the reading rules into `image` (which
// is cleared first); returns the number of bytes stored (0 to 512). The image
// is a 4K one when all 512 bytes were stored, else a 1K one.
std::size_t ReadImageText(std::FILE* file, SromImage& image);
// Reads like ReadImageText and then goes on, for at most
// kMostImageTextChars characters in all, to tell whether the file holds more
// than the largest image: such a file is no image, not one to cut short.
ImageTextRead ReadWholeImageText(std::FILE* file, SromImage& image);
// The same over text in memory.
std::size_t ParseImageText(std::string_view text, SromImage& image);

// An image file read by name, as both programs read templates and SROM
// copies: a regular file only (see input_file.h), by the reading rules, for
// at most kMostImageTextChars characters. A file with more than 512 byte
// pairs is read as its first 512 bytes, a 4K image.
struct ImageFileRead {
  InputFault fault = InputFault::kNone;
  int error = 0;          // errno of the fault
  std::size_t bytes = 0;  // bytes stored, 0 to 512
  bool too_long = false;  // the file goes on past the characters read
                          // before 512 bytes were stored: what it holds is
                          // not known, and it is no image
  bool ok() const { return fault == InputFault::kNone && !too_long; }
};
// Reads the image file `name` into `image` (cleared first; BigSROM set when
// all 512 bytes were stored). `update` opens it for writing too, as "r+".
ImageFileRead LoadImageText(const std::string& name, SromImage& image, bool update = false);

// The topology file name of an image file: the name with everything from
// its first "." replaced by ".top" (a.b.txt gives a.top). Nothing when the
// name has no "." in its last path component.
std::optional<std::string> TopologyName(const std::string& image_name);

// The most characters a topology file is read for: one line per
// controller, and far fewer controllers than that on any board.
inline constexpr std::size_t kMostTopologyChars = std::size_t{1} << 16;

// Checks the first line of the template's topology file against a
// controller code: 1 matches, 0 does not, -1 error (message written to `ui`).
int SanityCheck(UserInterface& ui, const std::string& template_name, std::uint16_t code);

}  // namespace srom
