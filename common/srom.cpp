// Host side of the SROM's Microwire protocol, clocked by hand through CSR9.
//
// Every value written to CSR9 is 2800h (serial ROM select, write operation)
// plus chip select, clock and data in. A bit is sent as three writes: data
// with the clock low, the same with the clock high (the EEPROM samples DI on
// the rising edge), and the clock low again, each followed by the ~840 ns
// delay. DO is read back in bit 3.
#include "srom.h"

#include "platform/platform.h"
#include "ui.h"

int BigSROM = 0;
std::uint16_t Handle = 0;
std::uint16_t CSR0 = 0;
std::uint16_t CSR9 = 0;
std::uint16_t SROM_93LC46B_LastAddressBit = 0;
std::uint16_t RegCFDDHigh = 0;

namespace {

constexpr std::uint32_t kIdle = kCsr9RomSelect | kCsr9WriteOperation;  // 2800h
constexpr std::uint32_t kSelected = kIdle | kCsr9ChipSelect;            // 2801h

SromProgress Progress;

void WriteCsr9(std::uint32_t value) { asm_out_to_port(CSR9, 2, value); }

bool DataOut() { return (ReadRegDword(CSR9) & kCsr9DataOut) != 0; }

void Edge(std::uint32_t value) {
  WriteCsr9(value);
  Delay840nSec();
}

void EdgeTwice(std::uint32_t value) {
  WriteCsr9(value);
  Delay840nSec();
  Delay840nSec();
}

// One bit with chip select held high; `last` replaces the final write.
void SendBit(int bit, std::uint32_t last) {
  const std::uint32_t level = bit ? (kSelected | kCsr9DataIn) : kSelected;
  Edge(level);
  Edge(level | kCsr9Clock);
  Edge(last);
}

void SendBit(int bit) { SendBit(bit, bit ? (kSelected | kCsr9DataIn) : kSelected); }

void SendAddress(unsigned word) {
  for (int bit = SROM_93LC46B_LastAddressBit; bit >= 0; --bit) SendBit((word >> bit) & 1);
}

// One clock with chip select high and DI low, then deselect: closes a
// command whose last bit dropped chip select.
void TrailingClock() {
  Edge(kSelected);
  Edge(kSelected | kCsr9Clock);
  Edge(kSelected);
  Edge(kIdle);
}

unsigned LastWord() { return SROM_93LC46B_LastAddressBit == 7 ? 255u : 63u; }

// The address and length checks shared by reads and writes.
bool CheckTransfer(std::uint16_t address, std::size_t count, std::size_t buffer_size) {
  if (address & 1) {
    Error("ROM Address is ODD!\n");
    return false;
  }
  const std::size_t first = address / 2;
  const std::size_t words = (count + 1) / 2;
  if (words > 0 && first + words - 1 > LastWord()) {
    Error("Address or data length is too big for SROM\n");
    return false;
  }
  if (buffer_size < count) {
    Error("Address or data length is too big for SROM\n");
    return false;
  }
  return true;
}

// Gives the chip its saved power mode back after a failure that has been
// reported already; a second failure here adds no message.
void RestoreModeQuietly(std::uint16_t handle) {
  WriteConfigWord(handle, kConfigCfddHigh, RegCFDDHigh);
}

bool WakeForAccess() {
  if (!SaveCurrentMode(Handle)) {
    Error("Could not save the chip mode");
    return false;
  }
  if (!WakeUpChip(Handle)) {
    Error("Failed to wake up chip");
    RestoreModeQuietly(Handle);
    return false;
  }
  return true;
}

bool RestoreAfterAccess() {
  if (!ReconstructLastMode(Handle)) {
    Error("Failed to recontruct the chip modes");
    return false;
  }
  return true;
}

// After a failed transfer: deselect, disable writes and give the chip its
// power mode back, so that a failed run leaves the board as it found it.
void AbandonTransfer(bool writes_enabled) {
  Edge(kIdle);
  if (writes_enabled) WriteCommandEWDS();
  RestoreModeQuietly(Handle);
}

}  // namespace

void SetSromProgress(SromProgress progress) { Progress = std::move(progress); }

