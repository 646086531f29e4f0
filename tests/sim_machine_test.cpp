// The simulated machine as the programs meet it: the machine file and its
// faults, configuration space, enumeration, CSR9 wired to the EEPROM, the
// sleep bit, the image file left behind by every word write, virtual time
// and the trace line.
#include "platform/sim/sim_machine.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "srom.h"
#include "support/run_program.h"

using namespace srom;
using namespace srom::platform;

namespace {

using nlohmann::json;

// Agrees with the io_base "e000" that BaseMachine() gives its controller; changing one without the
// other sends the port tests to addresses that nothing decodes and that read as all ones.
constexpr std::uint16_t kBase = 0xe000;
// The registers lie eight ports apart, so register 9 is at 9 * 8 = 48h, just as the CSR6 test
// below uses 6 * 8 = 30h.
constexpr std::uint16_t kCsr9Port = kBase + 0x48;
// The handle packs bus, device and function as bus << 8 | device << 3 | function, here 0x0120. The
// enumeration tests rely on the same layout: bus 0, device 20 gives 0x00A0.
constexpr std::uint16_t kHandle = (1 << 8) | (4 << 3);  // bus 1, device 4, function 0

// CSR9 values as the host drives them: ROM select and write operation, plus
// chip select, clock and data in.
constexpr std::uint32_t kIdle = 0x2800, kCs = 0x2801, kSk = 0x2802, kDi = 0x2804;

// Builds one valid controller entry with its chip awake (cfdd 0000) and without faults. A caller
// adding a second one must choose another location and an io_base that is a multiple of 80h
// outside the first one's 80h ports, because the loader refuses both clashes.
json OneController(int bus, int device, int function, const std::string& io_base,
                   const std::string& srom = "a") {
  return {{"bus", bus},          {"device", device}, {"function", function},
          {"device_id", "0019"}, {"revision", "41"}, {"io_base", io_base},
          {"cfdd", "0000"},      {"srom", srom},     {"faults", json::array()}};
}

// The valid machine that tests copy and then alter. No a.srom is created with it, so unless a test
// writes that file first the part starts blank, with every word FFFF. The empty lists are spelled
// json::array() so that they are arrays whatever nlohmann's brace rules would make of empty
// braces.
json BaseMachine() {
  return {{"pci_bios", true},
          {"memory_manager", false},
          {"controllers", json::array({OneController(1, 4, 0, "e000")})},
          {"sroms",
           {{"a",
             {{"part", "93LC46B"},
              {"image", "a.srom"},
              {"write_cycle_us", 2000},
              {"faults", json::array()}}}}}};
}

// Gives the exact text that the simulated part writes to its image file: two lower-case digits and
// a newline for each byte. Tests compare whole files with it, so a change of case or spacing here
// breaks them.
std::string Lines(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  // Two digits, the newline and the terminating NUL fill the four characters exactly; a uint8_t
  // cannot print wider than two digits.
  char line[4];
  for (const auto b : bytes) {
    std::snprintf(line, sizeof line, "%02x\n", b);
    text += line;
  }
  return text;
}

std::vector<std::uint8_t> Counting(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  // The step of 7 is odd, so values repeat only after 256 bytes and a 128-byte image holds no byte
  // twice. A word read from the wrong address or with its bytes swapped therefore shows up. Bytes
  // 10 and 11 are 47h and 4Eh, for example.
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return bytes;
}

std::vector<std::string> DirEntries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  // A directory iterator gives no promised order, so the names are sorted before tests compare
  // them with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

// One temporary folder holding machine.json and, beside it, the image files, since a relative
// image name is resolved against the machine file's folder. Loading again from the same Lab
// replaces machine.json but keeps the images, which is how tests carry an SROM's contents from one
// machine to the next.
struct Lab {
  TempDir dir;
  std::string Write(const json& machine) const {
    const std::string path = dir / "machine.json";
    WriteFile(path, machine.dump(2));
    return path;
  }
  // Writes the description out and loads it through the same file path as a program would, so a
  // malformed one surfaces here as a MachineFileError thrown to the caller.
  std::unique_ptr<SimMachine> Load(const json& machine) const {
    return SimMachine::Load(Write(machine));
  }
};

// The host's side of CSR9, clocked by hand. Every edge is followed by a wait
// of 840 ns, as the real programs do.
class Csr9Host {
 public:
  // Keeps only a reference, so the machine must outlive this host; a test that loads a new machine
  // into the same pointer has to build a new host too. With real_delay the waits go through
  // Delay840nSec and its clock readings, otherwise virtual time simply moves on by 840 ns.
  Csr9Host(SimMachine& machine, std::uint16_t port = kCsr9Port, bool real_delay = false)
      : m_(machine), port_(port), real_delay_(real_delay) {}

  void Out(std::uint32_t value) {
    // Width 2 means a 32-bit access; 1 is 16 bits and 0 is 8 bits, as the all-ones values read
    // from undecoded ports further down show.
    m_.OutPort(port_, 2, value);
    Wait();
  }
  void Wait() {
    // Counted in both modes, so that a test can work out the least virtual time a run of commands
    // may take.
    ++waits_;
    if (real_delay_) {
      Delay840nSec(m_);
    } else {
      m_.AdvanceVirtualTime(840);
    }
  }
  // Bit 3 of CSR9 is DO. It reads 1 whenever nothing drives the line, so a 1 alone does not prove
  // that a part is there; only a 0 at the right moment does.
  bool Do() { return (m_.InPort(port_, 2) & 0x8) != 0; }
  // One bit takes three writes: DI set up with the clock low, the rising edge that samples it, and
  // the clock low again. CS is high in all three, so the first write after kIdle also selects the
  // part before any clock edge, and commands can follow each other without another Settle().
  void Bit(bool b) {
    const std::uint32_t v = kCs | (b ? kDi : 0);
    Out(v);
    Out(v | kSk);
    Out(v);
  }
  void Send(std::uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) Bit(((value >> i) & 1) != 0);
  }
  // Brings the part to a known state: one clock pulse with CS low, then CS raised and one more
  // pulse with DI at 0. That second pulse is a leading zero, which the part ignores while it waits
  // for a start bit. It costs six CSR9 writes and leaves the part selected.
  void Settle() {
    Out(kIdle);
    Out(kSk);
    Out(kIdle);
    Out(kCs);
    Out(kCs | kSk);
    Out(kCs);
  }
  // READ of one word; nothing when the dummy 0 does not come.
  std::optional<std::uint16_t> Read(int address, int abits = 6) {
    Bit(true);
    Send(0b10, 2);
    Send(static_cast<std::uint32_t>(address), abits);
    // The part pulls DO to 0 right after the last address bit. A 1 here means that no part
    // answers, that the controller sleeps, or that the address was too short for the part. CS is
    // dropped before returning so that the next command starts afresh.
    if (Do()) {
      Out(kIdle);
      return std::nullopt;
    }
    std::uint16_t word = 0;
    // DO is sampled while the clock is high, after a second wait, and the bits arrive highest
    // first. With the look at the dummy bit a complete READ makes 1 + 16 = 17 CSR9 reads, a number
    // the trace test depends on.
    for (int i = 0; i < 16; ++i) {
      Out(kCs | kSk);
      Wait();
      word = static_cast<std::uint16_t>((word << 1) | (Do() ? 1 : 0));
      Out(kCs);
    }
    Out(kIdle);
    return word;
  }
  void Ewen(int abits = 6) {
    Bit(true);
    Send(0, 2);
    // EWEN is opcode 00 with ones in the address, 63 for six bits. The address length must be the
    // part's own, 6 for a 93LC46B and 8 for a 93C66, because a command of the wrong length is
    // refused. It takes effect when CS falls on the next line.
    Send((1U << abits) - 1, abits);
    Out(kIdle);
  }
  // WRITE of one word; true when the part went busy and then ready.
  bool Write(int address, std::uint16_t data, int abits = 6) {
    Bit(true);
    Send(0b01, 2);
    Send(static_cast<std::uint32_t>(address), abits);
    Send(data, 16);
    // Dropping CS after the sixteenth data bit is what starts the programming cycle; until then
    // nothing is programmed.
    Out(kIdle);
    // CS goes up again through a bare port write without a further wait, and DO is then looked at
    // once. A 1 at this point means that the part never went busy: writes are disabled, it does
    // not answer, or it skips its cycle. That counts as a failed write.
    m_.OutPort(port_, 2, kCs);
    if (Do()) {
      Out(kIdle);
      return false;
    }
    // The number of polls is bounded, so a part whose cycle never ends makes this return false
    // instead of hanging the test. A 5000 us cycle needs about 5900 polls and fits within the
    // bound, while one of 50000 us does not.
    for (int poll = 0; poll < kWriteBusyPolls; ++poll) {
      Wait();
      if (Do()) {
        Out(kIdle);
        return true;
      }
    }
    Out(kIdle);
    return false;
  }
  int waits() const { return waits_; }

