// A C stream that closes itself.
#pragma once

#include <cstdio>
#include <memory>

namespace srom {

struct FileCloser {
  void operator()(std::FILE* file) const {
    if (file) std::fclose(file);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace srom