int SaveCurrentMode(std::uint16_t handle) {
  if (!ReadConfigWord(handle, kConfigCfddHigh, RegCFDDHigh)) {
    Error("Failed to read configuration WORD\n");
    return 0;
  }
  return 1;
}

int ReconstructLastMode(std::uint16_t handle) {
  if (!WriteConfigWord(handle, kConfigCfddHigh, RegCFDDHigh)) {
    Error("Failed to write configuration WORD\n");
    return 0;
  }
  return 1;
}

int ExitSleepMode(std::uint16_t handle) {
  if (!WriteConfigWord(handle, kConfigCfddHigh, RegCFDDHigh & ~kCfddSleep)) {
    Error("Failed to write configuration WORD\n");
    return 0;
  }
  return 1;
}

int ExitSnoozeMode(std::uint16_t handle) {
  if (!WriteConfigWord(handle, kConfigCfddHigh, RegCFDDHigh & ~(kCfddSleep | kCfddSnooze))) {
    Error("Failed to write configuration WORD\n");
    return 0;
  }
  return 1;
}

int WakeUpChip(std::uint16_t handle) {
  if (!ExitSleepMode(handle)) {
    Error("Failed to exit sleep mode");
    return 0;
  }
  // The chip needs a moment between leaving sleep and leaving snooze.
  for (int i = 0; i < 10; ++i) asm volatile("" ::: "memory");
  if (!ExitSnoozeMode(handle)) {
    Error("Failed to exit snooze mode");
    return 0;
  }
  return 1;
}

int SROMSettler() {
  Edge(kIdle);
  EdgeTwice(kIdle | kCsr9Clock);
  EdgeTwice(kIdle);
  Edge(kSelected);
  EdgeTwice(kSelected | kCsr9Clock);
  EdgeTwice(kSelected);
  return 1;
}

// Starts a READ that is never completed: a 6-bit part answers with the
// dummy 0 after six address bits, an 8-bit part only after eight.
int CheckSROMAddress() {
  SROMSettler();
  SendBit(1);
  SendBit(1);
  SendBit(0);
  for (int i = 0; i < 6; ++i) SendBit(0);
  if (!DataOut()) {
    BigSROM = 0;
    return 5;
  }
  SendBit(0);
  SendBit(0);
  if (!DataOut()) {
    BigSROM = 1;
    return 7;
  }
  BigSROM = 0;
  return 0;
}

int InitSROM() {
  const int last_bit = CheckSROMAddress();
  SROM_93LC46B_LastAddressBit = static_cast<std::uint16_t>(last_bit);
  BigSROM = last_bit == 7 ? 1 : 0;
  Edge(kIdle);
  if (last_bit == 0) {
    Error("SROM did not become busy in read command\n");
    return 0;
  }
  return 1;
}

int InitOurDevice(std::uint16_t handle) {
  Handle = handle;
  std::uint16_t value = 0;
  if (!ReadConfigWord(handle, kConfigRevision, value)) {
    Error("Failed to read configuration WORD\n");
    return 0;
  }
  if (!ReadConfigWord(handle, kConfigIoBaseHigh, value)) {
    Error("Failed to read configuration WORD\n");
    return 0;
  }
  if (value != 0) {
    Error("Bad BIOS initialization value in CBIO reg bits 16..31\n");
    return 0;
  }
  if (!ReadConfigWord(handle, kConfigIoBaseLow, value)) {
    Error("Failed to read configuration WORD\n");
    return 0;
  }
  CSR0 = static_cast<std::uint16_t>(value & ~1u);
  CSR9 = static_cast<std::uint16_t>(CSR0 + kCsr9Offset);
  if (ReadRegDword(CSR9) == 0xFFFFFFFFu) {
    Error("Unable to access CSR9. Did not access SROM");
    return 0;
  }
  if (!SaveCurrentMode(handle)) {
    Error("Could not save the chip mode");
    return 0;
  }
  if (!WakeUpChip(handle)) {
    Error("Failed to wake up chip");
    RestoreModeQuietly(handle);
    return 0;
  }
  if (!InitSROM()) {
    Error("Error initializing SROM");
    RestoreModeQuietly(handle);
    return 0;
  }
  if (!ReconstructLastMode(handle)) {
    Error("Failed to reconstruct the chip modes");
    return 0;
  }
  return 1;
}

