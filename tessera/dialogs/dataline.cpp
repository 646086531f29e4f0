#include "dataline.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string_view>

#include "field_text.h"
#include "image_text.h"
#include "strfmt.h"
#include "tv/button.h"
#include "tv/msgbox.h"
#include "tv/text_views.h"
#include "ui.h"

namespace tessera {

namespace {

constexpr std::string_view kByteWarning =
    "The last half-bytes entered in byte field will be extended";
constexpr std::string_view kWordWarning =
    "The last word part entered in word field will be extended";

// normal, focused, selection, scroll arrows
constexpr std::array<std::uint8_t, 4> kEditablePalette{19, 19, 20, 21};
// A disabled line reads like label text.
constexpr std::array<std::uint8_t, 4> kReadOnlyPalette{1, 7, 19, 20};
// Chosen at the first getPalette call, by the line that asks; kept for the run.
std::optional<bool> paletteEditable;

bool isAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Little-endian value of `width` bytes at `offset`; bytes outside the
// record read as 0.
std::uint32_t getLE(std::span<const std::byte> record, std::size_t offset, std::size_t width) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < width; ++i)
    if (offset + i < record.size())
      v |= std::uint32_t(std::to_integer<std::uint8_t>(record[offset + i])) << (8 * i);
  return v;
}

// Stores the low `width` bytes of v at `offset`, little-endian; bytes that
// fall outside the record are dropped.
void putLE(std::span<std::byte> record, std::size_t offset, std::uint32_t v, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i)
    if (offset + i < record.size()) record[offset + i] = std::byte((v >> (8 * i)) & 0xFF);
}

std::string hexText(std::uint32_t v, int minDigits) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  do {
    out.insert(out.begin(), digits[v & 0xF]);
    v >>= 4;
  } while (v != 0);
  while (int(out.size()) < minDigits) out.insert(out.begin(), '0');
  return out;
}

// The unsigned number at the start of the text in `base`; parsing stops at
// the first character that is not a digit of the base.
std::uint32_t parseUnsigned(std::string_view text, std::uint16_t base) {
  std::uint32_t v = 0;
  for (char c : text) {
    if (!isBaseDigit(base, c)) break;
    v = v * base + std::uint32_t(srom::HexDigit(c));
  }
  return v;
}

// A hexadecimal input field of at most `width` characters at the start of
// the text, read the way formatted input reads one: blanks before it are
// skipped, a sign may lead it (and counts towards the width). Nothing
// without at least one digit.
std::optional<std::uint32_t> scanHexField(std::string_view text, std::size_t width) {
  std::size_t p = 0;
  while (p < text.size() && isBlank(text[p])) ++p;
  std::size_t used = 0;
  bool negative = false;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
    negative = text[p] == '-';
    ++p;
    ++used;
  }
  std::uint32_t v = 0;
  std::size_t digits = 0;
  while (used < width && p < text.size() && srom::HexDigit(text[p]) >= 0) {
    v = v * 16 + std::uint32_t(srom::HexDigit(text[p]));
    ++p;
    ++used;
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  return negative ? std::uint32_t(0u - v) : v;
}

bool IsFixedWidth(std::size_t maxLen) {
  return maxLen == 1 || maxLen == 2 || maxLen == 4 || maxLen == 8;
}

// The characters a line holds: one more than the longest text it takes, so
// that a longer text typed or pasted stays long enough to be refused
// instead of being cut to one that would be taken.
std::size_t TextRoom(std::size_t maxLen, std::uint16_t byteFormat, std::uint16_t wordFormat) {
  if (!IsFixedWidth(maxLen) && byteFormat && !wordFormat) return ByteNotationLength(maxLen / 2) + 1;
  return maxLen + 1;
}

// The largest value a fixed-width line of `maxLen` digits in `base` takes:
// what its digits can say, no more than its record holds.
std::uint32_t WidthHighest(std::size_t maxLen, std::uint16_t base) {
  const std::uint64_t stored = maxLen <= 2 ? 0xFF : maxLen == 4 ? 0xFFFF : 0xFFFFFFFF;
  std::uint64_t digits = 1;
  for (std::size_t i = 0; i < maxLen && digits <= stored; ++i) digits *= base;
  return std::uint32_t(std::min(stored, digits - 1));
}

}  // namespace

bool isBaseDigit(std::uint16_t base, char c) {
  const int v = srom::HexDigit(c);
  return v >= 0 && v < int(base);
}

