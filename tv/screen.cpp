// The character grid and UTF-8 conversion.
#include "tv/screen.h"

#include "tv/keys.h"

namespace tv {

// Every cell goes back to the default, so earlier contents are lost and cell pointers taken before
// the call must not be used. Negative sizes become 0, which gives an empty grid.
void Grid::resize(Point size) {
  size_ = {std::max(size.x, 0), std::max(size.y, 0)};
  cells_.assign(std::size_t(size_.x) * std::size_t(size_.y), Cell{});
}

void Grid::fill(Cell c) {
  std::fill(cells_.begin(), cells_.end(), c);
}

// Cells lie row after row: in a grid 80 wide, (3, 2) is index 2 * 80 + 3 = 163.
Cell* Grid::at(int x, int y) {
  if (x < 0 || y < 0 || x >= size_.x || y >= size_.y) return nullptr;
  return &cells_[std::size_t(y) * std::size_t(size_.x) + std::size_t(x)];
}

const Cell* Grid::at(int x, int y) const {
  return const_cast<Grid*>(this)->at(x, y);
}

std::string Grid::line(int y) const {
  std::string out;
  for (int x = 0; x < size_.x; ++x)
    if (const Cell* c = at(x, y)) appendUtf8(out, c->ch);
  return out;
}

std::u32string decodeUtf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    // The lead byte's top bits tell how many bytes follow: 0xE2 gives 2. A stray continuation byte
    // gives -1.
    int extra = (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    bool good = extra > 0 && i + std::size_t(extra) < text.size();
    // With two bytes to follow the mask is 0x0F, so E2 94 80 builds up as 2, 148, 0x2500.
    char32_t c = good ? char32_t(b & (0x3F >> extra)) : 0;
    for (int k = 1; good && k <= extra; ++k) {
      auto n = static_cast<unsigned char>(text[i + std::size_t(k)]);
      good = (n & 0xC0) == 0x80;
      c = (c << 6) | (n & 0x3F);
    }
    // Only one byte is skipped, so the bytes after a broken lead are examined again and a valid
    // character among them survives.
    if (!good) {
      out.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    out.push_back(c);
    i += std::size_t(extra) + 1;
  }
  return out;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(char(c));
  } else if (c < 0x800) {
    out.push_back(char(0xC0 | (c >> 6)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(char(0xE0 | (c >> 12)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (c >> 18)));
    out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  }
}

// Counts code points, not bytes, without the tildes: "~Alt-X~ Exit" gives 10.
std::string_view::size_type cstrLen(std::string_view text) {
  std::string_view::size_type n = 0;
  for (char32_t c : decodeUtf8(text))
    if (c != U'~') ++n;
  return n;
}

}  // namespace tv
