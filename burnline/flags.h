// The command line of burnline: its keyword table, the settings value that
// the keyword handlers store into, the usage text and the banner.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keywords.h"
#include "pci_location.h"
#include "utildefs.h"

namespace burnline {

// Indexes of the keywords in the table, in table order.
enum FlagIndex {
  kFlagSrom = 0,
  kFlagNoLog,
  kFlagTemplate,
  kFlagMap,
  kFlagCfid,
  kFlagDump,
  kFlagDumpFile,
  kFlagIgnoreCrc,
  kFlagNoCrc,
  kFlagMagicFormat,
  kFlagMagicIeee,
  kFlagMagicCmd,
  kFlagEthernetTuples,
  kFlagModemTuples,
  kFlagTokenFormat,
  kFlagPci,
  kFlagCount
};

// What the command line asks for. A default value is the empty command line.
struct Settings {
  std::int16_t SromNumber = 1;   // of "srom=" or "/dump=", 1-based as given (the first SROM)
  bool SromNumberGiven = false;  // by "srom=" or "/dump=": SromNumber is the user's
  // "pci=": the SROM is the one of the controller at this location instead.
  std::optional<srom::PciLocation> ChosenLocation;
  std::optional<std::string> TmpltName;  // "template=" or "dumpfile=", the later wins
  std::uint16_t UserDefinedCFID = 0;
  std::uint8_t ExistsExtraCFID = 0;
  srom::IeeeAddr MagicIEEEAddr{};
  std::uint16_t UseSelfAddrAsMagicAddr = 0;
  std::uint16_t MagicCommand = 0;
  std::optional<std::string> EthernetFileName;
  std::optional<std::string> ModemFileName;
  std::array<std::uint16_t, kFlagCount> seen{};  // the keywords given, by FlagIndex

  bool FlagSeen(FlagIndex index) const { return seen[index] != 0; }
};

// The keyword table (kFlagCount entries and the terminator) whose handlers
// store into `settings`, which must outlive the table. Each entry also marks
// its keyword seen in `settings` once its handler has run, so a handler sees
// only the keywords given before it.
std::vector<srom::FlagInformation> KeywordTable(Settings& settings);
// Parses argv[1..] into a settings value; a command line that is refused
// ends the program with the usage text and exit code 1.
Settings ParseCommandLine(int argc, char** argv);
// Writes the usage text to standard error and exits with 1.
[[noreturn]] void PrintUsage();
// The banner and the two-line notice, to standard output.
void PrintBanner();
// The texts that PrintUsage and PrintBanner write.
std::string_view UsageText();
std::string_view BannerText();

// The conversions of keyword values, without side effects.
// The SROM number of "srom=" and "/dump=": decimal like atoi (leading
// blanks and a sign accepted, stops at the first non-digit, trailing text
// ignored); nothing when the value is 0 and the text does not begin with
// "0". Held within +-32767, so that making it 0-based cannot wrap.
std::optional<std::int16_t> SromNumber(const char* text);
// A 16-bit hexadecimal value like strtoul base 16 (leading blanks, a sign and
// "0x" accepted, stops at the first non-hex digit); 0 for text that is no
// number, FFFFh for a number above FFFFh.
std::uint16_t HexWord(const char* text);
// Six "%2x" fields separated by "-"; nothing when fewer than six are read.
std::optional<srom::IeeeAddr> IeeeAddress(const char* text);

// Keyword handlers: each stores the value of its keyword into `settings`.
void GetSromNumber(Settings& settings, const char* text);
void GetTmpltName(Settings& settings, const char* text);
void GetUserCFID(Settings& settings, const char* text);
void DumpSROM(Settings& settings, const char* text);
void Dumpfile_Flag_handler(Settings& settings, const char* text);
void GetMagicIEEEAddr(Settings& settings, const char* text);
void GetMagicCmd(Settings& settings, const char* text);
void GetEthernetFileName(Settings& settings, const char* text);
void GetModemFileName(Settings& settings, const char* text);
void GetPciLocation(Settings& settings, const char* text);

}  // namespace burnline