TDataLine::TDataLine(bool editable, const tv::Rect& bounds, std::size_t maxLen, std::uint16_t base,
                     std::uint16_t byteFormat, std::uint16_t wordFormat)
    : tv::InputLine(bounds, TextRoom(maxLen, byteFormat, wordFormat) + 1),
      base(base),
      byteFormat(byteFormat),
      wordFormat(wordFormat),
      editable_(editable),
      maxLen_(maxLen) {
  if (!editable_) state |= tv::sfDisabled;
}

std::size_t TDataLine::dataSize() const {
  return (maxLen() + 1) / 2;
}

std::uint8_t TDataLine::GetDataLen() const {
  return dataLen;
}

void TDataLine::SetDataLen(std::uint8_t n) {
  dataLen = n;
}

void TDataLine::setData(std::span<const std::byte> record) {
  std::string text;
  if (base == 10) {
    // Whatever the width: the signed 16-bit value.
    text = std::to_string(std::int16_t(std::uint16_t(getLE(record, 0, 2))));
  } else {
    switch (maxLen()) {
      case 1:  // an octal line shows its digits 0..7 the same way
        text = hexText(getLE(record, 0, 1), 1);
        break;
      case 2:
        text = hexText(getLE(record, 0, 1), 2);
        break;
      case 4:
        text = hexText(getLE(record, 0, 2), 4);
        break;
      case 8:
        text = hexText(getLE(record, 0, 4), 8);
        break;
      default: {
        const std::size_t width = wordFormat ? 2 : 1;  // bytes per element
        const std::size_t digits = width * 2;
        // Never more elements than the line can show or the record holds.
        std::size_t n = dataLen;
        n = std::min(n, maxLen() / digits);
        n = std::min(n, record.size() / width);
        for (std::size_t j = 0; j < n; ++j)
          text += hexText(getLE(record, j * width, width), int(digits));
        break;
      }
    }
  }
  // What is shown is cut to maxLen characters, though the line holds more
  // of what is typed.
  if (text.size() > maxLen_) text.resize(maxLen_);
  setText(std::move(text));  // all selected, redrawn
}

void TDataLine::getData(std::span<std::byte> record) {
  switch (maxLen()) {
    case 1:
    case 2:
      putLE(record, 0, parseUnsigned(text(), base), 1);
      return;
    case 4:
      putLE(record, 0, parseUnsigned(text(), base), 2);
      return;
    case 8:
      putLE(record, 0, parseUnsigned(text(), base), 4);
      return;
    default:
      getSequence(record);
      return;
  }
}

bool TDataLine::fixedWidth() const {
  return IsFixedWidth(maxLen_);
}

std::string TDataLine::fieldName() const {
  if (!rule_.name.empty()) return rule_.name;
  // The label linked to the line, without its hot key and its hint.
  if (const tv::Group* dialog = owner()) {
    for (const tv::View* view : dialog->children()) {
      const auto* label = dynamic_cast<const tv::Label*>(view);
      if (!label || label->link() != this) continue;
      std::string name = label->text();
      std::erase(name, '~');
      if (const std::size_t hint = name.find(" ("); hint != std::string::npos) name.resize(hint);
      return name;
    }
  }
  return "The value";
}

std::optional<std::vector<std::uint16_t>> TDataLine::Elements() const {
  if (fixedWidth()) return std::nullopt;
  if (wordFormat) return ParseWordString(text(), maxElements());
  // Only a line that holds a byte field takes the address notation.
  if (!byteFormat && HasSeparators(text())) return std::nullopt;
  const auto bytes = ParseByteString(text(), maxElements());
  if (!bytes) return std::nullopt;
  return std::vector<std::uint16_t>(bytes->begin(), bytes->end());
}

std::size_t TDataLine::ElementCount() const {
  if (const auto elements = Elements()) return elements->size();
  const std::size_t digits = 2 * elementWidth();
  return (text().size() + digits - 1) / digits;
}

std::optional<std::string> TDataLine::Refusal() const {
  const std::string& s = text();
  if (fixedWidth()) {
    const std::uint32_t highest = rule_.highest ? rule_.highest : WidthHighest(maxLen_, base);
    if (s.empty() ? rule_.mayBeEmpty : ParseNumber(s, base, highest).has_value())
      return std::nullopt;
    if (!rule_.refusal.empty()) return rule_.refusal;
    return fieldName() + " must be between 0 and " + NumberText(highest, base);
  }
  if (s.empty() ? rule_.mayBeEmpty : Elements().has_value()) return std::nullopt;
  // A field's own words are for a text that is no sequence; one of too
  // many elements is told how many the field holds.
  bool tooMany = false;
  if (wordFormat)
    tooMany = ParseWordString(s, std::size_t(-1)).has_value();
  else if (byteFormat || !HasSeparators(s))
    tooMany = ParseByteString(s, std::size_t(-1)).has_value();
  if (!rule_.refusal.empty() && !tooMany) return rule_.refusal;
  if (wordFormat)
    return srom::StrPrintf("%s must be at most %zu hex words: xxxxyyyyzzzz", fieldName().c_str(),
                           maxElements());
  return srom::StrPrintf("%s must be at most %zu hex bytes: xxyyzz, xx-yy-zz or xx:yy:zz",
                         fieldName().c_str(), maxElements());
}

