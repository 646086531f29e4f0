// The command line of burnline: its keyword table, the run settings the
// keyword handlers store, the usage text and the banner.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keywords.h"
#include "utildefs.h"

// Indexes of the keywords in Flags, in table order.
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
  kFlagCount
};

extern std::vector<FlagInformation> Flags;  // kFlagCount entries and the terminator

// Run settings.
extern std::int16_t ChosenDev;  // 1-based from the command line, 0-based after parsing
extern std::optional<std::string> TmpltName;
extern std::uint16_t UserDefinedCFID;
extern std::uint8_t ExistsExtraCFID;
extern IeeeAddr MagicIEEEAddr;
extern std::uint16_t UseSelfAddrAsMagicAddr;
extern std::uint16_t MagicCommand;
extern std::optional<std::string> EthernetFileName;
extern std::optional<std::string> ModemFileName;

inline bool FlagSeen(FlagIndex index) { return Flags.size() > index && Flags[index].seen != 0; }

// Builds the table; resets every setting to its initial value.
void InitFlags();
void FreeFlags();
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
std::optional<IeeeAddr> IeeeAddress(const char* text);

// Keyword handlers.
void GetDevNum(const char* text);
void GetTmpltName(const char* text);
void GetUserCFID(const char* text);
void DumpSROM(const char* text);
void Dumpfile_Flag_handler(const char* text);
void GetMagicIEEEAddr(const char* text);
void GetMagicCmd(const char* text);
void GetEthernetFileName(const char* text);
void GetModemFileName(const char* text);
