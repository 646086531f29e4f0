// A simulated SROM as its image file holds it, for tests that look at a
// board after a run: the bytes (all FFh, as a blank part reads, when the
// file is not there yet) and the IEEE address at bytes 20-25.
#pragma once

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "common/image_file.h"
#include "common/utildefs.h"

inline srom::SromImage ReadSromImageFile(const std::string& path, bool big = true) {
  srom::SromImage image{};
  std::fill(image.begin(), image.end(), 0xFF);
  image.BigSROM = big ? 1 : 0;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "r"), &std::fclose);
  if (file) srom::ReadImageText(file.get(), image);
  return image;
}

inline std::string AddressText(const srom::SromImage& image) {
  char text[18];
  std::snprintf(text, sizeof text, "%02x-%02x-%02x-%02x-%02x-%02x", image[20], image[21], image[22],
                image[23], image[24], image[25]);
  return text;
}
