// burnline's keywords, the run settings their handlers store, and the usage
// text. A handler that finds its value unusable ends the program with the
// usage text and exit code 1; that is the whole of burnline's command-line
// error handling.
#include "flags.h"

#include <strings.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace burnline {

using namespace srom;

namespace {

// An entry's position in kKeywords is its FlagIndex and its slot in Settings::seen, so the table
// and the enum must keep one order.
struct KeywordSpec {
  const char* keyword;
  // Receives the text after the keyword, so "/dump=2" reaches DumpSROM as "=2"; null for a keyword
  // whose presence is all that counts.
  void (*handler)(Settings&, const char*);
};

// Table order matters: the first keyword that begins an argument wins.
const std::array<KeywordSpec, kFlagCount> kKeywords = {{
    {"srom=", GetSromNumber},
    {"/nolog", nullptr},
    {"template=", GetTmpltName},
    {"/map", nullptr},
    {"cfid=", GetUserCFID},
    {"/dump", DumpSROM},
    {"dumpfile=", Dumpfile_Flag_handler},
    {"/ignorecrc", nullptr},
    {"nocrc", nullptr},
    {"/magic_format", nullptr},
    {"/magic_ieee=", GetMagicIEEEAddr},
    {"/magic_cmd=", GetMagicCmd},
    {"/ethernet_tuples=", GetEthernetFileName},
    {"/modem_tuples=", GetModemFileName},
    {"/token_format", nullptr},
    // No other keyword begins with "pci=" or is begun by it.
    {"pci=", GetPciLocation},
}};

constexpr char kUsage[] =
    "Usage: BURNLINE [SROM=SROMNum] [/nolog] [/map] [template=TemplateFile]\n"
    "                [cfid=NewCFID] [/dump[=SROMNum] dumpfile=FileName]\n"
    "                [/magic_format\n"
    "                   [/magic_ieee={self | <address>}] [/magic_cmd=CommandWord]]\n"
    "                [/ethernet_tuples=<file> [/modem_tuples=<file>]\n"
    "       - Use SROM= followed by a number to specify which SROM to write\n"
    "       - If SROMNum is not given, all SROMs will be written in sequence\n"
    "       - Use template= followed by a file name to specify a template file\n"
    "       - Use /nolog to disable logging operations in log.txt\n"
    "       - Use /dump=SROMNum to read the contents of SROM into file FileName\n"
    "       - SROMNum is not necessary if there is only one SROM in machine.\n"
    "       - Use /map to see SROM indexing to use for SROMNum.\n"
    "       - Use /magic_format to calculate CRCs according to format with Magic info\n"
    "       - Use /magic_ieee to override Magic IEEE address (/magic_format must be used first)\n"
    "       - Use /magic_cmd to override Magic Command (/magic_format must be used first)\n"
    "       - Use /ethernet_tuples to enter a file name that contains ethernet tuples\n"
    "       - Use /modem_tuples to enter a file name that contains modem tuples\n"
    "       - Use /token_format to convert Token Ring format addresses to IEEE format\n"
    "       - Use pci=BB:DD.F (as lspci shows it) instead of SROMNum for that controller's SROM\n";

constexpr char kBanner[] =
    "BURNLINE - SROM programmer for QS66xx-QS69xx PCI Ethernet controllers, version 1.0\n"
    "Property of Quillon Semiconductor; all rights reserved.\n"
    "Provided to board makers for the production of boards built on these controllers.\n";

// Standard error, after whatever standard output still holds.
void WriteError(const char* text) {
  std::fflush(stdout);
  std::fputs(text, stderr);
  std::fflush(stderr);
}

[[noreturn]] void Fail(const char* message) {
  WriteError(message);
  std::exit(1);
}

// Turns a null value into an empty string, so that the conversions below can read the first
// character without a test of their own.
const char* Text(const char* text) {
  return text != nullptr ? text : "";
}

// The cast is needed because isspace is undefined for a negative char other than EOF.
bool IsBlank(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Gives -1 for the terminating NUL as well, which is what ends the digit loop in HexWord.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Copies a file name into its setting; out of memory ends the program.
void CopyName(std::optional<std::string>& setting, const char* text, const char* failure) {
  try {
    // An empty value still sets the option: "template=" leaves a name of length zero, not an
    // absent one.
    setting = std::string(Text(text));
  } catch (const std::bad_alloc&) {
    Fail(failure);
  }
}

}  // namespace

std::optional<std::int16_t> SromNumber(const char* text) {
  constexpr long kLimit = 32767;
  const char* c = Text(text);
  while (IsBlank(*c)) ++c;
  bool negative = false;
  if (*c == '+' || *c == '-') negative = *c++ == '-';
  long magnitude = 0;
  for (; *c >= '0' && *c <= '9'; ++c) {
    magnitude = magnitude * 10 + (*c - '0');
    // Clamping at each digit keeps the next step within a long however many digits follow: "99999"
    // runs 9, 99, 999, 9999, and then 99999 becomes 32767.
    if (magnitude > kLimit) magnitude = kLimit;
  }
  // The first raw character tells a real zero from text without a number: "0" gives 0, while "",
  // "abc", "+0" and " 0" give nothing.
  if (magnitude == 0 && Text(text)[0] != '0') return std::nullopt;
  return static_cast<std::int16_t>(negative ? -magnitude : magnitude);
}

std::uint16_t HexWord(const char* text) {
  constexpr unsigned long kLimit = 0xffff;
  const char* c = Text(text);
  while (IsBlank(*c)) ++c;
  bool negative = false;
  if (*c == '+' || *c == '-') negative = *c++ == '-';
  // The prefix is skipped only when a hex digit follows it; in "0xg" the 0 is read as the number
  // and the x stops it.
  if (c[0] == '0' && (c[1] == 'x' || c[1] == 'X') && HexDigit(c[2]) >= 0) c += 2;
  unsigned long magnitude = 0;
  for (int digit; (digit = HexDigit(*c)) >= 0; ++c) {
    magnitude = magnitude * 16 + static_cast<unsigned long>(digit);
    // Once clamped the value stays at the limit, since each further digit lifts it above again:
    // "12345" gives FFFFh, and "-12345" gives 10000h - FFFFh = 1.
    if (magnitude > kLimit) magnitude = kLimit;
  }
  // A negative number wraps within 16 bits, as the C conversion does.
  return static_cast<std::uint16_t>(negative ? (0x10000 - magnitude) & kLimit : magnitude);
}

std::optional<IeeeAddr> IeeeAddress(const char* text) {
  std::array<unsigned, 6> fields{};
  // A field may be a single digit, so "0-1-2-3-4-5" reads as 00-01-02-03-04-05; text after the
  // sixth field is ignored.
  if (std::sscanf(Text(text), "%2x-%2x-%2x-%2x-%2x-%2x", &fields[0], &fields[1], &fields[2],
                  &fields[3], &fields[4], &fields[5]) != 6) {
    return std::nullopt;
  }
  IeeeAddr address{};
  for (std::size_t i = 0; i < address.size(); ++i) {
    // "%2x" accepts a sign, so a field "-1" is read as the largest unsigned value; the mask keeps
    // its low byte, FFh.
    address[i] = static_cast<std::uint8_t>(fields[i] & 0xff);
  }
  return address;
}

std::string_view UsageText() {
  return {kUsage, sizeof kUsage - 1};
}

std::string_view BannerText() {
  return {kBanner, sizeof kBanner - 1};
}

std::vector<FlagInformation> KeywordTable(Settings& settings) {
  std::vector<FlagInformation> table;
  try {
    table.reserve(kFlagCount + 1);
    for (std::size_t i = 0; i < kKeywords.size(); ++i) {
      const KeywordSpec& spec = kKeywords[i];
      // The closure refers to the caller's settings but copies the index and the handler, because
      // the loop's variables are gone by the time it runs. With a null handler it only marks the
      // keyword seen.
      table.push_back({std::string(spec.keyword),
                       [&settings, i, handler = spec.handler](const char* text) {
                         if (handler) handler(settings, text);
                         settings.seen[i] = 1;
                       },
                       0});
    }
    table.push_back({});  // the terminator: no keyword
  } catch (const std::bad_alloc&) {
    Fail("Error initializing flags.\n");
  }
  return table;
}

Settings ParseCommandLine(int argc, char** argv) {
  Settings settings;
  std::vector<FlagInformation> table = KeywordTable(settings);
  if (!ParseParams(argc, argv, table)) PrintUsage();
  return settings;
}

void PrintUsage() {
  WriteError(kUsage);
  std::exit(1);
}

void PrintBanner() {
  std::fflush(stderr);
  std::fputs(kBanner, stdout);
  std::fflush(stdout);
}

// One SROM is chosen either by its number or by the location of one of its
// controllers.
constexpr char kNumberAndLocation[] = "Choose the SROM either by SROMNum or by pci=, not both.\n";

void GetSromNumber(Settings& settings, const char* text) {
  const std::optional<std::int16_t> number = SromNumber(text);
  if (!number) PrintUsage();
  if (settings.FlagSeen(kFlagPci)) {
    WriteError(kNumberAndLocation);
    PrintUsage();
  }
  settings.SromNumber = *number;
  settings.SromNumberGiven = true;
}

void GetPciLocation(Settings& settings, const char* text) {
  const std::optional<PciLocation> location = ParsePciLocation(Text(text));
  if (!location) {
    WriteError("PCI location format is BB:DD.F or 0000:BB:DD.F, as lspci shows it.\n");
    PrintUsage();
  }
  if (settings.SromNumberGiven) {
    WriteError(kNumberAndLocation);
    PrintUsage();
  }
  settings.ChosenLocation = *location;
}

void DumpSROM(Settings& settings, const char* text) {
  text = Text(text);
  if (*text == '\0') {
    settings.SromNumber = 1;
    return;
  }
  if (*text != '=') PrintUsage();
  GetSromNumber(settings, text + 1);
}

void GetTmpltName(Settings& settings, const char* text) {
  CopyName(settings.TmpltName, text, "Error getting template file name.\n");
}

void Dumpfile_Flag_handler(Settings& settings, const char* text) {
  // Because this fills TmpltName too, a name being set does not prove that "template=" was given;
  // ProgramSROMs therefore tests kFlagTemplate as well.
  GetTmpltName(settings, text);
}

void GetEthernetFileName(Settings& settings, const char* text) {
  CopyName(settings.EthernetFileName, text, "Error getting Ethernet tuples file name.\n");
}

void GetModemFileName(Settings& settings, const char* text) {
  CopyName(settings.ModemFileName, text, "Error getting Modem tuples file name.\n");
}

void GetUserCFID(Settings& settings, const char* text) {
  settings.UserDefinedCFID = HexWord(text);
  // Records that an ID was given, which the value cannot show: "cfid=0" and unreadable text both
  // store 0, the default.
  settings.ExistsExtraCFID = 1;
}

void GetMagicCmd(Settings& settings, const char* text) {
  // Order on the command line matters: "/magic_cmd=1 /magic_format" is refused here although both
  // keywords are present.
  if (!settings.FlagSeen(kFlagMagicFormat)) {
    WriteError("Must first set /magic_format flag to use /magic_cmd flag\n");
    PrintUsage();
  }
  settings.MagicCommand = HexWord(text);
}

void GetMagicIEEEAddr(Settings& settings, const char* text) {
  if (!settings.FlagSeen(kFlagMagicFormat)) {
    WriteError("Must first set /magic_format flag to use /magic_ieee flag\n");
    PrintUsage();
  }
  // For "self", in any letter case, only the flag is set; ApplyMagicOverrides then takes
  // run.IEEEAddr in place of MagicIEEEAddr.
  if (strcasecmp(Text(text), "self") == 0) {
    settings.UseSelfAddrAsMagicAddr = 1;
    return;
  }
  const std::optional<IeeeAddr> address = IeeeAddress(text);
  if (!address) {
    WriteError("Address format is XX-XX-XX-XX-XX-XX.\n");
    PrintUsage();
  }
  settings.MagicIEEEAddr = *address;
}

}  // namespace burnline
