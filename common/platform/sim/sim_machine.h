// The simulated machine's bus and controllers: PCI functions of the
// controller family with their configuration registers, CSR9 wired to a
// simulated EEPROM, faults, and a virtual clock that every operation advances
// by a modelled cost. Built from the machine file (machine_file.h); each
// programmed EEPROM word is saved back to the SROM's image file at once
// (sim_image_file.h).
//
// Modelled costs: a port access 10 ns, a configuration access or other PCI
// BIOS call 100 ns, a reading of the nanosecond clock 38 ns unless the
// machine file sets its clock_read_ns (CLOCK_MONOTONIC through the vDSO, as
// on the real machine), a tick counter read 250 ns (a
// latch and two reads of the ISA timer ports). The machine offers its
// virtual clock as the nanosecond clock, so Delay840nSec waits as it does on
// the real machine: from its first reading to the first reading 840 ns or
// more later, in virtual time and no real time. Every wait therefore costs
// what it costs there (at least 840 ns plus the readings), and the virtual
// time of a run is what the run takes on a real part. The tick counter is
// derived from the same clock. A wait's readings are counted rather than
// made one by one (WaitOnNanosecondClock), so that a wait costs the host
// what one call costs, whatever its virtual length.
//
// With SROM_MACHINE_TRACE=FILE set when the machine is loaded, one JSON line
// with the counters is appended to FILE when the machine goes away: its
// owner (the program's main, or the command that drives the machine) lets
// it go before the program ends.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../platform_interface.h"
#include "machine_file.h"
#include "machine_file_error.h"
#include "sim_eeprom.h"

namespace srom::platform {

struct SimCounters {
  std::uint64_t csr9_reads = 0, csr9_writes = 0;
  std::uint64_t config_reads = 0, config_writes = 0;
};

class SimMachine : public Platform {
 public:
  // Reads the machine file; throws MachineFileError.
  static std::unique_ptr<SimMachine> Load(const std::string& path);
  ~SimMachine() override;

  bool VerifyPciBios() override;
  bool FindPciDevice(std::uint16_t vendor, std::uint16_t device, std::uint16_t index,
                     std::uint16_t& handle) override;
  bool ReadConfigWord(std::uint16_t handle, std::uint16_t offset, std::uint16_t& value) override;
  bool WriteConfigWord(std::uint16_t handle, std::uint16_t offset, std::uint16_t value) override;
  std::uint32_t InPort(std::uint16_t port, int width) override;
  void OutPort(std::uint16_t port, int width, std::uint32_t value) override;
  std::uint16_t ReadTickCounter() override;
  bool HasNanosecondClock() const override { return true; }
  std::uint64_t ReadNanosecondClock() override;
  void WaitOnNanosecondClock(std::uint64_t ns) override;
  std::optional<bool> PollUntilSet(std::uint16_t port, std::uint32_t bit, int polls,
                                   std::uint64_t wait_ns) override;
  bool MemoryManagerActive() override;
  std::optional<std::string> BoundDriver(std::uint16_t handle) override;
  // The machine file, every SROM's image file and the trace file.
  std::vector<KeptFile> KeptFiles() const override;

  // Inspection for tests and benchmarks.
  std::uint64_t virtual_ns() const { return now_ns_; }
  // Lets virtual time pass without any access (a program that waits).
  void AdvanceVirtualTime(std::uint64_t ns) { now_ns_ += ns; }
  const SimCounters& counters() const { return counters_; }
  // Totals over the machine's EEPROMs (a shared one counted once).
  std::uint64_t words_read() const;
  std::uint64_t words_written() const;
  SimEeprom* Srom(const std::string& name);
  // Upper half of the CFDD register of the controller at `handle`.
  std::optional<std::uint16_t> Cfdd(std::uint16_t handle) const;
  // Every value written to a CSR9 since the last call (golden sequences).
  std::vector<std::uint32_t> TakeCsr9Writes();
  void RecordCsr9Writes(bool on) { record_csr9_ = on; }

  // The trace line (counters, virtual time, final CFDDs), without line end.
  std::string TraceLine() const;
  // Appends the trace line to `path`; false when it could not be written.
  bool WriteTrace(const std::string& path) const;

 private:
  struct Impl;
  SimMachine();
  // Lets programming cycles under way end and writes the trace line if one
  // was asked for (when the machine goes).
  void Shutdown();
  std::uint32_t InPortByBytes(std::uint16_t port, int width);
  std::uint64_t WaitAdvanceNs(std::uint64_t ns);
  std::unique_ptr<Impl> impl_;
  std::uint64_t now_ns_ = 0;
  std::uint64_t clock_read_ns_ = kDefaultClockReadNs;  // the machine file's clock_read_ns
  // The last wait's length and how far its readings moved the clock.
  std::uint64_t wait_ns_ = ~std::uint64_t{0}, wait_advance_ns_ = 0;
  SimCounters counters_;
  bool record_csr9_ = false;
  std::vector<std::uint32_t> csr9_log_;
};

}  // namespace srom::platform
