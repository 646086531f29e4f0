#include "tuples.h"

#include <array>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "crc.h"
#include "dev.h"
#include "flags.h"
#include "image_file.h"
#include "input_file.h"
#include "srom.h"
#include "srom_layout.h"
#include "strfmt.h"
#include "ui.h"
#include "utildefs.h"

namespace burnline {

using namespace srom;

namespace {

// Where a block of tuples may start, and where every block must end.
constexpr std::uint16_t kLowestStart = 0x80, kHighestStart = 0x1F8;
constexpr std::uint16_t kMagicLowestStart = 0x60, kMagicHighestStart = 0x1D8;
constexpr std::size_t kTuplesEnd = 504;

// No SROM holds more tuples than this; counting a file stops beyond it.
constexpr std::size_t kMostPairsCounted = kBigSromBytes + 1;

std::uint16_t LowestStart(int magic_format) {
  return magic_format ? kMagicLowestStart : kLowestStart;
}
std::uint16_t HighestStart(int magic_format) {
  return magic_format ? kMagicHighestStart : kHighestStart;
}

// The most characters a tuples file is read for: far more than the tuples
// of any SROM with their separators. A file that goes on past them holds
// more tuples than that, as far as anyone can tell.
constexpr std::size_t kMostTuplesChars = std::size_t{1} << 20;

// Takes the hexadecimal digits of a tuples file's text in pairs, high
// nibble first, every other character skipped, until `limit` pairs are taken
// or the text ends; a single digit left at the end is dropped. The bytes go
// into `out` as far as it reaches.
std::size_t TakePairs(std::string_view text, std::span<std::uint8_t> out, std::size_t limit) {
  std::size_t pairs = 0;
  int high = -1;
  for (std::size_t i = 0; i < text.size() && pairs < limit; ++i) {
    const int nibble = HexDigit(static_cast<unsigned char>(text[i]));
    if (nibble < 0) continue;
    if (high < 0) {
      high = nibble;
      continue;
    }
    if (pairs < out.size()) out[pairs] = static_cast<std::uint8_t>(high << 4 | nibble);
    ++pairs;
    high = -1;
  }
  return pairs;
}

// The text of a tuples file, a regular file only; nothing when it cannot be
// read (message written, `unable` last).
std::optional<InputText> ReadTuplesText(const std::optional<std::string>& name,
                                        const char* unable) {
  InputText input;
  if (name) {
    input = ReadInputFile(*name, kMostTuplesChars, false);
  } else {
    input.fault = InputFault::kCannotOpen;
  }
  if (input.ok()) return input;
  if (input.fault == InputFault::kNotRegular) Error(NotRegularMessage(*name));
  Error(unable);
  return std::nullopt;
}

// The number of bytes a tuples file holds (stopping once it is clear that
// they fit into no SROM); nothing when the file cannot be read (message
// written, and the run stops with exit code 1).
std::optional<std::uint16_t> CountTuples(Run& run, const std::optional<std::string>& name,
                                         const char* unable) {
  const std::optional<InputText> input = ReadTuplesText(name, unable);
  if (!input) {
    run.StopCode = 1;
    return std::nullopt;
  }
  if (input->cut) return static_cast<std::uint16_t>(kMostPairsCounted);
  return static_cast<std::uint16_t>(TakePairs(input->text, {}, kMostPairsCounted));
}

// Reads the `length` bytes of a tuples file into a buffer of whole SROM
// words: an odd length is completed by a 0 byte. Nothing when the file
// cannot be opened, no longer holds what was counted, or memory runs out
// (message written).
std::optional<std::vector<std::uint8_t>> ReadTuples(const std::optional<std::string>& name,
                                                    std::uint16_t length, const char* unable) {
  const std::optional<InputText> input = ReadTuplesText(name, unable);
  if (!input) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  try {
    bytes.assign(length + (length & 1u), 0);
  } catch (const std::bad_alloc&) {
    Error("calloc failed.\n");
    return std::nullopt;
  }
  if (TakePairs(input->text, bytes, length) != length) {
    Error(unable);
    return std::nullopt;
  }
  return bytes;
}

// True when the SROM keeps a Magic Packet block (at 480-511 of a 4K SROM,
// 96-127 of a 1K one): in the layout of "/magic_format", or, on a 4K SROM, in
// the one where the ROM CRC stays at 126-127 and the block is there because
// its CRC-8 is right.
bool SromKeepsMagicBlock(SromPort& port, int magic_format) {
  if (magic_format) return true;
  if (!port.BigSROM) return false;
  std::array<std::uint8_t, kMagicBlockBytes> block{};
  std::uint16_t address = kBigMagicBlock;
  // What cannot be read is not known to be free.
  if (!ReadSROM(port, address, block.size(), block)) return true;
  return CheckCRC8(block, kMagicBlockWords, kMagicBlockCrcIndex) != 0;
}

// The lower block must end before the other one starts, so that at least one
// free byte separates them.
bool BlocksApart(const Run& run) {
  const bool ethernet_lower = run.EthernetOffset < run.ModemOffset;
  const std::size_t lower_end = ethernet_lower
                                    ? std::size_t{run.EthernetOffset} + run.EthernetTuplesLen
                                    : std::size_t{run.ModemOffset} + run.ModemTuplesLen;
  const std::size_t upper_start = ethernet_lower ? run.ModemOffset : run.EthernetOffset;
  return lower_end < upper_start;
}

// A block must end by the end of the tuples area and, where a 4K SROM keeps
// a Magic Packet block, before that block at 480-511.
bool BlockFits(std::uint16_t offset, std::uint16_t length, const Run& run,
               const char* function_name, const char* too_long) {
  const std::size_t end = std::size_t{offset} + length;
  if (end > kTuplesEnd) {
    Error(too_long);
    return false;
  }
  const std::size_t block = run.KeptMagicBlockAt;
  if (run.MagicBlockKept && end > block && offset < block + kMagicBlockBytes) {
    Error(StrPrintf("Error : %s tuples would overwrite the Magic Packet block at offset %xh\n",
                    function_name, static_cast<unsigned>(block)));
    return false;
  }
  return true;
}

// The length and collision rules for the lengths and offsets in `run`.
int CheckTupleBlocks(const Run& run, bool modem) {
  if (!BlockFits(run.EthernetOffset, run.EthernetTuplesLen, run, "Ethernet",
                 "Error : Ethernet tuples too long to fit into SROM\n"))
    return 0;
  if (!modem) return 1;
  if (!BlockFits(run.ModemOffset, run.ModemTuplesLen, run, "Modem",
                 "Error : Modem tuples too long to fit into SROM\n"))
    return 0;
  if (!BlocksApart(run)) {
    Error("Error : Ethernet and Modem Tuples cannot colide.\nPlease correct template or tuples\n");
    return 0;
  }
  return 1;
}

bool WriteBlock(SromPort& port, std::uint16_t offset, const std::vector<std::uint8_t>& bytes) {
  std::uint16_t address = offset;
  return WriteSROM(port, address, bytes.size(), bytes) != 0;
}

constexpr const char* kUnableEthernet = "Error : Unable to open ethernet tuples file\n";
constexpr const char* kUnableModem = "Error : Unable to open modem tuples file\n";

}  // namespace

int CheckSROMTuples(std::uint16_t cis_low) {
  return (cis_low & kCisSpaceMask) == kCisSpaceSrom ? 1 : 0;
}

bool GetEthernetTuplesOffset(Run& run, std::uint16_t cis_low) {
  const int magic = run.MagicFormat;
  run.EthernetOffset = CisTuplesOffset(static_cast<std::uint8_t>(cis_low >> 8));
  if (run.EthernetOffset < LowestStart(magic)) {
    Error(
        StrPrintf("Error : Ethernet Tuples Offset must be greater than %2xh.\n"
                  "Please correct template.\n",
                  LowestStart(magic)));
    run.StopCode = 1;
    return false;
  }
  if (run.EthernetOffset > HighestStart(magic)) {
    Error(
        StrPrintf("Error : Ethernet Tuples Offset cannot exceed %04xh.\n"
                  "Please correct template.\n",
                  HighestStart(magic)));
    run.StopCode = 1;
    return false;
  }
  return true;
}

bool GetModemTuplesOffset(Run& run, std::uint8_t byte6) {
  const int magic = run.MagicFormat;
  run.ModemOffset = CisTuplesOffset(byte6);
  if (run.ModemOffset < LowestStart(magic)) {
    Error(
        StrPrintf("Error : Modem Tuples Offset must be greater than %2xh.\n"
                  "Please correct template.\n",
                  LowestStart(magic)));
    run.StopCode = 1;
    return false;
  }
  if (run.ModemOffset > HighestStart(magic)) {
    Error(
        StrPrintf("Error : Modem Tuples Offset cannot exceed %04xh.\n"
                  "Please correct template.\n",
                  HighestStart(magic)));
    run.StopCode = 1;
    return false;
  }
  if (run.ModemOffset == run.EthernetOffset) {
    Error("Error : Modem Tuples must differ from ethernet tuples.\nPlease correct template.\n");
    run.StopCode = 1;
    return false;
  }
  return true;
}

int CheckTuplesOffsets(Run& run) {
  const Settings& settings = run.settings;
  const bool modem = settings.FlagSeen(kFlagModemTuples);
  run.ModemTuplesLen = 0;
  const std::optional<std::uint16_t> ethernet =
      CountTuples(run, settings.EthernetFileName, kUnableEthernet);
  if (!ethernet) return 0;
  run.EthernetTuplesLen = *ethernet;
  if (modem) {
    const std::optional<std::uint16_t> modem_bytes =
        CountTuples(run, settings.ModemFileName, kUnableModem);
    if (!modem_bytes) return 0;
    run.ModemTuplesLen = *modem_bytes;
  }

  return CheckTupleBlocks(run, modem);
}

int GetCISPointer(Run& run, SromPort& port, std::uint16_t& cis_low, std::uint16_t& cis_high) {
  SromImage image{};
  std::uint16_t address = 0;
  if (!ReadSROM(port, address, kSmallSromBytes, image)) {
    Out("Error : ReadSROM failed.\n");
    return 0;
  }
  const auto bytes = std::span<const std::uint8_t>(image);
  if (ROMCRC(bytes.first(kPlainCrcCovers)) == GetWord(image, kPlainCrcCovers)) {
    run.MagicFormat = 0;
  } else {
    // The Magic Packet layout: the ROM CRC covers 0-93 and the block at
    // 96 (1K) or 480 (4K) carries its own CRC-8.
    if (image[kFormatVersion] != kNewestFormatVersion ||
        ROMCRC(bytes.first(kMagicCrcCovers)) != GetWord(image, kMagicCrcCovers)) {
      Out("Error : Bad CRC Value.\n");
      return 0;
    }
    const std::size_t block = port.BigSROM ? kBigMagicBlock : kSmallMagicBlock;
    if (port.BigSROM) {
      address = static_cast<std::uint16_t>(block);
      if (!ReadSROM(port, address, kMagicBlockBytes,
                    std::span(image).subspan(block, kMagicBlockBytes))) {
        Out("Error : ReadSROM failed.\n");
        return 0;
      }
    }
    if (!CheckCRC8(bytes.subspan(block, kMagicBlockBytes), kMagicBlockWords, kMagicBlockCrcIndex)) {
      Out("Error : Bad CRC8 value in Magic Packet block.\n");
      return 0;
    }
    run.MagicFormat = 1;
  }
  cis_low = GetWord(image, kCisPointer);
  cis_high = GetWord(image, kCisPointer + 2);
  return 1;
}

std::optional<int> CheckTuplesBeforeProgramming(Run& run) {
  const Settings& settings = run.settings;
  const bool ethernet = settings.FlagSeen(kFlagEthernetTuples);
  const bool modem = settings.FlagSeen(kFlagModemTuples);
  if (!ethernet && !modem) return std::nullopt;
  // A refusal here refuses the whole run before any board is touched:
  // nothing is programmed, exit code 1.
  if (!ethernet) {
    Error("Error : You must provide ethernet tuples.\n");
    return 1;
  }
  const std::optional<std::uint16_t> ethernet_bytes =
      CountTuples(run, settings.EthernetFileName, kUnableEthernet);
  if (!ethernet_bytes) return run.StopCode;
  run.EthernetTuplesLen = *ethernet_bytes;
  run.ModemTuplesLen = 0;
  if (modem) {
    const std::optional<std::uint16_t> modem_bytes =
        CountTuples(run, settings.ModemFileName, kUnableModem);
    if (!modem_bytes) return run.StopCode;
    run.ModemTuplesLen = *modem_bytes;
  }

  // With a template the offsets are known now, from its CIS pointer; a
  // template that cannot be read is reported when the first SROM is.
  if (!settings.FlagSeen(kFlagTemplate) || !settings.TmpltName) return std::nullopt;
  SromImage image{};
  const ImageFileRead read = LoadImageText(*settings.TmpltName, image);
  const std::size_t bytes = read.ok() ? read.bytes : 0;
  if (bytes != kSmallSromBytes && bytes != kBigSromBytes) return std::nullopt;
  const std::uint16_t cis_low = GetWord(image, kCisPointer);
  const std::uint16_t cis_high = GetWord(image, kCisPointer + 2);
  if (!CheckSROMTuples(cis_low)) return std::nullopt;
  run.MagicFormat = settings.FlagSeen(kFlagMagicFormat) ? 1 : 0;
  if (!GetEthernetTuplesOffset(run, cis_low)) return run.StopCode;
  if (modem && !GetModemTuplesOffset(run, static_cast<std::uint8_t>(cis_high & 0xFF)))
    return run.StopCode;
  // Tuples lie beyond the 128 bytes of a 1K SROM, so they are written only
  // into a 4K one, and there the Magic Packet layout keeps its block at
  // 480-511 whatever the template's size (a 1K template's block moves
  // there).
  run.MagicBlockKept = run.MagicFormat != 0;
  run.KeptMagicBlockAt = kBigMagicBlock;
  if (!CheckTupleBlocks(run, modem)) return 1;
  return std::nullopt;
}

int WriteTuplesToSROM(Run& run, std::uint16_t cis_low, std::uint16_t cis_high) {
  const Settings& settings = run.settings;
  const DevInf* controller = run.CurrROM ? IndxItemInfo(*run.CurrROM, 0) : nullptr;
  if (!controller) return 0;
  std::optional<SromPort> port = InitOurDevice(run.context, controller->handle);
  if (!port) return 0;

  // Without a template written just now the pointer comes from the SROM.
  if (!settings.FlagSeen(kFlagTemplate) && !GetCISPointer(run, *port, cis_low, cis_high)) return 0;
  // Any other address space: the board keeps its CIS elsewhere.
  if (!CheckSROMTuples(cis_low)) return 0;
  if (!GetEthernetTuplesOffset(run, cis_low)) return 0;
  const bool modem = settings.FlagSeen(kFlagModemTuples);
  if (modem) {
    if (!settings.FlagSeen(kFlagEthernetTuples)) {
      Error("Error : You must provide ethernet tuples.\n");
      return 0;
    }
    if (!GetModemTuplesOffset(run, static_cast<std::uint8_t>(cis_high & 0xFF))) return 0;
  }
  if (!settings.FlagSeen(kFlagEthernetTuples)) return 0;
  run.MagicBlockKept = SromKeepsMagicBlock(*port, run.MagicFormat);
  run.KeptMagicBlockAt = port->BigSROM ? kBigMagicBlock : kSmallMagicBlock;
  if (!CheckTuplesOffsets(run)) return 0;

  const auto ethernet =
      ReadTuples(settings.EthernetFileName, run.EthernetTuplesLen, kUnableEthernet);
  if (!ethernet) return 0;
  std::optional<std::vector<std::uint8_t>> modem_tuples;
  if (modem) {
    modem_tuples = ReadTuples(settings.ModemFileName, run.ModemTuplesLen, kUnableModem);
    if (!modem_tuples) return 0;
  }

  // The tuples area lies beyond the 128 bytes that a 1K SROM has: there the
  // write itself refuses them, and a line says why.
  const auto no_room = [&run, &port] {
    if (!port->BigSROM)
      Error(StrPrintf("Error : SROM #%d is of 1K size and has no room for tuples.\n",
                      run.DevIndx + 1));
  };
  if (!WriteBlock(*port, run.EthernetOffset, *ethernet)) {
    Error("Error during ethernet tuples write.\n");
    no_room();
    return 0;
  }
  Out(StrPrintf("Ethernet Tuples written to SROM at offset %4xh.\n", run.EthernetOffset));
  if (modem) {
    if (!WriteBlock(*port, run.ModemOffset, *modem_tuples)) {
      Error("Error during modem tuples write.\n");
      no_room();
      return 0;
    }
    Out(StrPrintf("Modem Tuples written to SROM at offset %4xh.\n", run.ModemOffset));
  }
  return 1;
}

}  // namespace burnline
