// The simulated machine: PCI functions of the controller family with their
// configuration registers, CSR9 wired to a simulated EEPROM, faults, and a
// virtual clock that every operation advances by a modelled cost. Read from
// a JSON machine file; each programmed EEPROM word is saved back to the
// SROM's image file at once.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "../platform.h"
#include "sim_eeprom.h"

// A malformed machine file; what() names the fault.
class MachineFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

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
  bool MemoryManagerActive() override;
  std::optional<std::string> BoundDriver(std::uint16_t handle) override;

  // Inspection for tests and benchmarks.
  std::uint64_t virtual_ns() const { return now_ns_; }
  const SimCounters& counters() const { return counters_; }
  SimEeprom* Srom(const std::string& name);
  // Upper half of the CFDD register of the controller at `handle`.
  std::optional<std::uint16_t> Cfdd(std::uint16_t handle) const;
  // Every value written to a CSR9 since the last call (golden sequences).
  std::vector<std::uint32_t> TakeCsr9Writes();
  void RecordCsr9Writes(bool on) { record_csr9_ = on; }

  // Appends the trace line (counters, virtual time, final CFDDs) to `path`.
  void WriteTrace(const std::string& path) const;

 private:
  struct Impl;
  SimMachine();
  std::unique_ptr<Impl> impl_;
  std::uint64_t now_ns_ = 0;
  SimCounters counters_;
  bool record_csr9_ = false;
  std::vector<std::uint32_t> csr9_log_;
};
