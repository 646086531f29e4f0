// printf-style formatting into a std::string, for the system's fixed messages.
#pragma once

#include <string>

namespace srom {

[[gnu::format(printf, 1, 2)]] std::string StrPrintf(const char* format, ...);

}  // namespace srom