int ReadSROM(std::uint16_t& address, std::size_t count, std::span<std::uint8_t> buffer) {
  if (!CheckTransfer(address, count, buffer.size())) return 0;
  if (!WakeForAccess()) return 0;
  SROMSettler();
  unsigned word = address / 2u;
  const std::size_t total = (count + 1) / 2;
  std::size_t at = 0;
  for (std::size_t done = 0; done < total; ++done) {
    SendBit(1);
    SendBit(1);
    SendBit(0);
    SendAddress(word);
    if (DataOut()) {
      Error("SROM did not become busy in read command\n");
      AbandonTransfer(false);
      return 0;
    }
    unsigned data = 0;
    for (int bit = 0; bit < 16; ++bit) {
      EdgeTwice(kSelected | kCsr9Clock);
      data = (data << 1) | (DataOut() ? 1u : 0u);
      Edge(kSelected);
    }
    buffer[at++] = static_cast<std::uint8_t>(data & 0xFF);
    if (at < count) buffer[at++] = static_cast<std::uint8_t>(data >> 8);
    ++word;
    Edge(kIdle);
    if (Progress) Progress(done + 1, total);
  }
  address = static_cast<std::uint16_t>(word * 2);
  return RestoreAfterAccess() ? 1 : 0;
}

int ReadWholeSROM(std::uint16_t handle, SromImage& image) {
  image.fill(0);
  if (!InitOurDevice(handle)) return 0;
  std::uint16_t address = 0;
  return ReadSROM(address, SromBytes(), image);
}

int WriteSROM(std::uint16_t& address, std::size_t count, std::span<const std::uint8_t> buffer) {
  if (!CheckTransfer(address, count, buffer.size())) return 0;
  if (!WakeForAccess()) return 0;
  SROMSettler();
  WriteCommandEWEN();
  unsigned word = address / 2u;
  const std::size_t total = (count + 1) / 2;
  std::size_t at = 0;
  for (std::size_t done = 0; done < total; ++done) {
    unsigned data = buffer[at++];
    if (at < count) data |= static_cast<unsigned>(buffer[at++]) << 8;
    SendBit(1);
    SendBit(0);
    SendBit(1);
    SendAddress(word);
    for (int bit = 15; bit >= 0; --bit) SendBit((data >> bit) & 1);
    ++word;
    // Dropping chip select starts the self-timed programming cycle; with
    // chip select high again DO shows busy (0) until the part is ready (1).
    Edge(kIdle);
    WriteCsr9(kSelected);
    if (DataOut()) {
      Error("SROM did not become busy in write command\n");
      AbandonTransfer(true);
      return 0;
    }
    bool ready = false;
    for (int poll = 0; poll < kWriteBusyPolls && !ready; ++poll) {
      Delay840nSec();
      ready = DataOut();
    }
    if (!ready) {
      Error("SROM did not end busy state in write command\n");
      AbandonTransfer(true);
      return 0;
    }
    Edge(kIdle);
    if (Progress) Progress(done + 1, total);
  }
  WriteCommandEWDS();
  address = static_cast<std::uint16_t>(word * 2);
  return RestoreAfterAccess() ? 1 : 0;
}

void WriteCommandEWEN() {
  SendBit(1);
  SendBit(0);
  SendBit(0);
  const int bits = SROM_93LC46B_LastAddressBit + 1;
  for (int i = 0; i < bits; ++i) {
    const bool last = i == bits - 1;
    SendBit(1, last ? (kIdle | kCsr9DataIn) : (kSelected | kCsr9DataIn));
  }
  TrailingClock();
}

void WriteCommandEWDS() {
  SendBit(1);
  const int zeros = 2 + SROM_93LC46B_LastAddressBit + 1;
  for (int i = 0; i < zeros; ++i) {
    const bool last = i == zeros - 1;
    SendBit(0, last ? kIdle : kSelected);
  }
  TrailingClock();
}
