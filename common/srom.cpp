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

namespace srom {

// The platform operations, under the names the serial code uses.
using namespace platform;

namespace {

constexpr std::uint32_t kIdle = kCsr9RomSelect | kCsr9WriteOperation;  // 2800h
constexpr std::uint32_t kSelected = kIdle | kCsr9ChipSelect;           // 2801h

void WriteCsr9(const SromPort& port, std::uint32_t value) {
  asm_out_to_port(port.CSR9, 2, value);
}

bool DataOut(const SromPort& port) {
  return (ReadRegDword(port.CSR9) & kCsr9DataOut) != 0;
}

void Edge(const SromPort& port, std::uint32_t value) {
  WriteCsr9(port, value);
  Delay840nSec();
}

void EdgeTwice(const SromPort& port, std::uint32_t value) {
  WriteCsr9(port, value);
  Delay840nSec();
  Delay840nSec();
}

// One bit with chip select held high; `last` replaces the final write.
void SendBit(const SromPort& port, int bit, std::uint32_t last) {
  const std::uint32_t level = bit ? (kSelected | kCsr9DataIn) : kSelected;
  Edge(port, level);
  Edge(port, level | kCsr9Clock);
  Edge(port, last);
}

void SendBit(const SromPort& port, int bit) {
  SendBit(port, bit, bit ? (kSelected | kCsr9DataIn) : kSelected);
}

void SendAddress(const SromPort& port, unsigned word) {
  for (int bit = port.SROM_93LC46B_LastAddressBit; bit >= 0; --bit)
    SendBit(port, (word >> bit) & 1);
}

// One clock with chip select high and DI low, then deselect: closes a
// command whose last bit dropped chip select.
void TrailingClock(const SromPort& port) {
  Edge(port, kSelected);
  Edge(port, kSelected | kCsr9Clock);
  Edge(port, kSelected);
  Edge(port, kIdle);
}

unsigned LastWord(const SromPort& port) {
  return port.SROM_93LC46B_LastAddressBit == 7 ? 255u : 63u;
}

// The address and length checks shared by reads and writes.
bool CheckTransfer(const SromPort& port, std::uint16_t address, std::size_t count,
                   std::size_t buffer_size) {
  if (address & 1) {
    Error("ROM Address is ODD!\n");
    return false;
  }
  const std::size_t first = address / 2;
  const std::size_t words = (count + 1) / 2;
  if (words > 0 && first + words - 1 > LastWord(port)) {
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
void RestoreModeQuietly(const SromPort& port) {
  WriteConfigWord(port.Handle, kConfigCfddHigh, port.RegCFDDHigh);
}

bool WakeForAccess(SromPort& port) {
  if (!SaveCurrentMode(port)) {
    Error("Could not save the chip mode");
    return false;
  }
  if (!WakeUpChip(port)) {
    Error("Failed to wake up chip");
    RestoreModeQuietly(port);
    return false;
  }
  return true;
}

bool RestoreAfterAccess(const SromPort& port) {
  if (!ReconstructLastMode(port)) {
    Error("Failed to recontruct the chip modes");
    return false;
  }
  return true;
}

// After a failed transfer: deselect, disable writes and give the chip its
// power mode back, so that a failed run leaves the board as it found it.
void AbandonTransfer(const SromPort& port, bool writes_enabled) {
  Edge(port, kIdle);
  if (writes_enabled) WriteCommandEWDS(port);
  RestoreModeQuietly(port);
}

}  // namespace

int SaveCurrentMode(SromPort& port) {
  if (!ReadConfigWord(port.Handle, kConfigCfddHigh, port.RegCFDDHigh)) {
    Error("Failed to read configuration WORD\n");
    return 0;
  }
  return 1;
}

int ReconstructLastMode(const SromPort& port) {
  if (!WriteConfigWord(port.Handle, kConfigCfddHigh, port.RegCFDDHigh)) {
    Error("Failed to write configuration WORD\n");
    return 0;
  }
  return 1;
}

int ExitSleepMode(const SromPort& port) {
  if (!WriteConfigWord(port.Handle, kConfigCfddHigh, port.RegCFDDHigh & ~kCfddSleep)) {
    Error("Failed to write configuration WORD\n");
    return 0;
  }
  return 1;
}

int ExitSnoozeMode(const SromPort& port) {
  if (!WriteConfigWord(port.Handle, kConfigCfddHigh,
                       port.RegCFDDHigh & ~(kCfddSleep | kCfddSnooze))) {
    Error("Failed to write configuration WORD\n");
    return 0;
  }
  return 1;
}

int WakeUpChip(const SromPort& port) {
  if (!ExitSleepMode(port)) {
    Error("Failed to exit sleep mode");
    return 0;
  }
  // The chip needs a moment between leaving sleep and leaving snooze.
  for (int i = 0; i < 10; ++i) asm volatile("" ::: "memory");
  if (!ExitSnoozeMode(port)) {
    Error("Failed to exit snooze mode");
    return 0;
  }
  return 1;
}

int SROMSettler(const SromPort& port) {
  Edge(port, kIdle);
  EdgeTwice(port, kIdle | kCsr9Clock);
  EdgeTwice(port, kIdle);
  Edge(port, kSelected);
  EdgeTwice(port, kSelected | kCsr9Clock);
  EdgeTwice(port, kSelected);
  return 1;
}

// Starts a READ that is never completed: a 6-bit part answers with the
// dummy 0 after six address bits, an 8-bit part only after eight.
int CheckSROMAddress(SromPort& port) {
  SROMSettler(port);
  SendBit(port, 1);
  SendBit(port, 1);
  SendBit(port, 0);
  for (int i = 0; i < 6; ++i) SendBit(port, 0);
  if (!DataOut(port)) {
    port.BigSROM = 0;
    return 5;
  }
  SendBit(port, 0);
  SendBit(port, 0);
  if (!DataOut(port)) {
    port.BigSROM = 1;
    return 7;
  }
  port.BigSROM = 0;
  return 0;
}

int InitSROM(SromPort& port) {
  const int last_bit = CheckSROMAddress(port);
  port.SROM_93LC46B_LastAddressBit = static_cast<std::uint16_t>(last_bit);
  port.BigSROM = last_bit == 7 ? 1 : 0;
  Edge(port, kIdle);
  if (last_bit == 0) {
    Error("SROM did not become busy in read command\n");
    return 0;
  }
  return 1;
}

std::optional<SromPort> InitOurDevice(std::uint16_t handle) {
  SromPort port;
  port.Handle = handle;
  std::uint16_t value = 0;
  if (!ReadConfigWord(handle, kConfigRevision, value)) {
    Error("Failed to read configuration WORD\n");
    return std::nullopt;
  }
  if (!ReadConfigWord(handle, kConfigIoBaseHigh, value)) {
    Error("Failed to read configuration WORD\n");
    return std::nullopt;
  }
  if (value != 0) {
    Error("Bad BIOS initialization value in CBIO reg bits 16..31\n");
    return std::nullopt;
  }
  if (!ReadConfigWord(handle, kConfigIoBaseLow, value)) {
    Error("Failed to read configuration WORD\n");
    return std::nullopt;
  }
  port.CSR0 = static_cast<std::uint16_t>(value & ~1u);
  port.CSR9 = static_cast<std::uint16_t>(port.CSR0 + kCsr9Offset);
  if (ReadRegDword(port.CSR9) == 0xFFFFFFFFu) {
    Error("Unable to access CSR9. Did not access SROM");
    return std::nullopt;
  }
  if (!SaveCurrentMode(port)) {
    Error("Could not save the chip mode");
    return std::nullopt;
  }
  if (!WakeUpChip(port)) {
    Error("Failed to wake up chip");
    RestoreModeQuietly(port);
    return std::nullopt;
  }
  if (!InitSROM(port)) {
    Error("Error initializing SROM");
    RestoreModeQuietly(port);
    return std::nullopt;
  }
  if (!ReconstructLastMode(port)) {
    Error("Failed to reconstruct the chip modes");
    return std::nullopt;
  }
  return port;
}

int ReadSROM(SromPort& port, std::uint16_t& address, std::size_t count,
             std::span<std::uint8_t> buffer) {
  if (!CheckTransfer(port, address, count, buffer.size())) return 0;
  if (!WakeForAccess(port)) return 0;
  SROMSettler(port);
  unsigned word = address / 2u;
  const std::size_t total = (count + 1) / 2;
  std::size_t at = 0;
  for (std::size_t done = 0; done < total; ++done) {
    SendBit(port, 1);
    SendBit(port, 1);
    SendBit(port, 0);
    SendAddress(port, word);
    if (DataOut(port)) {
      Error("SROM did not become busy in read command\n");
      AbandonTransfer(port, false);
      return 0;
    }
    unsigned data = 0;
    for (int bit = 0; bit < 16; ++bit) {
      EdgeTwice(port, kSelected | kCsr9Clock);
      data = (data << 1) | (DataOut(port) ? 1u : 0u);
      Edge(port, kSelected);
    }
    buffer[at++] = static_cast<std::uint8_t>(data & 0xFF);
    if (at < count) buffer[at++] = static_cast<std::uint8_t>(data >> 8);
    ++word;
    Edge(port, kIdle);
    if (port.Progress) port.Progress(done + 1, total);
  }
  address = static_cast<std::uint16_t>(word * 2);
  return RestoreAfterAccess(port) ? 1 : 0;
}

std::optional<SromPort> ReadWholeSROM(std::uint16_t handle, SromImage& image) {
  image.fill(0);
  image.Size() = SromSize{};
  std::optional<SromPort> port = InitOurDevice(handle);
  if (!port) return std::nullopt;
  std::uint16_t address = 0;
  image.Size() = port->Size();
  if (!ReadSROM(*port, address, port->SromBytes(), image)) return std::nullopt;
  return port;
}

int WriteSROM(SromPort& port, std::uint16_t& address, std::size_t count,
              std::span<const std::uint8_t> buffer) {
  if (!CheckTransfer(port, address, count, buffer.size())) return 0;
  if (!WakeForAccess(port)) return 0;
  SROMSettler(port);
  WriteCommandEWEN(port);
  unsigned word = address / 2u;
  const std::size_t total = (count + 1) / 2;
  std::size_t at = 0;
  for (std::size_t done = 0; done < total; ++done) {
    unsigned data = buffer[at++];
    if (at < count) data |= static_cast<unsigned>(buffer[at++]) << 8;
    SendBit(port, 1);
    SendBit(port, 0);
    SendBit(port, 1);
    SendAddress(port, word);
    for (int bit = 15; bit >= 0; --bit) SendBit(port, (data >> bit) & 1);
    ++word;
    // Dropping chip select starts the self-timed programming cycle; with
    // chip select high again DO shows busy (0) until the part is ready (1).
    Edge(port, kIdle);
    WriteCsr9(port, kSelected);
    if (DataOut(port)) {
      Error("SROM did not become busy in write command\n");
      AbandonTransfer(port, true);
      return 0;
    }
    bool ready = false;
    // A platform that models the part may give the polls' outcome at once.
    const std::optional<bool> at_once = platform::CurrentPlatform().PollUntilSet(
        port.CSR9, kCsr9DataOut, kWriteBusyPolls, kDelayNs);
    if (at_once) {
      ready = *at_once;
    } else {
      for (int poll = 0; poll < kWriteBusyPolls && !ready; ++poll) {
        Delay840nSec();
        ready = DataOut(port);
      }
    }
    if (!ready) {
      Error("SROM did not end busy state in write command\n");
      AbandonTransfer(port, true);
      return 0;
    }
    Edge(port, kIdle);
    if (port.Progress) port.Progress(done + 1, total);
  }
  WriteCommandEWDS(port);
  address = static_cast<std::uint16_t>(word * 2);
  return RestoreAfterAccess(port) ? 1 : 0;
}

void WriteCommandEWEN(const SromPort& port) {
  SendBit(port, 1);
  SendBit(port, 0);
  SendBit(port, 0);
  const int bits = port.SROM_93LC46B_LastAddressBit + 1;
  for (int i = 0; i < bits; ++i) {
    const bool last = i == bits - 1;
    SendBit(port, 1, last ? (kIdle | kCsr9DataIn) : (kSelected | kCsr9DataIn));
  }
  TrailingClock(port);
}

void WriteCommandEWDS(const SromPort& port) {
  SendBit(port, 1);
  const int zeros = 2 + port.SROM_93LC46B_LastAddressBit + 1;
  for (int i = 0; i < zeros; ++i) {
    const bool last = i == zeros - 1;
    SendBit(port, 0, last ? kIdle : kSelected);
  }
  TrailingClock(port);
}

}  // namespace srom
