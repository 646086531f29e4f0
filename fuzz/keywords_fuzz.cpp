// Arbitrary command lines through the keyword parser, with burnline's
// keywords in burnline's order and handlers that run the same value
// conversions but never end the program.
//
// Input: the arguments, separated by NUL bytes (at most 64 of them).
// Checked on every input: the parser accepts exactly when every argument
// matched a keyword of its own (so each accepted argument sets one seen
// flag), the arguments are left as they were typed, and every handler is
// given text inside its argument.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "flags.h"
#include "keywords.h"

using namespace srom;
using namespace burnline;

namespace {

// The arguments of the input being parsed.
struct Arguments {
  std::vector<std::string> texts;
  std::vector<std::string> typed;  // a copy, to see that the parser leaves them alone
  std::vector<char*> argv;
};
const Arguments* Current = nullptr;
std::uint64_t Sink = 0;

// A handler's text is the tail of one argument (possibly its final NUL).
void CheckInside(const char* text) {
  for (const std::string& argument : Current->texts) {
    if (text >= argument.data() && text <= argument.data() + argument.size()) return;
  }
  std::abort();
}

void OnNumber(const char* text) {
  CheckInside(text);
  if (const auto number = SromNumber(text)) {
    if (*number < -32767 || *number > 32767) std::abort();
    Sink += static_cast<std::uint16_t>(*number);
  }
}
void OnDump(const char* text) {
  CheckInside(text);
  if (*text == '=') OnNumber(text + 1);
}
void OnHex(const char* text) {
  CheckInside(text);
  Sink += HexWord(text);
}
void OnAddress(const char* text) {
  CheckInside(text);
  if (const auto address = IeeeAddress(text)) Sink += (*address)[5];
}
void OnName(const char* text) {
  CheckInside(text);
  Sink += std::string(text).size();
}

std::vector<FlagInformation> Table() {
  return {{"srom=", OnNumber},
          {"/nolog", nullptr},
          {"template=", OnName},
          {"/map", nullptr},
          {"cfid=", OnHex},
          {"/dump", OnDump},
          {"dumpfile=", OnName},
          {"/ignorecrc", nullptr},
          {"nocrc", nullptr},
          {"/magic_format", nullptr},
          {"/magic_ieee=", OnAddress},
          {"/magic_cmd=", OnHex},
          {"/ethernet_tuples=", OnName},
          {"/modem_tuples=", OnName},
          {"/token_format", nullptr},
          {}};
}

void Split(const std::uint8_t* data, std::size_t size, Arguments& args) {
  args.texts.emplace_back("burnline");
  std::string current;
  for (std::size_t i = 0; i < size && args.texts.size() < 65; ++i) {
    if (data[i] == 0) {
      args.texts.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  if (!current.empty() && args.texts.size() < 65) args.texts.push_back(current);
  args.typed = args.texts;
  for (std::string& text : args.texts) args.argv.push_back(text.data());
  args.argv.push_back(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Arguments args;
  Split(data, size, args);
  Current = &args;
  std::vector<FlagInformation> table = Table();
  const int argc = static_cast<int>(args.texts.size());

  const int result = ParseParams(argc, args.argv.data(), table);
  if (result != 0 && result != 1) std::abort();

  int seen = 0;
  for (const FlagInformation& entry : table) {
    if (entry.seen > 1) std::abort();
    seen += entry.seen;
  }
  // Accepted: every argument set a seen flag of its own. Refused: at least
  // one argument did not.
  if (result == 1 && seen != argc - 1) std::abort();
  if (result == 0 && seen >= argc - 1) std::abort();
  // The parser reads the arguments; it never changes them.
  for (int i = 1; i < argc; ++i) {
    if (args.typed[static_cast<std::size_t>(i)] != args.argv[static_cast<std::size_t>(i)])
      std::abort();
  }
  Current = nullptr;
  return 0;
}