 private:
  SimMachine& m_;
  std::uint16_t port_;
  bool real_delay_;
  int waits_ = 0;
};

// ---------------------------------------------------------------------------
// The machine file

struct BadMachineCase {
  const char* name;
  std::function<void(json&)> change;  // applied to BaseMachine()
  const char* fault;                  // what() must say exactly this
};

// Each case makes one change to a fresh BaseMachine(), so the fault it names is the only one the
// loader can find. The expected texts begin with the path of the offending field, such as
// controllers[0].bus; faults of the top level itself mostly have no such path.
const std::vector<BadMachineCase>& BadMachines() {
  // Built once at the first call and kept until the program ends, which lets the function hand out
  // a reference.
  static const std::vector<BadMachineCase> cases = {
      {"top level is an array", [](json& m) { m = json::array(); },
       "the machine: must be an object"},
      {"no controllers", [](json& m) { m.erase("controllers"); }, "missing \"controllers\""},
      {"no sroms", [](json& m) { m.erase("sroms"); }, "missing \"sroms\""},
      {"unknown top-level field", [](json& m) { m["pci_bioss"] = true; },
       "unknown field \"pci_bioss\""},
      {"pci_bios not a boolean", [](json& m) { m["pci_bios"] = "yes"; },
       "pci_bios: must be true or false"},
      {"controllers not an array", [](json& m) { m["controllers"] = json::object(); },
       "controllers: must be an array"},
      {"controller not an object", [](json& m) { m["controllers"][0] = 5; },
       "controllers[0]: must be an object"},
      {"controller without device_id", [](json& m) { m["controllers"][0].erase("device_id"); },
       "controllers[0]: missing \"device_id\""},
      {"unknown controller field", [](json& m) { m["controllers"][0]["irq"] = 11; },
       "controllers[0]: unknown field \"irq\""},
      {"bus given as a string", [](json& m) { m["controllers"][0]["bus"] = "1"; },
       "controllers[0].bus: must be a whole number"},
      {"bus with a fraction", [](json& m) { m["controllers"][0]["bus"] = 1.5; },
       "controllers[0].bus: must be a whole number"},
      {"bus above 255", [](json& m) { m["controllers"][0]["bus"] = 256; },
       "controllers[0].bus: 256 is out of range (0 to 255)"},
      {"negative bus", [](json& m) { m["controllers"][0]["bus"] = -1; },
       "controllers[0].bus: -1 is out of range (0 to 255)"},
      {"device above 31", [](json& m) { m["controllers"][0]["device"] = 32; },
       "controllers[0].device: 32 is out of range (0 to 31)"},
      {"function above 7", [](json& m) { m["controllers"][0]["function"] = 8; },
       "controllers[0].function: 8 is out of range (0 to 7)"},
      {"device_id as a number", [](json& m) { m["controllers"][0]["device_id"] = 19; },
       "controllers[0].device_id: must be a string of hexadecimal digits such as \"00e0\""},
      {"device_id not hexadecimal", [](json& m) { m["controllers"][0]["device_id"] = "00g9"; },
       "controllers[0].device_id: \"00g9\" is not a hexadecimal number of 1 to 4 digits"},
      {"device_id too long", [](json& m) { m["controllers"][0]["device_id"] = "10019"; },
       "controllers[0].device_id: \"10019\" is not a hexadecimal number of 1 to 4 digits"},
      {"device_id with 0x", [](json& m) { m["controllers"][0]["device_id"] = "0x19"; },
       "controllers[0].device_id: \"0x19\" is not a hexadecimal number of 1 to 4 digits"},
      {"empty revision", [](json& m) { m["controllers"][0]["revision"] = ""; },
       "controllers[0].revision: \"\" is not a hexadecimal number of 1 to 2 digits"},
      {"revision of three digits", [](json& m) { m["controllers"][0]["revision"] = "141"; },
       "controllers[0].revision: \"141\" is not a hexadecimal number of 1 to 2 digits"},
      {"cfdd with a sign", [](json& m) { m["controllers"][0]["cfdd"] = "-800"; },
       "controllers[0].cfdd: \"-800\" is not a hexadecimal number of 1 to 4 digits"},
      {"io_base not on a CSR space boundary",
       [](json& m) { m["controllers"][0]["io_base"] = "e010"; },
       "controllers[0].io_base: e010 is not a multiple of 80h (the CSR space is 80h ports)"},
      {"srom that is not defined", [](json& m) { m["controllers"][0]["srom"] = "b"; },
       "controllers[0].srom: \"b\" is not in sroms"},
      {"unknown controller fault", [](json& m) { m["controllers"][0]["faults"] = {"csr9_deaf"}; },
       "controllers[0].faults: unknown fault \"csr9_deaf\""},
      {"an SROM fault on a controller",
       [](json& m) { m["controllers"][0]["faults"] = {"stuck_busy"}; },
       "controllers[0].faults: \"stuck_busy\" is an SROM fault; it belongs in the faults of its "
       "SROM, sroms.a.faults"},
      {"faults not an array", [](json& m) { m["controllers"][0]["faults"] = "csr9_dead"; },
       "controllers[0].faults: must be an array"},
      {"empty driver", [](json& m) { m["controllers"][0]["driver"] = ""; },
       "controllers[0].driver: must not be empty"},
      {"two controllers at one location",
       [](json& m) { m["controllers"].push_back(OneController(1, 4, 0, "e100")); },
       "controllers[1]: bus 1, device 4, function 0 is taken by controllers[0]"},
      {"overlapping CSR spaces",
       [](json& m) { m["controllers"].push_back(OneController(1, 5, 0, "e000")); },
       "controllers[1].io_base: ports e000-e07f overlap those of controllers[0]"},
      {"sroms not an object", [](json& m) { m["sroms"] = json::array(); },
       "sroms: must be an object"},
      {"unknown part", [](json& m) { m["sroms"]["a"]["part"] = "93C46"; },
       "sroms.a.part: unknown part \"93C46\" (known: 93LC46B or 93C66)"},
      {"srom without part", [](json& m) { m["sroms"]["a"].erase("part"); },
       "sroms.a: missing \"part\""},
      {"srom without image", [](json& m) { m["sroms"]["a"].erase("image"); },
       "sroms.a: missing \"image\""},
      {"unknown srom field", [](json& m) { m["sroms"]["a"]["size"] = 64; },
       "sroms.a: unknown field \"size\""},
      {"negative write cycle", [](json& m) { m["sroms"]["a"]["write_cycle_us"] = -5; },
       "sroms.a.write_cycle_us: -5 is out of range (0 to 60000000)"},
      {"write cycle as a string", [](json& m) { m["sroms"]["a"]["write_cycle_us"] = "2000"; },
       "sroms.a.write_cycle_us: must be a whole number"},
      {"unknown srom fault", [](json& m) { m["sroms"]["a"]["faults"] = {"slow"}; },
       "sroms.a.faults: unknown fault \"slow\""},
      {"failing word beyond the part",
       [](json& m) {
         // The braces count. The innermost pair is a key and its value, the next makes an object
         // of it, and the outermost makes an array of that one object. With one level fewer,
         // faults would itself be an object and the case would test another message.
         m["sroms"]["a"]["faults"] = {{{"fail_write_at_word", 64}}};
       },
       "sroms.a.faults: fail_write_at_word: 64 is out of range (0 to 63)"},
      {"failing word not a number",
       [](json& m) {
         m["sroms"]["a"]["faults"] = {{{"fail_write_at_word", "5"}}};
       },
       "sroms.a.faults: fail_write_at_word: must be a whole number"},
      {"fault object with two fields",
       [](json& m) {
         // One object with two keys, not two faults: both pairs sit inside the same middle braces.
         // The loader refuses the object for its shape, before asking whether either name is
         // known.
         m["sroms"]["a"]["faults"] = {{{"fail_write_at_word", 5}, {"stuck_busy", true}}};
       },
       "sroms.a.faults: each fault must be a name or an object such as "
       "{\"fail_write_at_word\": 5}"},
      {"contradicting faults",
       [](json& m) {
         // Two plain strings in braces become an array of two names. nlohmann makes an object only
         // when every element is itself a two-element list beginning with a string.
         m["sroms"]["a"]["faults"] = {"stuck_busy", "never_busy"};
       },
       "sroms.a.faults: stuck_busy and never_busy cannot both hold"},
      {"two sroms in one file", [](json& m) { m["sroms"]["b"] = m["sroms"]["a"]; },
       "sroms.b.image: the same file as sroms.a.image"},
      {"a whole number with an exponent, too large",
       [](json& m) { m["controllers"][0]["bus"] = 1e23; },
       "controllers[0].bus: 1e+23 is out of range (0 to 255)"},
      {"a fault of names given a value",
       [](json& m) {
         m["sroms"]["a"]["faults"] = {{{"stuck_busy", 1}}};
       },
       "sroms.a.faults: fault \"stuck_busy\" takes no value; write it as \"stuck_busy\""},
      {"a fault of values given as a name",
       [](json& m) { m["sroms"]["a"]["faults"] = {"fail_write_at_word"}; },
       "sroms.a.faults: fault \"fail_write_at_word\" needs a value, as "
       "{\"fail_write_at_word\": 5}"},
      // Whole numbers beyond the 64-bit range are refused on the double the
      // parser holds, never converted first.
      {"a whole number of 2^63 or more", [](json& m) { m["controllers"][0]["bus"] = 1e19; },
       "controllers[0].bus: 1e+19 is out of range (0 to 255)"},
      {"a whole number of -2^63 or less", [](json& m) { m["controllers"][0]["device"] = -1e19; },
       "controllers[0].device: -1e+19 is out of range (0 to 31)"},
      {"a failing word of 2^64",
       [](json& m) {
         // The literal is 2^64 as a double, one more than a uint64_t can hold. The message prints
         // it with 15 significant digits, hence 1.84467440737096e+19 rather than the full number.
         m["sroms"]["a"]["faults"] = {{{"fail_write_at_word", 18446744073709551616.0}}};
       },
       "sroms.a.faults: fail_write_at_word: 1.84467440737096e+19 is out of range (0 to 63)"},
      {"an image name with a NUL",
       [](json& m) { m["sroms"]["a"]["image"] = std::string("a\0.srom", 7); },
       "sroms.a.image: \"a\\0.srom\" holds a NUL character, which no name may"},
      {"an srom name with a NUL",
       [](json& m) { m["sroms"][std::string("b\0", 2)] = m["sroms"]["a"]; },
       "sroms: \"b\\0\" holds a NUL character, which no name may"},
      {"a fault given twice",
       [](json& m) {
         m["sroms"]["a"]["faults"] = {"stuck_busy", "stuck_busy"};
       },
       "sroms.a.faults: fault \"stuck_busy\" is given twice"},
      {"a failing word given twice",
       [](json& m) {
         // Here each value has its own pair of middle braces, so these are two objects in one
         // array. The words differ, 5 and 9, and the second is still refused: the name may appear
         // once, whatever its value.
         m["sroms"]["a"]["faults"] = {{{"fail_write_at_word", 5}}, {{"fail_write_at_word", 9}}};
       },
       "sroms.a.faults: fault \"fail_write_at_word\" is given twice"},
      {"a controller fault given twice",
       [](json& m) {
         m["controllers"][0]["faults"] = {"csr9_dead", "csr9_dead"};
       },
       "controllers[0].faults: fault \"csr9_dead\" is given twice"},
      {"a part that does not answer, on a controller",
       [](json& m) { m["controllers"][0]["faults"] = {"no_answer"}; },
       "controllers[0].faults: \"no_answer\" is an SROM fault; it belongs in the faults of its "
       "SROM, sroms.a.faults"},
      {"a failing word on a controller",
       [](json& m) {
         m["controllers"][0]["faults"] = {{{"fail_write_at_word", 5}}};
       },
       "controllers[0].faults: \"fail_write_at_word\" is an SROM fault; it belongs in the faults "
       "of its SROM, sroms.a.faults"},
      {"a controller fault on an SROM",
       [](json& m) { m["sroms"]["a"]["faults"] = {"config_read_fails"}; },
       "sroms.a.faults: \"config_read_fails\" is a controller fault; it belongs in the faults of "
       "a controller that uses this SROM"},
  };
  return cases;
}