bool TDataLine::Refuse() {
  if (rule_.byCaller || !editable_ || !visible() || getState(tv::sfDisabled)) return false;
  const std::optional<std::string> refusal = Refusal();
  if (!refusal) return false;
  srom::Error(*refusal);
  select();
  return true;
}

bool TDataLine::valid(tv::Command command) {
  if (command == tv::cmOK && Refuse()) return false;
  return tv::InputLine::valid(command);
}

bool LinesRefuse(tv::Group& dialog) {
  for (tv::View* view : dialog.children())
    if (auto* line = dynamic_cast<TDataLine*>(view); line && line->Refuse()) return true;
  return false;
}

void TDataLine::getSequence(std::span<std::byte> record) const {
  const std::string& s = text();
  const std::size_t n = s.size();
  if (const auto elements = Elements(); elements && HasSeparators(s)) {
    // The address notation: every field a whole byte, nothing to extend.
    for (std::size_t j = 0; j < elements->size(); ++j) putLE(record, j, (*elements)[j], 1);
    return;
  }
  if (n == 0) {
    if (byteFormat) putLE(record, 0, 0xFF, 1);
    if (wordFormat) putLE(record, 0, 0xFFFF, 2);
  }
  // The warnings only inform: the value is still stored as read below.
  if (byteFormat && n % 2 != 0) tv::messageBox(kByteWarning, tv::mfWarning | tv::mfOKButton);
  if (wordFormat && n % 4 != 0) tv::messageBox(kWordWarning, tv::mfWarning | tv::mfOKButton);

  const std::string_view view(s);
  if (!wordFormat) {
    // Two characters per byte; a lone last digit d gives the byte 0d.
    const std::size_t groups = (n + 1) / 2;
    for (std::size_t j = 0; j < groups; ++j) {
      const auto v = scanHexField(view.substr(2 * j), 2);
      if (!v) {
        putLE(record, j, 0xFF, 1);
        return;
      }
      putLE(record, j, *v, 1);
    }
    return;
  }
  // Four characters per word; a last group of one to three digits gives
  // their value. A group that is no number fills the rest of the line's
  // words with the empty-word value.
  const std::size_t groups = (n + 3) / 4;
  for (std::size_t j = 0; j < groups; ++j) {
    const auto v = scanHexField(view.substr(4 * j), 4);
    if (!v) {
      for (std::size_t k = j; k < maxLen() / 4; ++k) putLE(record, 2 * k, 0xFFFF, 2);
      return;
    }
    putLE(record, 2 * j, *v, 2);
  }
}

void TDataLine::handleEvent(tv::Event& event) {
  if (event.what == tv::evKeyDown) {
    const char c = event.keyDown.charCode;
    if ((isAsciiAlnum(c) && !isBaseDigit(base, c)) || c == ' ') {
      clearEvent(event);
      return;
    }
  }
  tv::InputLine::handleEvent(event);
}

tv::Palette TDataLine::getPalette() const {
  if (!paletteEditable) paletteEditable = editable_;
  if (*paletteEditable) return kEditablePalette;
  return kReadOnlyPalette;
}

void TDataLine::ResetPaletteChoice() {
  paletteEditable.reset();
}

TDataForm::TDataForm(bool editable, std::size_t maxLen, std::uint16_t base, std::string title,
                     std::string labelText)
    : tv::Dialog(tv::Rect(25, 5, 70, 15), std::move(title)) {
  options |= tv::ofCentered;
  flags &= std::uint8_t(~(tv::wfMove | tv::wfClose));
  insert(std::make_unique<tv::Button>(tv::Rect(3, 6, 13, 8), "O~K~", tv::cmOK, tv::bfDefault));
  dataLine_ = insert(
      std::make_unique<TDataLine>(editable, tv::Rect(3, 4, int(maxLen) + 7, 5), maxLen, base));
  insert(std::make_unique<tv::Label>(tv::Rect(2, 3, 43, 4), std::move(labelText), dataLine_));
}

}  // namespace tessera
