// Arbitrary bytes as a simulated-machine file, read and checked, and when it
// is taken, loaded as the simulated machine and walked as discovery walks
// it (every configuration word of every controller it finds).
//
// Input: the machine file, then optionally image files for it, each as a NUL
// byte, a plain file name, a NUL byte and the file's text:
//
//   machine text [\0 name \0 image text]...
//
// so that a machine file on its own (every machine.json) is an input as it
// is. Everything is written into a directory of its own, made once per
// process and emptied before every input. An image name in the machine file
// that would reach outside it (an absolute name, a ".." part) is not given
// to the reader: the input is skipped, since the reader would read, and a
// loaded machine later write, wherever such a name points. A name with a
// NUL byte is given to it: the reader refuses it before it opens anything.
// Checked on every input: the reader either describes a machine whose
// fields are inside their ranges or throws MachineFileError; nothing else
// escapes, nothing is read or written outside the image buffers
// (AddressSanitizer), nothing leaks, and loading the same file again gives
// the same machine.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sim/machine_file.h"
#include "platform/sim/machine_file_error.h"
#include "platform/sim/sim_machine.h"

using namespace srom::platform;
namespace fs = std::filesystem;

namespace {

constexpr std::uint16_t kVendorId = 0x1011;
constexpr std::size_t kMostImageFiles = 8;

void Require(bool condition) {
  if (!condition) std::abort();
}

// The directory of this process, emptied before each input and removed when
// the process ends.
const fs::path& WorkDir() {
  static const fs::path dir = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/machine_file_fuzz.XXXXXX";
    Require(::mkdtemp(pattern.data()) != nullptr);
    return fs::path(pattern);
  }();
  return dir;
}

void RemoveWorkDir() {
  std::error_code ec;
  fs::remove_all(WorkDir(), ec);
}

void EmptyWorkDir() {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(WorkDir(), ec)) fs::remove_all(entry.path(), ec);
}

void WriteFile(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  Require(static_cast<bool>(out));
}

// A name an image file of the input may have: one plain part, not the
// machine file's own.
bool PlainFileName(std::string_view name) {
  return !name.empty() && name.size() <= 64 && name != "." && name != ".." &&
         name != "machine.json" && name.find('/') == std::string_view::npos;
}

// True when every image name that the reader would follow stays inside the
// work directory. A text that is no JSON never gets as far as its images.
bool ImagesStayInside(const std::string& text) {
  nlohmann::json machine;
  try {
    machine = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception&) {
    return true;
  }
  if (!machine.is_object()) return true;
  const auto sroms = machine.find("sroms");
  if (sroms == machine.end() || !sroms->is_object()) return true;
  for (const auto& item : sroms->items()) {
    if (!item.value().is_object()) continue;
    const auto image = item.value().find("image");
    if (image == item.value().end() || !image->is_string()) continue;
    const std::string name = image->get<std::string>();
    const fs::path path(name.substr(0, name.find('\0')));
    if (path.is_absolute() || path.has_root_name() || path.has_root_directory()) return false;
    for (const fs::path& part : path)
      if (part == "..") return false;
  }
  return true;
}

// The fields of a description, as the reader promises them.
void CheckDescription(const MachineDescription& machine) {
  const auto whole_name = [](const std::string& name) {
    return !name.empty() && name.find('\0') == std::string::npos;
  };
  for (const SromDescription& srom : machine.sroms) {
    Require(whole_name(srom.name) && whole_name(srom.image.string()));
    const EepromPartInfo& info = PartInfo(srom.part);
    Require(srom.words.size() == static_cast<std::size_t>(info.words));
    Require(srom.write_cycle_ns <= std::uint64_t{60000000} * 1000);
    Require(srom.faults.fail_write_at_word < info.words);
    Require(!(srom.faults.stuck_busy && srom.faults.never_busy));
  }
  for (std::size_t i = 0; i < machine.controllers.size(); ++i) {
    const ControllerDescription& c = machine.controllers[i];
    Require(c.bus <= 255 && c.device <= 31 && c.function <= 7);
    Require(c.io_base % 0x80 == 0);
    Require(!c.driver || whole_name(*c.driver));
    if (i > 0) Require(machine.controllers[i - 1].handle() < c.handle());
    bool wired = false;
    for (const SromDescription& srom : machine.sroms) wired = wired || srom.name == c.srom;
    Require(wired);
  }
}