TEST(SimMachineFile, MalformedMachinesNameTheirFault) {
  Lab lab;
  for (const auto& c : BadMachines()) {
    // A new copy for every case, so that the change made by one case cannot leak into the next.
    json machine = BaseMachine();
    c.change(machine);
    try {
      // Loading must throw. The line after it runs only when the machine was accepted, and an
      // exception of another type is not caught here and fails the test as well.
      lab.Load(machine);
      ADD_FAILURE() << c.name << ": loaded";
    } catch (const MachineFileError& e) {
      EXPECT_EQ(std::string(e.what()), c.fault) << c.name;
    }
  }
}

// Repeated fields need a check of their own, at any depth, because nlohmann's parser by default
// accepts a repeated key and keeps only one of the values.
TEST(SimMachineFile, TextThatIsNotJsonOrRepeatsAFieldIsRefused) {
  Lab lab;
  const std::string path = lab.dir / "machine.json";
  const struct {
    std::string text;
    std::string fault;
  } cases[] = {
      {"{\"pci_bios\": true,", "not valid JSON: "},
      {"", "not valid JSON: "},
      {R"({"controllers": [], "sroms": {}, "controllers": []})",
       "field \"controllers\" appears twice in one object"},
      {R"({"controllers": [{"bus": 1, "bus": 2}], "sroms": {}})",
       "field \"bus\" appears twice in one object"},
      // Too large for any number the parser holds: said without its tags.
      {R"({"controllers": [{"bus": 1e400}], "sroms": {}})", "not valid JSON: number overflow"},
  };
  for (const auto& c : cases) {
    WriteFile(path, c.text);
    try {
      SimMachine::Load(path);
      ADD_FAILURE() << c.text << ": loaded";
    } catch (const MachineFileError& e) {
      // Only the beginning is compared, since what follows "not valid JSON: " is the parser's own
      // wording.
      EXPECT_EQ(std::string(e.what()).substr(0, c.fault.size()), c.fault) << c.text;
    }
  }
  EXPECT_THROW(SimMachine::Load(lab.dir / "absent.json"), MachineFileError);
}

// A 93LC46B has 64 words and a 93C66 has 256, at two bytes each, which gives 128 and 512 bytes. An
// empty file is refused as holding 0 bytes, whereas a file that does not exist counts as a blank
// part.
TEST(SimMachineFile, ImageFilesMustHoldThePartsSize) {
  Lab lab;
  const struct {
    const char* part;
    std::size_t bytes;
    bool loads;
  } cases[] = {
      {"93LC46B", 128, true}, {"93LC46B", 127, false}, {"93LC46B", 512, false},
      {"93LC46B", 0, false},  {"93C66", 512, true},    {"93C66", 128, false},
  };
  for (const auto& c : cases) {
    json machine = BaseMachine();
    machine["sroms"]["a"]["part"] = c.part;
    WriteFile(lab.dir / "a.srom", Lines(Counting(c.bytes)));
    if (c.loads) {
      EXPECT_NO_THROW(lab.Load(machine)) << c.part << " " << c.bytes;
      continue;
    }
    try {
      lab.Load(machine);
      ADD_FAILURE() << c.part << " " << c.bytes << ": loaded";
    } catch (const MachineFileError& e) {
      const std::string expected = "sroms.a.image: " + (lab.dir / "a.srom") + " holds " +
                                   std::to_string(c.bytes) + " bytes; a " + c.part + " holds " +
                                   (std::string(c.part) == "93C66" ? "512" : "128");
      EXPECT_EQ(e.what(), expected);
    }
  }
}

// An image file holding more than its part, or that is no regular file at
// all (the machine file itself, a FIFO, a device), is refused and left as it
// is: never read without end, never overwritten as an image.
TEST(SimMachineFile, ImagesAreRegularFilesOfExactlyThePartsSize) {
  Lab lab;
  json machine = BaseMachine();
  machine["sroms"]["a"]["part"] = "93C66";
  const std::string image = lab.dir / "a.srom";
  // 600 bytes is more than the largest part holds, and the message then says "more than 512"
  // instead of giving the count. In the test above, 512 bytes for a 93LC46B are still reported
  // exactly.
  WriteFile(image, Lines(Counting(600)));
  const std::string longer = ReadFile(image);
  try {
    lab.Load(machine);
    ADD_FAILURE() << "an image of 600 bytes loaded";
  } catch (const MachineFileError& e) {
    EXPECT_EQ(std::string(e.what()),
              "sroms.a.image: " + image + " holds more than 512 bytes; a 93C66 holds 512");
  }
  // The refused load must not have touched the file, so its text is compared with the copy read
  // before.
  EXPECT_EQ(ReadFile(image), longer);

  // The machine file is a regular file, so the check of the file type lets it through and it has
  // to be refused on other grounds.
  machine["sroms"]["a"]["image"] = "machine.json";
  EXPECT_THROW(lab.Load(machine), MachineFileError);
  ASSERT_EQ(::mkfifo((lab.dir / "fifo.srom").c_str(), 0600), 0);
  // Opening a FIFO for reading normally blocks until a writer comes, and /dev/zero never reaches
  // an end. A loader that opened and read first would hang here instead of failing.
  for (const std::string& device : {std::string("/dev/zero"), lab.dir / "fifo.srom"}) {
    machine["sroms"]["a"]["image"] = device;
    try {
      lab.Load(machine);
      ADD_FAILURE() << device << " loaded";
    } catch (const MachineFileError& e) {
      EXPECT_EQ(std::string(e.what()), "sroms.a.image: " + device + " is not a regular file");
    }
  }
}

