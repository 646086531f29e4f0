#include "production.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "addrpool/address.h"
#include "addrpool/pool.h"
#include "console.h"
#include "crc.h"
#include "flags.h"
#include "idblock.h"
#include "image_file.h"
#include "oldform.h"
#include "progress.h"
#include "srom.h"
#include "srom_layout.h"
#include "strfmt.h"
#include "tuples.h"
#include "ui.h"

namespace burnline {

using namespace srom;
using namespace addrpool;

namespace {

const char* TemplateModelName(std::uint16_t code) {
  const ControllerModel* model = FindModel(code);
  return model ? model->template_name : "No Dev";
}

bool CrcErrorsIgnored(const Settings& settings) {
  return settings.FlagSeen(kFlagIgnoreCrc) || settings.FlagSeen(kFlagNoCrc);
}

// Reads the template into `image`; the number of bytes read, or nothing
// when the file cannot be opened (message written). A file with more than
// 512 byte pairs is read as its first 512 bytes; one that goes on past the
// characters read before that (a file of megabytes of comments) counts as of
// no legal size.
std::optional<std::size_t> ReadTemplate(const std::string& name, SromImage& image) {
  const ImageFileRead read = LoadImageText(name, image);
  if (read.fault == InputFault::kNotRegular) Error(NotRegularMessage(name));
  if (read.fault != InputFault::kNone) {
    Error(StrPrintf("Error : Unable to open template file %s.\n", name.c_str()));
    return std::nullopt;
  }
  return read.too_long ? kBigSromBytes + 1 : read.bytes;
}

// A 1K template with its Magic Packet block going into a 4K SROM: bytes
// 0-95 stay, the block moves from 96-127 to 480-511, the rest is cleared.
void MoveMagicBlockToBigSrom(SromImage& image) {
  std::copy_n(image.begin() + kSmallMagicBlock, kMagicBlockBytes, image.begin() + kBigMagicBlock);
  std::fill(image.begin() + kSmallMagicBlock, image.begin() + kBigMagicBlock, 0);
}

// The Magic Packet address and command of the command line, into the block.
void ApplyMagicOverrides(const Run& run, SromImage& image) {
  const Settings& settings = run.settings;
  const std::size_t block = MagicBlockOffset(image);
  if (settings.FlagSeen(kFlagMagicIeee)) {
    const IeeeAddr& address =
        settings.UseSelfAddrAsMagicAddr ? run.IEEEAddr : settings.MagicIEEEAddr;
    std::copy(address.begin(), address.end(), image.begin() + block + kMagicAddress);
  }
  if (settings.FlagSeen(kFlagMagicCmd))
    PutWord(image, block + kMagicCommand, settings.MagicCommand);
}

void RecomputeCrcs(SromImage& image, int magic_format) {
  if (!magic_format) {
    PutWord(image, kPlainCrcCovers, ROMCRC(std::span(image).first(kPlainCrcCovers)));
    return;
  }
  const std::size_t block = MagicBlockOffset(image);
  PutWord(image, kMagicCrcCovers, ROMCRC(std::span(image).first(kMagicCrcCovers)));
  image[block + kMagicBlockCrcIndex] =
      CRC8(std::span(image).subspan(block, kMagicBlockBytes), kMagicBlockWords);
}

// Controllers on the board: the address advance. A table that claims none
// still used one address.
int BoardControllers(const SromImage& image) {
  return std::max<int>(1, image[kControllerCount]);
}

// Every controller of the board takes one address from the range, the
// first one and those after it: none of them may be a multicast address,
// and the last must not lie above addr.max either. Stops the run like the
// check of the first address (exit code 1 in run.StopCode); false then.
bool CheckEveryAddressOfBoard(Run& run, const IeeeAddr& first, int controllers,
                              const IeeeAddr& max) {
  IeeeAddr address = first;
  for (int controller = 1; controller < controllers; ++controller) {
    AddToAddr(address, 1);
    if (!MulticastAddr(address)) continue;
    Error("Error : Illegal address (Multicast) : ");
    PrintAddr(address);
    Out("\n");
    run.StopCode = 1;
    return false;
  }
  if (InrangeAddr(address, max)) return true;
  Error("Error : Address : ");
  PrintAddr(address);
  Error(" exceeded max address : ");
  PrintAddr(max);
  Out("\n");
  run.StopCode = 1;
  return false;
}

// With "/token_format" addr.log counts in Token Ring bit order, while the
// further controllers of a board take the IEEE addresses that follow the
// first one: those are not the ones addr.log steps over, so they could be
// handed out again. Such a board is refused before it takes an address.
bool TokenFormatFits(const Settings& settings, int controllers) {
  if (!settings.FlagSeen(kFlagTokenFormat) || controllers <= 1) return true;
  Error(
      StrPrintf("Error : /token_format cannot be used for a board of %d controllers:\n"
                "        their further addresses are not reserved in addr.log.\n",
                controllers));
  return false;
}

// After a failed write or verification the SROM may hold the image with an
// address that is handed out again: the address is overwritten with
// FF-FF-FF-FF-FF-FF, which no board may use, so it never appears twice.
// A part that no longer takes writes keeps it, behind checksums that were
// never completed (see WriteImageChecksumsLast).
void ClearAddressAfterFailure(const Context& context, const DevInf& controller) {
  SilentUi silent;  // the failure has been reported

  const std::array<std::uint8_t, 6> cleared = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  std::uint16_t address = kIeeeAddress;
  if (std::optional<SromPort> port = InitOurDevice(context.With(silent), controller.handle))
    WriteSROM(*port, address, cleared.size(), cleared);
}

// The SROM words that make the image valid: the ROM CRC word and, in the
// Magic Packet layout, the word holding the block's CRC-8.
std::vector<std::size_t> ChecksumWords(const SromImage& image, int magic_format) {
  if (!magic_format) return {kPlainCrcCovers / 2};
  const std::size_t block_crc = MagicBlockOffset(image) + kMagicBlockCrcIndex;
  return {kMagicCrcCovers / 2, block_crc / 2};
}

// Writes the whole image so that the SROM holds a valid image only once
// every word is in place: the checksum words are first given a wrong value,
// then every other word is written, and the checksum words last. A write
// that fails anywhere (or a run that dies) leaves checksums that do not
// match, so the board never passes for programmed with an address that is
// handed out again.
bool WriteImageChecksumsLast(SromPort& port, const SromImage& image, int magic_format) {
  const std::size_t words = port.SromBytes() / 2;
  const std::vector<std::size_t> checksums = ChecksumWords(image, magic_format);
  // The progress counts the image's words once each, as one write would.
  const SromProgress progress = port.Progress;
  std::size_t done_before = 0;
  const auto write_words = [&](std::size_t first, std::size_t count,
                               std::span<const std::uint8_t> bytes, bool counted = true) {
    port.Progress = progress && counted
                        ? SromProgress([&, done_before](std::size_t done, std::size_t) {
                            progress(done_before + done, words);
                          })
                        : SromProgress();
    std::uint16_t address = static_cast<std::uint16_t>(2 * first);
    const bool ok = WriteSROM(port, address, 2 * count, bytes) != 0;
    if (counted) done_before += count;
    port.Progress = progress;
    return ok;
  };
  const std::span<const std::uint8_t> all(image.data(), port.SromBytes());
  for (const std::size_t word : checksums) {
    const std::array<std::uint8_t, 2> wrong = {static_cast<std::uint8_t>(~all[2 * word]),
                                               static_cast<std::uint8_t>(~all[2 * word + 1])};
    if (!write_words(word, 1, wrong, false)) return false;
  }
  std::size_t from = 0;
  for (std::size_t word = 0; word <= words; ++word) {
    const bool checksum = std::find(checksums.begin(), checksums.end(), word) != checksums.end();
    if (word < words && !checksum) continue;
    if (word > from && !write_words(from, word - from, all.subspan(2 * from, 2 * (word - from))))
      return false;
    from = word + 1;
  }
  for (const std::size_t word : checksums)
    if (!write_words(word, 1, all.subspan(2 * word, 2))) return false;
  return true;
}

}  // namespace

int CheckROMCont(Run& run, SromImage& contents, DevInf controller) {
  if (!ReadWholeSROM(run.context, controller.handle, contents)) return kSromLeft;
  if (CheckCRC(contents) != 0) {
    Out(StrPrintf("SROM #%d : ROM is already in a correct format.\n", run.DevIndx + 1));
    if (!Prompt("Are you sure you want to overwrite this ROM? (Y/N)")) {
      run.LeftByAnswer = true;
      return kSromLeft;
    }
    if (Prompt("Would you like the board to keep its IEEE address?")) {
      std::copy_n(contents.begin() + kIeeeAddress, kIeeeAddressBytes, run.IEEEAddr.begin());
      Out("Recycling the board's IEEE address: ");
      PrintAddr(run.IEEEAddr);
      Out(".\n");
      return kSromOwnAddress;
    }
    return kSromNewAddress;
  }
  if (IsFormVerIntermediate1(contents)) {
    Out(StrPrintf("SROM #%d : ROM is written in older format.\n", run.DevIndx + 1));
    if (Prompt("Are you sure you want to overwrite this ROM? (Y/N)")) return kSromNewAddress;
    run.LeftByAnswer = true;
    return kSromLeft;
  }
  return kSromNewAddress;
}

namespace {

// The topology file checked against the controller: false when it cannot be
// read (after a message), or names another model and the operator answers
// No to going on.
bool TopologyAccepted(Run& run, const std::string& template_name, const DevInf& controller) {
  const int topology = SanityCheck(run.context.ui(), template_name, controller.code);
  if (topology < 0) return false;
  if (topology > 0) return true;
  Out(StrPrintf("Warning : Template file %s is not for a %s. ", template_name.c_str(),
                TemplateModelName(controller.code)));
  if (Prompt("Continue? (Y/N)")) return true;
  run.LeftByAnswer = true;
  return false;
}

// The template's checksums, checked where the SROM keeps them; a Magic
// Packet block found bad there is looked for where the template keeps it.
// False after a message.
bool TemplateChecksumsAccepted(const Run& run, const std::string& template_name,
                               const SromPort& port, const SromImage& image) {
  const Settings& settings = run.settings;
  SromImage at_srom_size = image;
  at_srom_size.Size() = port.Size();
  int crc = CheckCRC(at_srom_size);
  if (crc == 0 && !CrcErrorsIgnored(settings)) {
    Error(StrPrintf("Error : Illegal CRC on template file %s.\n", template_name.c_str()));
    return false;
  }
  if (crc == 2) {
    if (run.BigTemplate != port.BigSROM) crc = CheckCRC(image);
    if (crc == 2 && !CrcErrorsIgnored(settings) && settings.FlagSeen(kFlagMagicFormat)) {
      Error(StrPrintf("Error : Illegal CRC of Magic Block on template file %s.\n",
                      template_name.c_str()));
      return false;
    }
  }
  return true;
}

// Reads the template into `image` (run.BigTemplate says its size) and checks
// it against the SROM it goes to: its size, then its checksums. False after
// a message.
bool ReadCheckedTemplate(Run& run, const std::string& template_name, const SromPort& port,
                         SromImage& image) {
  const auto bytes = ReadTemplate(template_name, image);
  if (!bytes) return false;
  if (*bytes != kSmallSromBytes && *bytes != kBigSromBytes) {
    Error(StrPrintf("Error : Template file %s is of illegal size.\n", template_name.c_str()));
    return false;
  }
  run.BigTemplate = *bytes == kBigSromBytes ? 1 : 0;
  if (run.BigTemplate && !port.BigSROM) {
    Error(
        StrPrintf("Error : Template file %s is of 4K size,\n        but SROM is of 1K size.\n"
                  "        Cannot program SROM.\n",
                  template_name.c_str()));
    return false;
  }
  return TemplateChecksumsAccepted(run, template_name, port, image);
}

// The board's next address from the pool into run.IEEEAddr (and
// run.TokenAddr with "/token_format"), checked for every controller of the
// board: false when the board cannot take one; an address that may not be
// used stops the run (run.StopCode).
bool TakeNewAddress(Run& run, const std::string& template_name, const SromImage& image) {
  const Settings& settings = run.settings;
  if (!TokenFormatFits(settings, BoardControllers(image))) return false;
  const Board board{.controllers = BoardControllers(image),
                    .token_order = settings.FlagSeen(kFlagTokenFormat),
                    .template_name = template_name,
                    .description = SROMName(*run.CurrROM)};
  if (run.addresses->Reserve(board, run.IEEEAddr, run.MaxAddr) != Status::kOk) {
    run.StopCode = 1;
    return false;
  }
  // An address that may not be used stops the run: the reservation is given
  // back before it stops.
  if (!CheckEveryAddressOfBoard(run, run.IEEEAddr, BoardControllers(image), run.MaxAddr)) {
    run.addresses->Release();
    return false;
  }
  if (settings.FlagSeen(kFlagTokenFormat)) {
    run.TokenAddr = run.IEEEAddr;
    SwapTokenAddrToIEEEAddr(run.IEEEAddr);
    // The multicast bit of an address in Token Ring order is bit 7 of its
    // first byte: checked again in the order the SROM receives.
    if (MulticastAddr(run.IEEEAddr)) {
      Error("Error : Illegal address (Multicast) : ");
      PrintAddr(run.IEEEAddr);
      Out("\n");
      run.addresses->Release();
      run.StopCode = 1;
      return false;
    }
  }
  return true;
}

// Makes the template the image the SROM receives, of the SROM's size: the
// Magic Packet block moved for a 4K part, the address, the Magic Packet
// overrides and the checksums.
void MakeImageForSrom(Run& run, const SromPort& port, SromImage& image) {
  const Settings& settings = run.settings;
  if (port.BigSROM && !run.BigTemplate && settings.FlagSeen(kFlagMagicFormat))
    MoveMagicBlockToBigSrom(image);
  image.Size() = port.Size();
  std::copy(run.IEEEAddr.begin(), run.IEEEAddr.end(), image.begin() + kIeeeAddress);
  run.MagicFormat = settings.FlagSeen(kFlagMagicFormat) ? 1 : 0;
  if (run.MagicFormat) ApplyMagicOverrides(run, image);
  if (!settings.FlagSeen(kFlagNoCrc)) RecomputeCrcs(image, run.MagicFormat);
}

// Writes the image and verifies it through every controller of the SROM, a
// new address recorded in flight, begun and verified along: false after a
// message, the address given back to the pool.
bool WriteAndVerify(Run& run, SromPort& port, const SromImage& image, const DevInf& controller,
                    bool new_address) {
  // From before the address is recorded in flight until the SROM is done
  // (written, verified, logged), a signal waits: it never stops the run
  // between the record and the write.
  SignalHold::Begin();
  if (new_address) {
    // From here until "addr.log" is advanced the address is in flight.
    IeeeAddr logged = run.settings.FlagSeen(kFlagTokenFormat) ? run.TokenAddr : run.IEEEAddr;
    IeeeAddr next = logged;
    AddToAddr(next, static_cast<unsigned>(BoardControllers(image)));
    if (run.addresses->RecordInFlight(logged, next) != Status::kOk) {
      run.StopCode = 1;
      return false;
    }
  }

  bool written;
  {
    ProgressLine progress(StrPrintf("Writing SROM #%d", run.DevIndx + 1));
    port.Progress = progress.Callback();
    if (new_address && run.addresses->RecordStage(Stage::kWriting) != Status::kOk) {
      port.Progress = nullptr;
      run.StopCode = 1;
      return false;
    }
    written = WriteImageChecksumsLast(port, image, run.MagicFormat);
    port.Progress = nullptr;
  }
  if (!written) {
    Error("Error during write.\n");
    if (new_address) ClearAddressAfterFailure(run.context, controller);
    run.addresses->Release();
    return false;
  }
  bool verified;
  {
    ProgressLine progress(StrPrintf("Verifying SROM #%d", run.DevIndx + 1));
    verified = VerifySROM(run.context, image, *run.CurrROM, progress.Callback()) != 0;
  }
  if (!verified) {
    Error("Error in verifying write.\n");
    if (new_address) ClearAddressAfterFailure(run.context, controller);
    run.addresses->Release();
    return false;
  }
  if (new_address) (void)run.addresses->RecordStage(Stage::kVerified);
  return true;
}

}  // namespace

int Dump(Run& run, const std::string& template_name, DevInf controller, std::uint16_t& cis_low,
         std::uint16_t& cis_high) {
  SromImage image{};     // the template, then the image written
  SromImage contents{};  // what the SROM holds now
  run.LeftByAnswer = false;
  std::optional<SromPort> port = InitOurDevice(run.context, controller.handle);
  if (!port || !TopologyAccepted(run, template_name, controller)) return kSromLeft;
  const int found = CheckROMCont(run, contents, controller);
  if (found == kSromLeft) return kSromLeft;
  if (!ReadCheckedTemplate(run, template_name, *port, image)) return kSromLeft;
  const bool new_address = found == kSromNewAddress;
  if (new_address && !TakeNewAddress(run, template_name, image)) return kSromLeft;
  MakeImageForSrom(run, *port, image);
  if (!WriteAndVerify(run, *port, image, controller, new_address)) return kSromLeft;
  cis_low = GetWord(image, kCisPointer);
  cis_high = GetWord(image, kCisPointer + 2);
  run.ControllerCount = BoardControllers(image);
  return found;
}

namespace {

// The line that ends a run which went on past SROMs that did not end as
// asked: it names them, whatever the messages before said.
void ReportUnfinished(const std::vector<int>& unfinished) {
  if (unfinished.empty()) return;
  std::string numbers;
  for (const int number : unfinished)
    numbers += StrPrintf("%s#%d", numbers.empty() ? "" : ", ", number);
  const bool one = unfinished.size() == 1;
  ErrorOnLineOfItsOwn(StrPrintf("Error : %s %s %s not programmed as asked.\n",
                                one ? "SROM" : "SROMs", numbers.c_str(), one ? "was" : "were"));
}

}  // namespace

int ProgramSROMs(Run& run, const List<DevGroup>& roms) {
  const Settings& settings = run.settings;
  // A tuples file that would stop the run stops it before the first SROM.
  if (const std::optional<int> stop = CheckTuplesBeforeProgramming(run)) return *stop;
  const bool with_template = settings.FlagSeen(kFlagTemplate) && settings.TmpltName;
  // Address files this user could not keep up to date stop the run before
  // the first board, not after it.
  if (run.OpenPool() != Status::kOk) return 1;
  if (with_template &&
      run.addresses->CheckBeforeFirstBoard(!settings.FlagSeen(kFlagNoLog)) != Status::kOk)
    return 1;
  if (run.addresses->SettleOwnInFlight() != Status::kOk) return 1;
  // "srom=" or "pci=" chose one SROM; otherwise every SROM is programmed.
  const bool chosen = settings.FlagSeen(kFlagSrom) || settings.ChosenLocation.has_value();
  const int first = chosen ? run.ChosenDev : 0;
  const bool tuples = settings.FlagSeen(kFlagEthernetTuples) || settings.FlagSeen(kFlagModemTuples);
  // The SROMs (numbered from 1) that failed, once the run has gone past them.
  std::vector<int> unfinished;
  for (run.DevIndx = first; run.DevIndx < run.SROMCount; ++run.DevIndx) {
    run.CurrROM = IndxItemInfo(roms, run.DevIndx);
    const DevInf controller = *IndxItemInfo(*run.CurrROM, 0);
    // Once its write has begun, this SROM is finished (written, verified,
    // logged, its tuples written) before a signal ends the run.
    const SignalHold hold(StrPrintf("SROM #%d", run.DevIndx + 1));

    if (!with_template && ListLength(*run.CurrROM) > 1) {
      Error(StrPrintf("Error : Template file name must be given for SROM #%d", run.DevIndx + 1));
      return 1;
    }

    int programmed = kSromLeft;
    std::uint16_t cis_low = 0, cis_high = 0;
    if (with_template) {
      programmed = Dump(run, *settings.TmpltName, controller, cis_low, cis_high);
      if (run.StopCode) return *run.StopCode;
      if (programmed == kSromLeft && !run.LeftByAnswer) unfinished.push_back(run.DevIndx + 1);
      if (programmed != kSromLeft) {
        const IeeeAddr written = run.IEEEAddr;
        Out(StrPrintf("Address %02x-%02x-%02x-%02x-%02x-%02x written to SROM #%d.\n", written[0],
                      written[1], written[2], written[3], written[4], written[5], run.DevIndx + 1));
        IeeeAddr& next = settings.FlagSeen(kFlagTokenFormat) ? run.TokenAddr : run.IEEEAddr;
        IncrAddr(next, run.ControllerCount);
        if (programmed == kSromNewAddress && run.addresses->RecordProgrammed(next) != Status::kOk)
          return 1;
        if (!settings.FlagSeen(kFlagNoLog) &&
            run.addresses->RecordLogLine(written, SROMName(*run.CurrROM)) != Status::kOk)
          return 1;
      }
      run.addresses->Finished();
    }

    if (!tuples) continue;
    if (!IsCardBusDev(controller.code)) {
      Error("Error : Device does not support CardBUS.\n        Cannot have SROM tuples.\n");
      // With a template an SROM not written is counted already.
      if (!with_template || programmed != kSromLeft) unfinished.push_back(run.DevIndx + 1);
      continue;
    }
    if (with_template && programmed == kSromLeft) continue;
    SignalHold::Begin();
    if (!WriteTuplesToSROM(run, cis_low, cis_high)) {
      if (run.StopCode) return *run.StopCode;
      unfinished.push_back(run.DevIndx + 1);
    }
  }
  ReportUnfinished(unfinished);
  return unfinished.empty() ? 0 : 2;
}

}  // namespace burnline