bool SameMachine(const MachineDescription& a, const MachineDescription& b) {
  if (a.pci_bios != b.pci_bios || a.memory_manager != b.memory_manager ||
      a.sroms.size() != b.sroms.size() || a.controllers.size() != b.controllers.size())
    return false;
  for (std::size_t i = 0; i < a.sroms.size(); ++i) {
    if (a.sroms[i].name != b.sroms[i].name || a.sroms[i].words != b.sroms[i].words) return false;
  }
  for (std::size_t i = 0; i < a.controllers.size(); ++i) {
    if (a.controllers[i].handle() != b.controllers[i].handle() ||
        a.controllers[i].srom != b.controllers[i].srom)
      return false;
  }
  return true;
}

// The machine as the programs find it: each controller by its device ID and
// index, then its configuration words.
void Walk(SimMachine& machine, const MachineDescription& description) {
  machine.VerifyPciBios();
  for (const ControllerDescription& c : description.controllers) {
    for (std::uint16_t index = 0; index < 8; ++index) {
      std::uint16_t handle = 0;
      if (!machine.FindPciDevice(kVendorId, c.device_id, index, handle)) break;
      for (std::uint16_t offset = 0; offset <= 0xFE; offset += 2) {
        std::uint16_t value = 0;
        static_cast<void>(machine.ReadConfigWord(handle, offset, value));
      }
    }
    static_cast<void>(machine.InPort(static_cast<std::uint16_t>(c.io_base + 9 * 8), 4));
    static_cast<void>(machine.BoundDriver(c.handle()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A trace would be appended outside the work directory.
  ::unsetenv("SROM_MACHINE_TRACE");
  WorkDir();
  // Registered after the directory's name was made, so that it runs while
  // the name is still there.
  std::atexit(RemoveWorkDir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t machine_end = std::min(input.find('\0'), input.size());
  const std::string text(input.substr(0, machine_end));
  if (!ImagesStayInside(text)) return 0;

  EmptyWorkDir();
  const fs::path machine_path = WorkDir() / "machine.json";
  WriteFile(machine_path, text);
  // The image files that follow, in pairs of name and text.
  std::size_t at = machine_end;
  for (std::size_t files = 0; at < input.size() && files < kMostImageFiles; ++files) {
    const std::size_t name_end = std::min(input.find('\0', at + 1), input.size());
    const std::string_view name = input.substr(at + 1, name_end - at - 1);
    if (name_end >= input.size()) break;
    const std::size_t text_end = std::min(input.find('\0', name_end + 1), input.size());
    if (PlainFileName(name))
      WriteFile(WorkDir() / name, input.substr(name_end + 1, text_end - name_end - 1));
    at = text_end;
  }

  MachineDescription description;
  try {
    description = ReadMachineFile(machine_path.string());
  } catch (const MachineFileError& e) {
    Require(*e.what() != '\0');
    return 0;
  }
  CheckDescription(description);

  std::unique_ptr<SimMachine> machine;
  try {
    machine = SimMachine::Load(machine_path.string());
  } catch (const MachineFileError&) {
    std::abort();  // the file was read a moment ago
  }
  Walk(*machine, description);
  machine.reset();

  // Loading changes nothing the next reading sees.
  try {
    Require(SameMachine(description, ReadMachineFile(machine_path.string())));
  } catch (const MachineFileError&) {
    std::abort();
  }
  return 0;
}