TEST(SimMachineFile, TheMachineFileIsARegularFileOfBoundedSize) {
  Lab lab;
  const std::string fifo = lab.dir / "machine.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero")}) {
    try {
      SimMachine::Load(path);
      ADD_FAILURE() << path << " loaded";
    } catch (const MachineFileError& e) {
      // The message lacks a subject because the caller puts the file's name in front, as the
      // StartPlatform test below shows.
      EXPECT_EQ(std::string(e.what()), "is not a regular file") << path;
    }
  }
}

// A run killed while it saved a simulated SROM leaves its temporary file;
// the next start removes it, and only such files, and none that a save
// under way in another process still holds.
TEST(SimMachineFile, TemporaryFilesOfKilledSavesAreRemovedAtTheNextStart) {
  Lab lab;
  // The pattern is the image's own name, a dot and exactly six letters or digits.
  const std::vector<std::string> stale = {"a.srom.Ab12Cd", "a.srom.zzzzzz"};
  // Each of these misses the pattern in one way: five characters, seven characters, an image this
  // machine does not use, a hyphen among the six, and an unrelated name.
  const std::vector<std::string> kept = {"a.srom.short", "a.srom.1234567", "b.srom.Ab12Cd",
                                         "a.srom.Ab-2Cd", "notes.txt"};
  for (const auto& name : stale) WriteFile(lab.dir / name, "00\n");
  for (const auto& name : kept) WriteFile(lab.dir / name, "00\n");
  lab.Load(BaseMachine());
  for (const auto& name : stale) EXPECT_FALSE(FileExists(lab.dir / name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(FileExists(lab.dir / name)) << name;

  // Another process saving holds the folder: its file stays.
  WriteFile(lab.dir / "a.srom.Xy34Zw", "00\n");
  // The lock is taken on the folder itself. An flock lock belongs to the open file description,
  // which the child shares after the fork; once the parent closes its copy, the child alone keeps
  // the lock alive.
  const int folder = ::open(lab.dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  const pid_t saver = fork();
  if (saver == 0) {
    ::flock(folder, LOCK_SH);
    ::sleep(30);
    // Leaves without running exit handlers or destructors, so the child cannot clean up the
    // parent's temporary folder or report test results. Normally it is killed long before the 30
    // seconds are over.
    std::_Exit(0);
  }
  ::close(folder);
  // Until the child holds its lock.
  for (int i = 0; i < 500; ++i) {
    // The probe needs its own open of the folder, as locks conflict only between different
    // descriptions. An exclusive request fails once the child holds its shared lock. If it
    // succeeds instead, closing the probe gives the lock back, and the next try follows 2 ms
    // later, for about a second in all.
    const int probe = ::open(lab.dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    const bool free = ::flock(probe, LOCK_EX | LOCK_NB) == 0;
    ::close(probe);
    if (!free) break;
    ::usleep(2000);
  }
  lab.Load(BaseMachine());
  EXPECT_TRUE(FileExists(lab.dir / "a.srom.Xy34Zw"));
  ::kill(saver, SIGKILL);
  ::waitpid(saver, nullptr, 0);
  // The child has been killed and waited for, so its descriptor is closed and its lock gone. The
  // same file that the last load kept is now a leftover and is removed.
  lab.Load(BaseMachine());
  EXPECT_FALSE(FileExists(lab.dir / "a.srom.Xy34Zw"));
}

TEST(SimMachineFile, ImageIsReadByTheImageTextRules) {
  Lab lab;
  // Sixteen bytes to a line, upper case, with a comment whose digits are
  // not data.
  std::string text = "; board a, serial 1234\n";
  const auto bytes = Counting(128);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char pair[8];
    // Two digits and one separator for each byte, with a newline after every sixteenth: i = 15, 31
    // and so on. The comment line written before them contains digits too, which a reader that did
    // not skip comments would take for data.
    std::snprintf(pair, sizeof pair, "%02X%s", bytes[i], i % 16 == 15 ? "\n" : " ");
    text += pair;
  }
  WriteFile(lab.dir / "a.srom", text);
  auto sim = lab.Load(BaseMachine());
  EXPECT_EQ(sim->Srom("a")->ImageBytes(), bytes);
}

TEST(SimMachineFile, MissingImageIsABlankPartAndOptionalFieldsHaveDefaults) {
  Lab lab;
  json machine = {{"controllers",
                   {{{"bus", 0},
                     {"device", 3},
                     {"function", 0},
                     {"device_id", "9"},
                     {"revision", "2"},
                     {"io_base", "E080"},
                     {"srom", "a"}}}},
                  {"sroms", {{"a", {{"part", "93C66"}, {"image", "sub/../a.srom"}}}}}};
  // The folder must exist although the path leaves it again: the system resolves "sub" before
  // "..", so without it sub/../a.srom would name nothing.
  std::filesystem::create_directory(lab.dir / "sub");
  auto sim = lab.Load(machine);
  EXPECT_TRUE(sim->VerifyPciBios());
  EXPECT_FALSE(sim->MemoryManagerActive());
  // The handle for bus 0, device 3, function 0 is just 3 << 3. The entry gives neither cfdd nor
  // driver, so the register starts at 0000 and no driver is bound.
  EXPECT_EQ(sim->Cfdd(3 << 3), 0x0000);
  EXPECT_EQ(sim->BoundDriver(3 << 3), std::nullopt);
  EXPECT_EQ(sim->Srom("a")->words(), std::vector<std::uint16_t>(256, 0xFFFF));
  // Loading a blank part creates no file; the image first appears when a word is programmed.
  EXPECT_FALSE(FileExists(lab.dir / "a.srom"));
}

TEST(SimMachineFile, ImageInADirectoryThatDoesNotExistIsRefused) {
  Lab lab;
  json machine = BaseMachine();
  // A missing image is accepted as a blank part, but a missing folder is refused at load, because
  // the image could not be created there when the first word is programmed.
  machine["sroms"]["a"]["image"] = "nowhere/a.srom";
  try {
    lab.Load(machine);
    ADD_FAILURE() << "loaded";
  } catch (const MachineFileError& e) {
    EXPECT_EQ(std::string(e.what()), "sroms.a.image: the directory of " +
                                         (lab.dir / "nowhere/a.srom") + " does not exist");
  }
}

TEST(SimMachineFile, StartPlatformReportsTheFileAndTheFault) {
  Lab lab;
  json machine = BaseMachine();
  machine["controllers"][0]["bus"] = 300;
  const std::string path = lab.Write(machine);
  const char* saved = std::getenv("SROM_MACHINE");
  // The old value is copied into a string, because the setenv that follows may invalidate the
  // pointer getenv returned. It is put back, or the variable removed if there was none, before the
  // checks, so later tests see the environment unchanged.
  const std::string previous = saved ? saved : "";
  setenv("SROM_MACHINE", path.c_str(), 1);
  // The message that the program reports.
  std::string err;
  const bool started = StartPlatform(err) != nullptr;
  if (saved) {
    setenv("SROM_MACHINE", previous.c_str(), 1);
  } else {
    unsetenv("SROM_MACHINE");
  }
  EXPECT_FALSE(started);
  // The whole message is compared, down to the newline: the prefix and path come from
  // StartPlatform, the rest is the loader's own text.
  EXPECT_EQ(err, "Error : Simulated machine file " + path +
                     ": controllers[0].bus: 300 is out of range (0 to 255)\n");
}

// ---------------------------------------------------------------------------
// PCI: the BIOS, enumeration and configuration space

TEST(SimMachinePci, ConfigurationSpaceOfAController) {
  Lab lab;
  json machine = BaseMachine();
  machine["controllers"][0]["cfdd"] = "c000";
  auto sim = lab.Load(machine);
  const struct {
    // By the PCI layout, 10h is the first base address, and its value is io_base e000 with the
    // lowest bit set to mark I/O space. The word at 42h is the upper half of the CFDD, the half
    // that the machine file's cfdd field sets.
    std::uint16_t offset, value;
  } words[] = {
      {0x00, 0x1011}, {0x02, 0x0019}, {0x04, 0x0000}, {0x08, 0x0041},
      {0x0A, 0x0200}, {0x10, 0xe001}, {0x12, 0x0000}, {0x2C, 0x0000},
      {0x40, 0x0000}, {0x42, 0xc000}, {0xFE, 0x0000},
  };
  for (const auto& w : words) {
    // A value that occurs nowhere in the table, so a read that reports success without storing
    // anything is noticed.
    std::uint16_t value = 0x5555;
    EXPECT_TRUE(sim->ReadConfigWord(kHandle, w.offset, value)) << std::hex << w.offset;
    EXPECT_EQ(value, w.value) << "word " << std::hex << w.offset;
  }
  std::uint16_t value = 0;
  EXPECT_FALSE(sim->ReadConfigWord(kHandle, 0x43, value));   // not a word offset
  EXPECT_FALSE(sim->ReadConfigWord(kHandle, 0x100, value));  // beyond the space
  // Handle 0x0208 is bus 2, device 1, function 0, where the machine has nothing. The read succeeds
  // and gives all ones, unlike the two bad offsets above, which fail outright.
  EXPECT_TRUE(sim->ReadConfigWord(0x0208, 0x00, value));     // nothing there
  EXPECT_EQ(value, 0xFFFF);
  // The eleven words of the table and the three reads after it make 14, so refused reads are
  // counted as well.
  EXPECT_EQ(sim->counters().config_reads, std::size(words) + 3);
}

TEST(SimMachinePci, OnlyTheCfddUpperHalfIsWritable) {
  Lab lab;
  auto sim = lab.Load(BaseMachine());
  EXPECT_TRUE(sim->WriteConfigWord(kHandle, 0x42, 0x8000));
  // Writes to the base address and the device ID report success and are counted, yet the values
  // read back below are the old ones. Only the return value of a write to the CFDD's upper half
  // goes with a real change.
  EXPECT_TRUE(sim->WriteConfigWord(kHandle, 0x10, 0x1234));
  EXPECT_TRUE(sim->WriteConfigWord(kHandle, 0x02, 0x0009));
  std::uint16_t value = 0;
  ASSERT_TRUE(sim->ReadConfigWord(kHandle, 0x42, value));
  EXPECT_EQ(value, 0x8000);
  ASSERT_TRUE(sim->ReadConfigWord(kHandle, 0x10, value));
  EXPECT_EQ(value, 0xe001);
  ASSERT_TRUE(sim->ReadConfigWord(kHandle, 0x02, value));
  EXPECT_EQ(value, 0x0019);
  EXPECT_EQ(sim->Cfdd(kHandle), 0x8000);
  EXPECT_EQ(sim->counters().config_writes, 3U);
}

TEST(SimMachinePci, ControllerFaults) {
  Lab lab;
  json machine = BaseMachine();
  machine["controllers"][0]["faults"] = {"bar_high_nonzero", "config_write_fails", "csr9_dead"};
  auto sim = lab.Load(machine);
  std::uint16_t value = 0;
  ASSERT_TRUE(sim->ReadConfigWord(kHandle, 0x12, value));
  EXPECT_NE(value, 0);
  EXPECT_FALSE(sim->WriteConfigWord(kHandle, 0x42, 0x8000));
  // A failed write must leave the register alone, so the chip's sleep state is still what the file
  // gave it.
  EXPECT_EQ(sim->Cfdd(kHandle), 0x0000);
  // A dead CSR9 reads as all ones in whatever width was asked for, and such reads still count.
  EXPECT_EQ(sim->InPort(kCsr9Port, 2), 0xFFFFFFFFU);
  EXPECT_EQ(sim->InPort(kCsr9Port, 0), 0xFFU);
  EXPECT_EQ(sim->counters().csr9_reads, 2U);

  // Assigning replaces the earlier three faults. With only this one, reading fails while writing
  // works, which shows that the two configuration faults are independent.
  machine["controllers"][0]["faults"] = {"config_read_fails"};
  sim = lab.Load(machine);
  EXPECT_FALSE(sim->ReadConfigWord(kHandle, 0x08, value));
  EXPECT_TRUE(sim->WriteConfigWord(kHandle, 0x42, 0x0000));
}

TEST(SimMachinePci, EnumeratesInBusDeviceFunctionOrderWhateverTheFileOrder) {
  Lab lab;
  json machine = BaseMachine();
  machine["controllers"] = json::array({
      OneController(2, 0, 0, "e000"),
      OneController(1, 7, 1, "e080"),
      OneController(1, 7, 0, "e100"),
      OneController(0, 20, 0, "e180"),
  });
  machine["controllers"][1]["device_id"] = "0009";
  auto sim = lab.Load(machine);

  std::vector<std::uint16_t> found;
  std::uint16_t handle = 0;
  // The index counts matching controllers, not slots, and the first false ends the search. A
  // program that stops at the first false therefore finds every match.
  for (std::uint16_t index = 0; sim->FindPciDevice(0x1011, 0x0019, index, handle); ++index)
    found.push_back(handle);
  // These are bus 0 device 20, bus 1 device 7 and bus 2 device 0. Function 1 of device 7 is left
  // out because its device ID was changed to 0009; the search for that ID below finds it as
  // 0x0139.
  EXPECT_EQ(found, (std::vector<std::uint16_t>{0x00A0, 0x0138, 0x0200}));
  ASSERT_TRUE(sim->FindPciDevice(0x1011, 0x0009, 0, handle));
  EXPECT_EQ(handle, 0x0139);
  EXPECT_FALSE(sim->FindPciDevice(0x1011, 0x0009, 1, handle));
  EXPECT_FALSE(sim->FindPciDevice(0x8086, 0x0019, 0, handle));
  // The low twelve bits equal those of a controller that is present, so this fails only if the
  // whole device ID is compared.
  EXPECT_FALSE(sim->FindPciDevice(0x1011, 0x2019, 0, handle));
}

TEST(SimMachinePci, MachineWithoutPciBiosAndWithAMemoryManager) {
  Lab lab;
  json machine = BaseMachine();
  machine["pci_bios"] = false;
  machine["memory_manager"] = true;
  machine["controllers"][0]["driver"] = "qsnet";
  auto sim = lab.Load(machine);
  EXPECT_FALSE(sim->VerifyPciBios());
  std::uint16_t handle = 0;
  // Without a PCI BIOS the search finds nothing, even though the file still describes a controller
  // with these IDs.
  EXPECT_FALSE(sim->FindPciDevice(0x1011, 0x0019, 0, handle));
  EXPECT_TRUE(sim->MemoryManagerActive());
  EXPECT_EQ(sim->BoundDriver(kHandle), "qsnet");
}

// ---------------------------------------------------------------------------
// Ports: the CSR space and the SROM behind CSR9

TEST(SimMachinePorts, CsrSpaceDecodesEightyPortsAndNothingElse) {
  Lab lab;
  auto sim = lab.Load(BaseMachine());
  sim->OutPort(kBase + 0x30, 2, 0x12345678);  // CSR6 holds what is written
  EXPECT_EQ(sim->InPort(kBase + 0x30, 2), 0x12345678U);
  // Port 31h is the second byte of the register at 30h. The lowest byte comes first, so 12345678h
  // gives 56h there.
  EXPECT_EQ(sim->InPort(kBase + 0x31, 0), 0x56U);
  EXPECT_EQ(sim->InPort(kBase + 0x80, 2), 0xFFFFFFFFU);  // past the CSR space
  EXPECT_EQ(sim->InPort(kBase - 2, 1), 0xFFFFU);
  EXPECT_EQ(sim->InPort(0x0cf8, 0), 0xFFU);

  // CSR9: the written bits read back, except DO, which is the SROM's.
  sim->OutPort(kCsr9Port, 2, 0x2807);
  // CS, clock and DI are high but no command has been clocked in, so nothing drives DO and bit 3
  // reads 1: 2807h becomes 280Fh. In the next pair CS is low, and the 0 written to bit 3 likewise
  // reads back as 1.
  EXPECT_EQ(sim->InPort(kCsr9Port, 2), 0x280FU);
  sim->OutPort(kCsr9Port, 2, 0xFFFFFFF0);
  EXPECT_EQ(sim->InPort(kCsr9Port, 2), 0xFFFFFFF8U);
  EXPECT_EQ(sim->counters().csr9_writes, 2U);
  EXPECT_EQ(sim->counters().csr9_reads, 2U);
}

TEST(SimMachinePorts, ReadsTheSromThroughCsr9) {
  Lab lab;
  WriteFile(lab.dir / "a.srom", Lines(Counting(128)));
  auto sim = lab.Load(BaseMachine());
  Csr9Host host(*sim);
  host.Settle();
  const auto word = host.Read(5);
  ASSERT_TRUE(word);
  // Word n is made of bytes 2n and 2n + 1 of the image, the low byte first. Bytes 10 and 11 are
  // 47h and 4Eh, so word 5 reads 4E47h.
  EXPECT_EQ(*word, Counting(128)[10] | (Counting(128)[11] << 8));
  EXPECT_EQ(sim->words_read(), 1U);
}

TEST(SimMachinePorts, BigPartAnswersOnlyAfterEightAddressBits) {
  Lab lab;
  json machine = BaseMachine();
  machine["sroms"]["a"]["part"] = "93C66";
  auto sim = lab.Load(machine);
  Csr9Host host(*sim);
  host.Settle();
  host.Bit(true);
  host.Send(0b10, 2);
  // Six address bits would complete the command on a 93LC46B. Here DO must stay 1 until two more
  // have come, and this difference lets a host tell the two sizes apart.
  host.Send(0, 6);
  EXPECT_TRUE(host.Do());
  host.Send(0, 2);
  EXPECT_FALSE(host.Do());
  host.Out(kIdle);
  EXPECT_EQ(host.Read(255, 8), 0xFFFF);
}

TEST(SimMachinePorts, EveryWordWriteLeavesTheWholeImageInItsFile) {
  Lab lab;
  WriteFile(lab.dir / "a.srom", Lines(Counting(128)));
  auto sim = lab.Load(BaseMachine());
  Csr9Host host(*sim);
  host.Settle();
  host.Ewen();
  ASSERT_TRUE(host.Write(3, 0xBEEF));

  auto expected = Counting(128);
  // Word 3 occupies bytes 6 and 7, so BEEFh is stored as EF and then BE.
  expected[6] = 0xEF;
  expected[7] = 0xBE;
  EXPECT_EQ(ReadFile(lab.dir / "a.srom"), Lines(expected));
  // The folder holds only the two files, so a save leaves no temporary file behind.
  EXPECT_EQ(DirEntries(lab.dir.path()), (std::vector<std::string>{"a.srom", "machine.json"}));
  EXPECT_EQ(sim->words_written(), 1U);

  // The next machine loaded from the file finds the word there.
  sim.reset();
  sim = lab.Load(BaseMachine());
  EXPECT_EQ(sim->Srom("a")->words()[3], 0xBEEF);
}

// A part keeps each word where it is: a programmed word is written into
// the image file in place, so the file is never replaced while a part
// already has one in its own form, and nothing else appears beside it.
TEST(SimMachinePorts, WordsLandInTheImageFileInPlace) {
  Lab lab;
  WriteFile(lab.dir / "a.srom", Lines(Counting(128)));
  struct stat before {};
  ASSERT_EQ(::stat((lab.dir / "a.srom").c_str(), &before), 0);
  auto sim = lab.Load(BaseMachine());
  Csr9Host host(*sim);
  host.Settle();
  host.Ewen();
  auto expected = Counting(128);
  for (const int word : {0, 3, 63}) {
    // The value depends on the word, and so does each of the bytes expected below. Word 3 gets
    // 4422h. For word 63 the sum is 44022h, which the cast cuts to 4022h, and the expected high
    // byte 11h * 64 = 440h is cut to 40h in the same way.
    ASSERT_TRUE(host.Write(word, static_cast<std::uint16_t>(0x1100 * (word + 1) + 0x22)));
    expected[2 * word] = 0x22;
    expected[2 * word + 1] = static_cast<std::uint8_t>(0x11 * (word + 1));
    EXPECT_EQ(ReadFile(lab.dir / "a.srom"), Lines(expected)) << "word " << word;
  }
  struct stat after {};
  ASSERT_EQ(::stat((lab.dir / "a.srom").c_str(), &after), 0);
  // An unchanged inode number shows that the file was written in place; a save through a temporary
  // file and a rename would have given the name a new one.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(DirEntries(lab.dir.path()), (std::vector<std::string>{"a.srom", "machine.json"}));
}

// A file written in another form (capitals, other spacing) is rewritten in
// the part's own form at the first programmed word, then kept in place.
TEST(SimMachinePorts, AnImageFileInAnotherFormIsRewrittenOnceThenKeptInPlace) {
  Lab lab;
  std::string upper = Lines(Counting(128));
  std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) {
    // toupper is only defined for values of unsigned char and EOF, hence the cast on the way in.
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  });
  WriteFile(lab.dir / "a.srom", "  " + upper);
  auto sim = lab.Load(BaseMachine());
  Csr9Host host(*sim);
  host.Settle();
  host.Ewen();
  ASSERT_TRUE(host.Write(1, 0xA55A));
  auto expected = Counting(128);
  expected[2] = 0x5A;
  expected[3] = 0xA5;
  EXPECT_EQ(ReadFile(lab.dir / "a.srom"), Lines(expected));
  // Taken after the first programmed word, not before it, because that write may replace the file.
  // Only from here on must the inode stay the same.
  struct stat first {};
  ASSERT_EQ(::stat((lab.dir / "a.srom").c_str(), &first), 0);
  ASSERT_TRUE(host.Write(2, 0x0102));
  expected[4] = 0x02;
  expected[5] = 0x01;
  EXPECT_EQ(ReadFile(lab.dir / "a.srom"), Lines(expected));
  struct stat second {};
  ASSERT_EQ(::stat((lab.dir / "a.srom").c_str(), &second), 0);
  EXPECT_EQ(second.st_ino, first.st_ino);
}

TEST(SimMachinePorts, BlankPartGetsItsImageFileAtTheFirstWrite) {
  Lab lab;
  json machine = BaseMachine();
  machine["sroms"]["a"]["part"] = "93C66";
  auto sim = lab.Load(machine);
  Csr9Host host(*sim);
  host.Settle();
  host.Ewen(8);
  ASSERT_TRUE(host.Write(255, 0x1234, 8));
  // One programmed word puts the whole part into the file: 512 bytes of FF except the last two,
  // which hold word 255.
  std::vector<std::uint8_t> expected(512, 0xFF);
  expected[510] = 0x34;
  expected[511] = 0x12;
  EXPECT_EQ(ReadFile(lab.dir / "a.srom"), Lines(expected));
}

TEST(SimMachinePorts, WriteWithoutEwenProgramsNothingAndLeavesTheFileAlone) {
  Lab lab;
  auto sim = lab.Load(BaseMachine());
  Csr9Host host(*sim);
  host.Settle();
  EXPECT_FALSE(host.Write(3, 0xBEEF));  // never busy: not enabled
  EXPECT_FALSE(FileExists(lab.dir / "a.srom"));
}

TEST(SimMachinePorts, WriteCycleTakesWriteCycleUsOfVirtualTime) {
  Lab lab;
  json machine = BaseMachine();
  machine["sroms"]["a"]["write_cycle_us"] = 5000;
  auto sim = lab.Load(machine);
  Csr9Host host(*sim);
  host.Settle();
  host.Ewen();
  // Read after EWEN, so the measured span holds just the WRITE command and its polling.
  const std::uint64_t before = sim->virtual_ns();
  ASSERT_TRUE(host.Write(0, 0));
  const std::uint64_t took = sim->virtual_ns() - before;
  EXPECT_GE(took, 5'000'000U);
  // The command has 1 + 2 + 6 + 16 = 25 bits of three waits each, about 63,000 ns, so 200,000 ns
  // leaves room for the port accesses and the last poll.
  EXPECT_LT(took, 5'000'000U + 200'000U);  // plus the command's own bits

  machine["sroms"]["a"]["write_cycle_us"] = 50000;  // longer than the host waits
  sim = lab.Load(machine);
  // The earlier host refers to the machine that has just been replaced, so the new one needs a
  // host of its own, and its part needs another EWEN.
  Csr9Host slow(*sim);
  slow.Settle();
  slow.Ewen();
  EXPECT_FALSE(slow.Write(0, 0x0101));
}

TEST(SimMachinePorts, SromFaultsSeenThroughCsr9) {
  Lab lab;
  const struct {
    json faults;
    bool answers;        // dummy 0 on READ
    bool write_ok;       // busy, then ready
    std::uint16_t word;  // word 4 afterwards
  } cases[] = {
      {json::array({"no_answer"}), false, false, 0xFFFF},
      {json::array({"stuck_busy"}), true, false, 0xFFFF},
      {json::array({"never_busy"}), true, false, 0xFFFF},
      {json::array({{{"fail_write_at_word", 4}}}), true, false, 0xFFFF},
      {json::array({{{"fail_write_at_word", 5}}}), true, true, 0x0404},
  };
  for (const auto& c : cases) {
    json machine = BaseMachine();
    machine["sroms"]["a"]["faults"] = c.faults;
    auto sim = lab.Load(machine);
    Csr9Host host(*sim);
    host.Settle();
    EXPECT_EQ(host.Read(4).has_value(), c.answers) << c.faults;
    host.Ewen();
    // A false has two different causes in this table. With no_answer and never_busy, DO is already
    // 1 at the first look; with stuck_busy, and with the failing word 4, DO stays 0 until the
    // polls run out. A failing word 5 leaves word 4 unaffected.
    EXPECT_EQ(host.Write(4, 0x0404), c.write_ok) << c.faults;
    EXPECT_EQ(sim->Srom("a")->words()[4], c.word) << c.faults;
  }
}

TEST(SimMachinePorts, SleepingControllerIgnoresTheSromLines) {
  Lab lab;
  WriteFile(lab.dir / "a.srom", Lines(Counting(128)));
  json machine = BaseMachine();
  machine["controllers"][0]["cfdd"] = "8000";
  auto sim = lab.Load(machine);
  Csr9Host host(*sim);
  host.Settle();
  // The sleep bit, 8000h in the CFDD's upper half, cuts the SROM off from its lines. This looks to
  // the host exactly like a part that does not answer.
  EXPECT_EQ(host.Read(0), std::nullopt);  // DO stays 1: no dummy 0
  sim->OutPort(kCsr9Port, 2, 0x2807);
  EXPECT_EQ(sim->InPort(kCsr9Port, 2), 0x280FU);  // CSR9 itself answers
  host.Ewen();
  EXPECT_FALSE(host.Write(0, 0));

  // 4000h clears the sleep bit and sets the other one, which does not block the SROM. Settle() is
  // repeated because the part saw none of the earlier writes to its lines.
  ASSERT_TRUE(sim->WriteConfigWord(kHandle, 0x42, 0x4000));  // awake, snoozing
  host.Settle();
  EXPECT_EQ(host.Read(0), Counting(128)[0] | (Counting(128)[1] << 8));
  EXPECT_FALSE(sim->Srom("a")->writes_enabled());  // the EWEN went nowhere
}

TEST(SimMachinePorts, ControllersNamingOneSromShareIt) {
  Lab lab;
  json machine = BaseMachine();
  machine["controllers"].push_back(OneController(1, 5, 0, "e080"));
  auto sim = lab.Load(machine);
  // Two ports lead to one part, so what one host programs the other reads. The first host ends its
  // write with CS low, which leaves the part free for commands from the second.
  Csr9Host first(*sim, kCsr9Port), second(*sim, 0xe080 + 0x48);
  first.Settle();
  first.Ewen();
  ASSERT_TRUE(first.Write(9, 0x0909));
  second.Settle();
  EXPECT_EQ(second.Read(9), 0x0909);
}

// ---------------------------------------------------------------------------
// Virtual time

TEST(SimMachineTime, TickCounterCountsDownByTwoAtTheTimerRate) {
  Lab lab;
  auto sim = lab.Load(BaseMachine());
  const std::uint16_t first = sim->ReadTickCounter();  // at 20 ns: no clock yet
  EXPECT_EQ(first, 0);
  // A read of the tick counter costs 20 ns. After the first, advancing by a second less 40 ns and
  // reading again lands on exactly one second.
  sim->AdvanceVirtualTime(1'000'000'000 - 40);  // to one second, less the next read
  // The timer runs at 1,193,182 Hz and the counter drops by two per clock, so it falls by
  // 2,386,364 in a second. Modulo 65536 that is 27,068, and counting down from 0 leaves 38,468.
  EXPECT_EQ(sim->ReadTickCounter(), static_cast<std::uint16_t>(0x10000 - (1193182 * 2) % 0x10000));
}

// The simulated machine waits as the real one does, on a deadline of its
// nanosecond clock: a wait costs at least 840 ns of virtual time and ends
// with the first reading past it (a reading costs 38 ns).
TEST(SimMachineTime, BackToBackDelaysCostAWholeWaitEach) {
  Lab lab;
  const std::unique_ptr<SimMachine> machine = lab.Load(BaseMachine());
  SimMachine& sim = *machine;
  const std::uint64_t start = sim.virtual_ns();
  constexpr int kDelays = 10000;
  for (int i = 0; i < kDelays; ++i) Delay840nSec(sim);
  // Averaged over all the delays, with none of them allowed to overlap: a delay that reused time
  // already spent by the one before it would pull the average below 840.
  const double each = static_cast<double>(sim.virtual_ns() - start) / kDelays;
  EXPECT_GE(each, 840.0);
  EXPECT_LE(each, 840.0 + 2 * 38.0);  // the first reading and the one past the deadline
}

// A wait's readings of the virtual clock are counted rather than made, and
// the clock ends where making them one by one leaves it: the first reading
// and then readings until one lies 840 ns or more past it. Whatever one
// reading costs (the machine file's clock_read_ns).
TEST(SimMachineTime, AWaitEndsWhereItsReadingsOneByOneWouldEnd) {
  // The costs lie on both sides of 840, where the number of readings changes. At 38 ns, 23
  // readings follow the first, since 22 * 38 = 836 is still short, for 24 * 38 = 912 ns in all. At
  // 839 it takes 3 readings, at 840 and 841 only 2.
  for (const std::uint64_t cost : {1, 20, 29, 38, 839, 840, 841, 5000}) {
    Lab lab;
    json machine = BaseMachine();
    machine["clock_read_ns"] = cost;
    auto sim = lab.Load(machine);
    std::uint64_t readings_one_by_one = 0;
    {
      const std::uint64_t start = sim->virtual_ns();
      const std::uint64_t first = sim->ReadNanosecondClock();
      // The comparison is strict, so a reading that lands exactly on the deadline ends the wait.
      while (sim->ReadNanosecondClock() < first + kDelayNs) {
      }
      readings_one_by_one = sim->virtual_ns() - start;
    }
    const std::uint64_t before = sim->virtual_ns();
    sim->WaitOnNanosecondClock(kDelayNs);
    EXPECT_EQ(sim->virtual_ns() - before, readings_one_by_one) << "clock_read_ns " << cost;
  }
}

TEST(SimMachineFile, ClockReadNsMustBeAWholeNumberOfNanosecondsFromOne) {
  // Zero matters most: a clock that costs nothing to read would stand still, and readings repeated
  // until a deadline would never reach it. The others are negative, too large, a string and a
  // fraction.
  for (const json& bad : {json(0), json(-1), json(100001), json("38"), json(2.5)}) {
    Lab lab;
    json machine = BaseMachine();
    machine["clock_read_ns"] = bad;
    EXPECT_THROW(lab.Load(machine), MachineFileError) << bad.dump();
  }
}

// The simulated machine as it was before it gave the outcome of a busy
// part's polls at once: every poll made one by one.
class PollsOneByOne final : public Platform {
 public:
  // Passes the calls it overrides straight to the simulated machine. What it does not override
  // falls back to the default in Platform, and that is where the polls are made singly. A shortcut
  // of SimMachine forwarded here would make the comparison below compare the machine with itself.
  explicit PollsOneByOne(SimMachine& sim) : sim_(sim) {}
  bool VerifyPciBios() override { return sim_.VerifyPciBios(); }
  bool FindPciDevice(std::uint16_t vendor, std::uint16_t device, std::uint16_t index,
                     std::uint16_t& handle) override {
    return sim_.FindPciDevice(vendor, device, index, handle);
  }
  bool ReadConfigWord(std::uint16_t handle, std::uint16_t offset, std::uint16_t& value) override {
    return sim_.ReadConfigWord(handle, offset, value);
  }
  bool WriteConfigWord(std::uint16_t handle, std::uint16_t offset, std::uint16_t value) override {
    return sim_.WriteConfigWord(handle, offset, value);
  }
  std::uint32_t InPort(std::uint16_t port, int width) override { return sim_.InPort(port, width); }
  void OutPort(std::uint16_t port, int width, std::uint32_t value) override {
    sim_.OutPort(port, width, value);
  }
  std::uint16_t ReadTickCounter() override { return sim_.ReadTickCounter(); }
  bool HasNanosecondClock() const override { return true; }
  std::uint64_t ReadNanosecondClock() override { return sim_.ReadNanosecondClock(); }
  // Forwarded, so both runs count the readings within a wait in the same way and differ only in
  // how they poll.
  void WaitOnNanosecondClock(std::uint64_t ns) override { sim_.WaitOnNanosecondClock(ns); }
  bool MemoryManagerActive() override { return sim_.MemoryManagerActive(); }
  std::optional<std::string> BoundDriver(std::uint16_t handle) override {
    return sim_.BoundDriver(handle);
  }

 private:
  SimMachine& sim_;
};

// Writing a part polls it through every programming cycle; the simulated
// machine counts those polls instead of making them, and ends where making
// them one by one ends: the same virtual time, CSR9 reads and contents, for
// a part that takes its words and for one whose cycle never ends.
TEST(SimMachineTime, CountedPollsEndWherePollsOneByOneEnd) {
  for (const json& faults : {json::array(), json::array({{{"fail_write_at_word", 3}}})}) {
    SCOPED_TRACE(faults.dump());
    std::vector<std::uint64_t> virtual_ns, csr9_reads;
    std::vector<std::vector<std::uint16_t>> words;
    // Index 0 of the result vectors is the run with counted polls, index 1 the run with single
    // ones. Each has its own folder and machine, so the second does not start from the first one's
    // image.
    for (const bool counted : {true, false}) {
      Lab lab;
      json machine = BaseMachine();
      machine["sroms"]["a"]["faults"] = faults;
      std::unique_ptr<SimMachine> sim = lab.Load(machine);
      SimMachine& m = *sim;
      PollsOneByOne one_by_one(m);
      // The cast gives both arms of the conditional the common base type; the reference then leads
      // to the machine itself or to its forwarding wrapper. Both were declared before the port
      // that uses them, so they outlive it.
      Platform& platform = counted ? static_cast<Platform&>(m) : one_by_one;
      StandardErrorUi ui;
      std::optional<SromPort> port = InitOurDevice(Context(platform, ui), kHandle);
      ASSERT_TRUE(port);
      const std::vector<std::uint8_t> bytes = Counting(128);
      std::uint16_t address = 0;
      const int written = WriteSROM(*port, address, bytes.size(), bytes);
      // WriteSROM returns 0 on failure. The healthy part must take the bytes, and the part that
      // hangs at word 3 must make the call fail after its polls are used up.
      EXPECT_EQ(written != 0, faults.empty());
      virtual_ns.push_back(m.virtual_ns());
      csr9_reads.push_back(m.counters().csr9_reads);
      words.push_back(m.Srom("a")->words());
    }
    EXPECT_EQ(virtual_ns[0], virtual_ns[1]);
    EXPECT_EQ(csr9_reads[0], csr9_reads[1]);
    EXPECT_EQ(words[0], words[1]);
  }
}

TEST(SimMachineTime, AWaitAfterARegisterAccessLastsAWhole840ns) {
  Lab lab;
  const std::unique_ptr<SimMachine> machine = lab.Load(BaseMachine());
  SimMachine& sim = *machine;
  std::uint64_t shortest = ~std::uint64_t{0};
  for (int i = 0; i < 2000; ++i) {
    sim.OutPort(kCsr9Port, 2, (i & 1) ? 0x2801 : 0x2803);
    // Over 2000 rounds i % 997 takes each value from 0 to 996 at least twice, so the wait starts
    // at many offsets from the clock's readings. The shortest one is what counts, because an
    // average could hide a single wait that was cut short.
    sim.AdvanceVirtualTime(static_cast<std::uint64_t>(i % 997));  // any phase
    const std::uint64_t before = sim.virtual_ns();
    Delay840nSec(sim);
    shortest = std::min(shortest, sim.virtual_ns() - before);
  }
  EXPECT_GE(shortest, 840U);
}

TEST(SimMachineTime, WholeSromReadCostsItsWaits) {
  Lab lab;
  WriteFile(lab.dir / "a.srom", Lines(Counting(128)));
  const std::unique_ptr<SimMachine> machine = lab.Load(BaseMachine());
  SimMachine& sim = *machine;
  Csr9Host host(sim, kCsr9Port, true);
  const std::uint64_t start = sim.virtual_ns();
  host.Settle();
  for (int word = 0; word < 64; ++word) ASSERT_TRUE(host.Read(word));
  const double took = static_cast<double>(sim.virtual_ns() - start);
  // Settling takes 6 waits and each word 76, which makes 4870 waits for 64 words, or about 4.09 ms
  // of virtual time as the lower limit.
  const double waits = host.waits() * 840.0;
  const double accesses =
      static_cast<double>(sim.counters().csr9_reads + sim.counters().csr9_writes);
  // Every wait whole; beyond that only its two readings at most (38 ns
  // each) and the port accesses (10 ns each).
  EXPECT_GE(took, waits) << host.waits() << " waits took " << took << " ns";
  EXPECT_LE(took, waits + host.waits() * 2 * 38.0 + accesses * 10.0)
      << host.waits() << " waits took " << took << " ns";
}

// ---------------------------------------------------------------------------
// The trace line

TEST(SimMachineTrace, LineHoldsTheCountersAndFinalCfdds) {
  Lab lab;
  json machine = BaseMachine();
  machine["controllers"].push_back(OneController(0, 9, 1, "e080"));
  machine["controllers"][1]["cfdd"] = "4000";
  auto sim = lab.Load(machine);
  std::uint16_t value = 0;
  sim->ReadConfigWord(kHandle, 0x42, value);
  sim->WriteConfigWord(kHandle, 0x42, 0x8000);
  Csr9Host host(*sim);
  host.Settle();

  const std::string trace = lab.dir / "trace.jsonl";
  ASSERT_TRUE(sim->WriteTrace(trace));
  // Writing twice shows that the line is appended, and the equality below that producing it
  // changes neither the counters nor the virtual time.
  ASSERT_TRUE(sim->WriteTrace(trace));
  const std::string text = ReadFile(trace);
  const std::string line = text.substr(0, text.find('\n') + 1);
  EXPECT_EQ(text, line + line);
  // The six CSR9 writes are those of Settle(), which reads nothing. The controller on bus 0 comes
  // first in the cfdd list although it stands second in the file, and bus 1 shows the value
  // written during the run, not the one it started with.
  const json expected = {{"csr9_reads", 0},
                         {"csr9_writes", 6},
                         {"config_reads", 1},
                         {"config_writes", 1},
                         {"words_read", 0},
                         {"words_written", 0},
                         {"virtual_ns", sim->virtual_ns()},
                         {"cfdd",
                          {{{"bus", 0}, {"device", 9}, {"function", 1}, {"cfdd", "4000"}},
                           {{"bus", 1}, {"device", 4}, {"function", 0}, {"cfdd", "8000"}}}}};
  EXPECT_EQ(json::parse(line), expected);
  // Comparing parsed objects ignores the order of their fields, so the start of the raw text is
  // checked as well; the prefix is 14 characters long.
  EXPECT_EQ(line.substr(0, 14), "{\"csr9_reads\":");  // the fields in this order
}

// Runs `body` in a child process with SROM_MACHINE_TRACE set; returns its
// exit code.
int InChild(const std::string& trace, const std::function<void()>& body) {
  // Empties the output buffers before the fork. Otherwise the child would inherit whatever is
  // still waiting in them and print it a second time when it exits.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("SROM_MACHINE_TRACE", trace.c_str(), 1);
    body();
    // A code that no test expects, so a body that returns by mistake is noticed. _exit also keeps
    // the child from running on into the parent's remaining tests.
    _exit(99);  // body must end the process itself
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal has no exit code and yields -1, which none of the callers expect.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SimMachineTrace, ProcessAppendsOneLineAtExitHoweverItEnds) {
  Lab lab;
  WriteFile(lab.dir / "a.srom", Lines(Counting(128)));
  const std::string path = lab.Write(BaseMachine());
  const std::string trace = lab.dir / "trace.jsonl";

  // A run that fails: its owner lets the machine go as the program ends
  // with status 1.
  EXPECT_EQ(InChild(trace,
                    [&] {
                      {
                        // The inner block is needed: std::exit does not run the destructors of
                        // local objects, so the machine has to go out of scope first for its trace
                        // line to be written.
                        auto sim = SimMachine::Load(path);
                        Csr9Host host(*sim);
                        host.Settle();
                        host.Read(0);
                      }
                      std::exit(1);
                    }),
            1);
  // The machine let go before a normal end.
  EXPECT_EQ(InChild(trace,
                    [&] {
                      {
                        auto sim = SimMachine::Load(path);
                        sim->WriteConfigWord(kHandle, 0x42, 0x4000);
                      }
                      std::exit(0);
                    }),
            0);

  const std::string text = ReadFile(trace);
  std::vector<json> lines;
  // Takes the text apart at each newline and parses every line separately; a last piece without a
  // newline would be dropped.
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(json::parse(text.substr(at, end - at)));
  ASSERT_EQ(lines.size(), 2U) << text;
  EXPECT_EQ(lines[0]["words_read"], 1);
  // One look at the dummy 0 and sixteen data bits. Settle() adds writes but no reads.
  EXPECT_EQ(lines[0]["csr9_reads"], 17);
  EXPECT_EQ(lines[0]["cfdd"][0]["cfdd"], "0000");
  EXPECT_EQ(lines[1]["words_read"], 0);
  EXPECT_EQ(lines[1]["config_writes"], 1);
  EXPECT_EQ(lines[1]["cfdd"][0]["cfdd"], "4000");
}

TEST(SimMachineTrace, WriteStartedBeforeExitLandsInTheImage) {
  Lab lab;
  const std::string path = lab.Write(BaseMachine());
  const std::string trace = lab.dir / "trace.jsonl";
  EXPECT_EQ(InChild(trace,
                    [&] {
                      {
                        auto sim = SimMachine::Load(path);
                        Csr9Host host(*sim);
                        host.Settle();
                        host.Ewen();
                        host.Bit(true);
                        host.Send(0b01, 2);
                        host.Send(2, 6);
                        host.Send(0x0202, 16);
                        // CS falls and the cycle begins, but the machine is destroyed at the end
                        // of this block with almost all of the 2000 us still to run. The word must
                        // reach the file nevertheless, and the trace must count it.
                        host.Out(kIdle);  // the cycle starts; the program ends at once
                      }
                      std::exit(0);
                    }),
            0);
  // The parent loads its own machine from the same folder. There was no image before the child
  // ran, so 0202h in word 2 can only come from the file that the child left.
  auto sim = lab.Load(BaseMachine());
  EXPECT_EQ(sim->Srom("a")->words()[2], 0x0202);
  EXPECT_EQ(json::parse(ReadFile(trace))["words_written"], 1);
}

}  // namespace
