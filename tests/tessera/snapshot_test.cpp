// srominfo --snapshot: a machine written as a simulated one. On the snapshot
// the programs see what they see on the machine itself: burnline's map and
// its dumps, srominfo's report and the editor's Read Device. Taking it only
// reads the SROMs: the machine's files stay byte for byte as they were, no
// word is programmed and no command but READ reaches a part.
#include "snapshot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/platform.h"
#include "platform/sim/sim_machine.h"
#include "support/run_program.h"
#include "support/sim_lab.h"
#include "support/tmux_pane.h"
#include "switch.h"

namespace {

namespace fs = std::filesystem;

const srom::IeeeAddr kAddress = {0x02, 0x00, 0x5e, 0x10, 0x00, 0x01};

// Every file below `dir` (path relative to it) with its bytes.
std::map<std::string, std::string> Files(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), dir).string()] = ReadFile(entry.path().string());
  return files;
}

ProgramResult RunOn(const std::string& program, const std::vector<std::string>& args,
                    const std::string& machine, const std::string& cwd,
                    const std::map<std::string, std::string>& extra = {}) {
  ProgramRun run{.program = program, .args = args, .cwd = cwd};
  run.env = extra;
  run.env["SROM_MACHINE"] = machine;
  if (!extra.count("SROM_MACHINE_TRACE")) run.unset_env = {"SROM_MACHINE_TRACE"};
  return RunProgram(run);
}

// The SROM numbers of a "burnline /map": its lines that start with a
// number right-aligned in six columns.
int MapSroms(const std::string& map) {
  int n = 0;
  std::size_t at = 0;
  while (at < map.size()) {
    const std::size_t end = std::min(map.find('\n', at), map.size());
    const std::string line = map.substr(at, end - at);
    const std::size_t digit = line.find_first_not_of(' ');
    if (line.size() > 6 && digit != std::string::npos && digit < 6 &&
        line.find_first_not_of("0123456789", digit) == 6 && line.compare(6, 3, "   ") == 0)
      ++n;
    at = end + 1;
  }
  return n;
}

// The machines the snapshot is taken of: each builds its files into the lab
// and gives its machine file.
struct MachineCase {
  std::string name;
  std::function<std::string(SimLab&)> build;
  std::string reportLine;  // one line of the snapshot's report
};

void PrintTo(const MachineCase& c, std::ostream* os) {
  *os << c.name;
}

std::string BundledLab(SimLab& lab) {
  fs::copy(std::string(SOURCE_DIR) + "/examples/lab", lab.dir(), fs::copy_options::recursive);
  return lab.path("machine.json");
}

std::string SharedSrom(SimLab& lab) {
  // A two-port board on bus 1 (device numbers 4 and 5 in its table), a
  // single board on bus 0, a four-port board with a 4K part on bus 3.
  lab.AddController({.bus = 1, .device = 5, .device_id = "0009", .revision = "12", .srom = "two"});
  lab.AddController({.bus = 1, .device = 4, .device_id = "0009", .revision = "12", .srom = "two"});
  lab.AddSrom({.name = "two", .image = ValidImage({4, 5}, kAddress)});
  lab.AddController({.bus = 0, .device = 9, .device_id = "0009", .revision = "12", .srom = "one"});
  lab.AddSrom({.name = "one", .image = ValidImage({0}, kAddress)});
  for (int device : {0, 1, 2, 3})
    lab.AddController(
        {.bus = 3, .device = device, .device_id = "0009", .revision = "12", .srom = "four"});
  lab.AddSrom({.name = "four", .part = "93C66", .image = ValidImage({0, 1, 2, 3}, kAddress, 512)});
  return lab.Write();
}

std::string BlankSrom(SimLab& lab) {
  lab.AddController({.bus = 0,
                     .device = 6,
                     .device_id = "0009",
                     .revision = "12",
                     .cfdd = "8000",
                     .srom = "blank1k"});
  lab.AddSrom({.name = "blank1k"});
  lab.AddController({.bus = 2,
                     .device = 0,
                     .device_id = "0019",
                     .revision = "48",
                     .cfdd = "4000",
                     .srom = "blank4k"});
  lab.AddSrom({.name = "blank4k", .part = "93C66"});
  lab.AddController({.bus = 0, .device = 9, .device_id = "0009", .revision = "12", .srom = "one"});
  lab.AddSrom({.name = "one", .image = ValidImage({0}, kAddress)});
  return lab.Write();
}

std::string LegacySrom(SimLab& lab) {
  lab.AddController({.bus = 4, .device = 7, .device_id = "0009", .revision = "12", .srom = "old"});
  lab.AddSrom({.name = "old", .image = LegacyImage({0x00, 0x00, 0xF8, 0x01, 0x02, 0x03})});
  lab.AddController({.bus = 0, .device = 9, .device_id = "0014", .revision = "02", .srom = "one"});
  lab.AddSrom({.name = "one", .image = ValidImage({0}, kAddress)});
  return lab.Write();
}

// A two-port board whose SROM lost its checksum (one byte of the leaf
// changed): its table still names both ports, which read the same bytes.
std::string DamagedSharedSrom(SimLab& lab) {
  std::vector<std::uint8_t> image = ValidImage({4, 5}, kAddress);
  image[40] ^= 0x01;
  lab.AddController({.bus = 1, .device = 4, .device_id = "0019", .revision = "22", .srom = "two"});
  lab.AddController({.bus = 1, .device = 5, .device_id = "0019", .revision = "22", .srom = "two"});
  lab.AddSrom({.name = "two", .image = image});
  lab.AddController({.bus = 0, .device = 9, .device_id = "0009", .revision = "12", .srom = "one"});
  lab.AddSrom({.name = "one", .image = ValidImage({0}, kAddress)});
  return lab.Write();
}

// Parts that fail as they fail in the field: an SROM that does not answer,
// a controller whose CSR9 reads all ones.
std::string FailingParts(SimLab& lab) {
  lab.AddController({.bus = 0, .device = 9, .device_id = "0009", .revision = "12", .srom = "one"});
  lab.AddSrom({.name = "one", .image = ValidImage({0}, kAddress)});
  lab.AddController(
      {.bus = 0, .device = 12, .device_id = "0014", .revision = "02", .srom = "mute"});
  lab.AddSrom({.name = "mute", .image = ValidImage({0}, kAddress), .faults = {"no_answer"}});
  return lab.Write();
}

std::string DeadCsr9(SimLab& lab) {
  lab.AddController({.bus = 0, .device = 9, .device_id = "0009", .revision = "12", .srom = "one"});
  lab.AddSrom({.name = "one", .image = ValidImage({0}, kAddress)});
  lab.AddController({.bus = 0,
                     .device = 12,
                     .device_id = "0009",
                     .revision = "12",
                     .srom = "dead",
                     .faults = {"csr9_dead"}});
  lab.AddSrom({.name = "dead", .image = ValidImage({0}, kAddress)});
  return lab.Write();
}

// Controllers whose configuration space cannot be read, or written.
std::string ConfigFaults(SimLab& lab) {
  lab.AddController({.bus = 0, .device = 9, .device_id = "0009", .revision = "12", .srom = "one"});
  lab.AddSrom({.name = "one", .image = ValidImage({0}, kAddress)});
  for (int device : {12, 13}) {
    const std::string name = "unread" + std::to_string(device);
    lab.AddController({.bus = 0,
                       .device = device,
                       .device_id = "0009",
                       .revision = "12",
                       .srom = name,
                       .faults = {"config_read_fails"}});
    lab.AddSrom({.name = name, .image = ValidImage({0}, kAddress)});
  }
  lab.AddController({.bus = 0,
                     .device = 14,
                     .device_id = "0014",
                     .revision = "02",
                     .srom = "unwritten",
                     .faults = {"config_write_fails"}});
  lab.AddSrom({.name = "unwritten", .image = ValidImage({0}, kAddress)});
  return lab.Write();
}

// A two-port QS6900 board whose first port's configuration space cannot be
// read, so that discovery cannot tell its revision: the snapshot records it
// as it is instead of refusing the machine.
std::string UnreadableRevision(SimLab& lab) {
  lab.AddController({.bus = 1,
                     .device = 4,
                     .device_id = "0019",
                     .revision = "22",
                     .srom = "two",
                     .faults = {"config_read_fails"}});
  lab.AddController({.bus = 1, .device = 5, .device_id = "0019", .revision = "22", .srom = "two"});
  lab.AddSrom({.name = "two", .image = ValidImage({4, 5}, kAddress)});
  lab.AddController({.bus = 0, .device = 9, .device_id = "0009", .revision = "12", .srom = "one"});
  lab.AddSrom({.name = "one", .image = ValidImage({0}, kAddress)});
  return lab.Write();
}

const std::vector<MachineCase> kMachines = {
    {"BundledLab", BundledLab,
     "b1-d4-f0.srom: 93LC46B, 128 bytes, shared by its controller table; QS6900 at bus 1, "
     "device 4, function 0; QS6900 at bus 1, device 5, function 0"},
    {"SharedSrom", SharedSrom,
     "b3-d0-f0.srom: 93C66, 512 bytes, shared by its controller table; QS6700 at bus 3, device 0, "
     "function 0; QS6700 at bus 3, device 1, function 0; QS6700 at bus 3, device 2, function 0; "
     "QS6700 at bus 3, device 3, function 0"},
    {"BlankSrom", BlankSrom,
     "b2-d0-f0.srom: 93C66, 512 bytes; QS6950 at bus 2, device 0, function 0"},
    {"LegacySrom", LegacySrom,
     "b4-d7-f0.srom: 93LC46B, 128 bytes; QS6700 at bus 4, device 7, function 0"},
    {"DamagedSharedSrom", DamagedSharedSrom,
     "b1-d4-f0.srom: 93LC46B, 128 bytes, shared by the table of its damaged image; QS6900 at bus "
     "1, device 4, function 0; QS6900 at bus 1, device 5, function 0"},
    {"FailingParts", FailingParts,
     "b0-d12-f0: does not answer, no image file; QS6601 at bus 0, device 12, function 0"},
    {"DeadCsr9", DeadCsr9,
     "b0-d12-f0: not read, no image file; QS6700 at bus 0, device 12, function 0 (csr9_dead)"},
    {"ConfigFaults", ConfigFaults,
     "b0-d13-f0: not read, no image file; QS6700 at bus 0, device 13, function 0 "
     "(config_read_fails)"},
    {"UnreadableRevision", UnreadableRevision,
     "b1-d4-f0.srom: 93LC46B, 128 bytes, shared by its controller table; ID=0019 at bus 1, "
     "device 4, function 0 (config_read_fails); QS6900 at bus 1, device 5, function 0"},
};

// The editor on a machine, in tmux.
class Editor {
 public:
  Editor(const std::string& machine, const std::string& cwd)
      : pane_(TESSERA_PATH, {}, {"SROM_MACHINE=" + machine}, cwd) {
    EXPECT_TRUE(pane_.WaitFor("tessera 1.0")) << pane_.Screen();
    pane_.Keys("Enter");
    EXPECT_TRUE(pane_.WaitFor("F10 Menu")) << pane_.Screen();
  }
  ~Editor() { pane_.Keys("M-x"); }

  // The entries of "Available SROMs" and the screen that lists them (or
  // the messages of a discovery that failed, answered OK).
  std::pair<int, std::string> Entries() {
    OpenMenu();
    pane_.Keys("r");
    const std::string chooser = Settled();
    if (chooser.find("Available SROMs") == std::string::npos)
      return {0, chooser + "----\n" + Answered()};
    pane_.Keys("Escape");
    Settled();
    int n = 0;
    for (const std::string what : {"DEV_NUM", "Devices on Bus"})
      for (std::size_t at = chooser.find(what); at != std::string::npos;
           at = chooser.find(what, at + 1))
        ++n;
    return {n, chooser};
  }

  // Read Device of entry `index` (from 0): every screen it settles on, up
  // to the header window or back to the desktop.
  std::string ReadDevice(int index) {
    OpenMenu();
    pane_.Keys("r");
    EXPECT_TRUE(pane_.WaitFor("Available SROMs")) << pane_.Screen();
    for (int i = 0; i < index; ++i) pane_.Keys("Down");
    pane_.Keys("Enter");
    return Answered();
  }

 private:
  void OpenMenu() {
    pane_.Keys("M-r");
    EXPECT_TRUE(pane_.WaitFor("Read Device")) << pane_.Screen();
  }
  // The screens up to the header window or the bare desktop, answering No
  // to the decoding's questions and OK to its messages.
  std::string Answered() {
    std::string transcript;
    for (int step = 0; step < 12; ++step) {
      const std::string screen = Settled();
      transcript += screen + "----\n";
      if (screen.find("Adapters sharing SROM") != std::string::npos ||
          screen.find("\u2554") == std::string::npos)
        break;
      if (screen.find("Tuples Location") != std::string::npos)
        pane_.Keys("Escape");
      else if (screen.find(" Yes ") != std::string::npos &&
               screen.find(" No ") != std::string::npos)
        pane_.Keys("n");
      else
        pane_.Keys("Enter");
    }
    return transcript;
  }
  // The screen once it has stopped changing.
  std::string Settled() {
    std::string last = pane_.Screen();
    int same = 0;
    for (int i = 0; i < 200 && same < 4; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      const std::string now = pane_.Screen();
      same = now == last ? same + 1 : 0;
      last = now;
    }
    return last;
  }

  TmuxPane pane_;
};

class SnapshotOfMachine : public ::testing::TestWithParam<MachineCase> {
 protected:
  // Takes the snapshot of the machine into work/snapshot; checks that the
  // machine's files did not change and that no word was programmed.
  ProgramResult TakeSnapshot(const std::string& machine) {
    const auto before = Files(lab.dir());
    const std::string trace = work / "trace.jsonl";
    const ProgramResult result = RunOn(SROMINFO_PATH, {"--snapshot", work / "snapshot"}, machine,
                                       work.path(), {{"SROM_MACHINE_TRACE", trace}});
    EXPECT_EQ(Files(lab.dir()), before);
    const nlohmann::json line = nlohmann::json::parse(ReadFile(trace));
    EXPECT_EQ(line["words_written"], 0) << line.dump();
    EXPECT_GT(line["words_read"].get<int>(), 0) << line.dump();
    // Every controller keeps the power mode it had.
    const nlohmann::json file = nlohmann::json::parse(ReadFile(machine));
    for (const nlohmann::json& controller : file["controllers"]) {
      const auto found = std::find_if(
          line["cfdd"].begin(), line["cfdd"].end(), [&controller](const nlohmann::json& c) {
            return c["bus"] == controller["bus"] && c["device"] == controller["device"] &&
                   c["function"] == controller["function"];
          });
      EXPECT_NE(found, line["cfdd"].end()) << controller.dump();
      if (found == line["cfdd"].end()) continue;
      EXPECT_EQ((*found)["cfdd"], controller.value("cfdd", std::string("0000")))
          << controller.dump();
    }
    return result;
  }

  SimLab lab;
  TempDir work;
};

TEST_P(SnapshotOfMachine, TheProgramsSeeOnTheSnapshotWhatTheySeeOnTheMachine) {
  const std::string machine = GetParam().build(lab);
  const ProgramResult taken = TakeSnapshot(machine);
  ASSERT_EQ(taken.exit_code, 0) << taken.out << taken.err;
  EXPECT_EQ(taken.err, "");
  EXPECT_EQ(taken.out.rfind("Snapshot of ", 0), 0u) << taken.out;
  EXPECT_NE(taken.out.find("\n  " + GetParam().reportLine + "\n"), std::string::npos) << taken.out;
  const std::string copy = work / "snapshot/machine.json";
  EXPECT_NE(taken.out.find("Run the programs on it with SROM_MACHINE=" + copy + "\n"),
            std::string::npos)
      << taken.out;
  const auto snapshotFiles = Files(work / "snapshot");

  // Each program runs in a folder of its own for each machine, so that the
  // files it writes can be compared.
  fs::create_directories(work / "m");
  fs::create_directories(work / "s");
  const auto both = [&](const std::string& program, const std::vector<std::string>& args) {
    const ProgramResult onMachine = RunOn(program, args, machine, work / "m");
    const ProgramResult onSnapshot = RunOn(program, args, copy, work / "s");
    EXPECT_EQ(onSnapshot.exit_code, onMachine.exit_code) << program << " " << args.front();
    EXPECT_EQ(onSnapshot.out, onMachine.out) << program << " " << args.front();
    EXPECT_EQ(onSnapshot.err, onMachine.err) << program << " " << args.front();
    return onMachine;
  };

  const ProgramResult map = both(BURNLINE_PATH, {"/map"});
  const int sroms = MapSroms(map.out);
  if (map.exit_code == 0) {
    EXPECT_GT(sroms, 0) << map.out;
  }
  for (int n = 1; n <= std::max(sroms, 1); ++n) {
    const std::string dump = "dump" + std::to_string(n) + ".txt";
    both(BURNLINE_PATH, {"/dump=" + std::to_string(n), "dumpfile=" + dump});
    EXPECT_EQ(FileExists(work / "s/" + dump), FileExists(work / "m/" + dump)) << dump;
    if (FileExists(work / "m/" + dump)) {
      EXPECT_EQ(ReadFile(work / "s/" + dump), ReadFile(work / "m/" + dump)) << dump;
    }
    both(SROMINFO_PATH, {"srom=" + std::to_string(n)});
  }
  // The snapshot itself was only read.
  EXPECT_EQ(Files(work / "snapshot"), snapshotFiles);

  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  Editor onMachine(machine, work / "m");
  Editor onSnapshot(copy, work / "s");
  const auto [entries, chooser] = onMachine.Entries();
  EXPECT_EQ(onSnapshot.Entries(), std::make_pair(entries, chooser));
  for (int i = 0; i < entries; ++i) {
    const std::string seen = onMachine.ReadDevice(i);
    // The header window, or the message that ended the read.
    EXPECT_TRUE(seen.find("Adapters sharing SROM") != std::string::npos ||
                seen.find("\u2550 Error \u2550") != std::string::npos)
        << seen;
    EXPECT_EQ(onSnapshot.ReadDevice(i), seen) << "entry " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Machines, SnapshotOfMachine, ::testing::ValuesIn(kMachines),
                         [](const auto& info) { return info.param.name; });

// What the snapshot holds: every controller with its registers and its
// SROM, each SROM's part and its whole contents.
TEST(Snapshot, HoldsTheControllersTheirRegistersAndEverySromWhole) {
  SimLab lab;
  TempDir work;
  const std::string machine = BundledLab(lab);
  const ProgramResult taken =
      RunOn(SROMINFO_PATH, {"--snapshot", work / "new/folder"}, machine, work.path());
  // Only the last folder of the path is made.
  EXPECT_EQ(taken.exit_code, 1) << taken.out;
  EXPECT_FALSE(fs::exists(work / "new"));

  const ProgramResult ok = RunOn(SROMINFO_PATH, {"--snapshot", "snap"}, machine, work.path());
  ASSERT_EQ(ok.exit_code, 0) << ok.out << ok.err;
  const nlohmann::json file = nlohmann::json::parse(ReadFile(work / "snap/machine.json"));
  const nlohmann::json expected = nlohmann::json::parse(R"({
    "pci_bios": true, "memory_manager": false,
    "controllers": [
      {"bus": 0, "device": 6, "function": 0, "device_id": "0009", "revision": "12",
       "io_base": "e000", "cfdd": "8000", "srom": "b0-d6-f0", "faults": []},
      {"bus": 0, "device": 11, "function": 0, "device_id": "0014", "revision": "02",
       "io_base": "e400", "cfdd": "0000", "srom": "b0-d11-f0", "faults": []},
      {"bus": 1, "device": 4, "function": 0, "device_id": "0019", "revision": "22",
       "io_base": "e800", "cfdd": "0000", "srom": "b1-d4-f0", "faults": []},
      {"bus": 1, "device": 5, "function": 0, "device_id": "0019", "revision": "22",
       "io_base": "ec00", "cfdd": "0000", "srom": "b1-d4-f0", "faults": []},
      {"bus": 2, "device": 0, "function": 0, "device_id": "0019", "revision": "41",
       "io_base": "f000", "cfdd": "4000", "srom": "b2-d0-f0", "faults": []}
    ],
    "sroms": {
      "b0-d6-f0": {"part": "93LC46B", "image": "b0-d6-f0.srom", "faults": []},
      "b0-d11-f0": {"part": "93LC46B", "image": "b0-d11-f0.srom", "faults": []},
      "b1-d4-f0": {"part": "93LC46B", "image": "b1-d4-f0.srom", "faults": []},
      "b2-d0-f0": {"part": "93C66", "image": "b2-d0-f0.srom", "faults": []}
    }})");
  EXPECT_EQ(file, expected) << file.dump(2);
  const std::string lab_dir = std::string(SOURCE_DIR) + "/examples/lab/";
  EXPECT_EQ(ReadFile(work / "snap/b0-d6-f0.srom"), ReadFile(lab_dir + "qs6700.srom"));
  EXPECT_EQ(ReadFile(work / "snap/b0-d11-f0.srom"), ReadFile(lab_dir + "qs6601.srom"));
  EXPECT_EQ(ReadFile(work / "snap/b1-d4-f0.srom"), ReadFile(lab_dir + "qs6900.srom"));
  // The blank 4K board: 512 FFh lines.
  std::string blank;
  for (int i = 0; i < 512; ++i) blank += "ff\n";
  EXPECT_EQ(ReadFile(work / "snap/b2-d0-f0.srom"), blank);
  EXPECT_EQ(Files(work / "snap").size(), 5u);

  // A snapshot of the snapshot is the same snapshot.
  const ProgramResult again =
      RunOn(SROMINFO_PATH, {"--snapshot", "again"}, work / "snap/machine.json", work.path());
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(Files(work / "again"), Files(work / "snap"));

  EXPECT_EQ(ok.out,
            "Snapshot of 5 controllers and 4 SROMs written to snap:\n"
            "  machine.json\n"
            "  b0-d6-f0.srom: 93LC46B, 128 bytes; QS6700 at bus 0, device 6, function 0\n"
            "  b0-d11-f0.srom: 93LC46B, 128 bytes; QS6601 at bus 0, device 11, function 0\n"
            "  b1-d4-f0.srom: 93LC46B, 128 bytes, shared by its controller table; QS6900 at "
            "bus 1, device 4, function 0; QS6900 at bus 1, device 5, function 0\n"
            "  b2-d0-f0.srom: 93C66, 512 bytes; QS6950 at bus 2, device 0, function 0\n"
            "Run the programs on it with SROM_MACHINE=snap/machine.json\n");
}

// Two controllers on one blank SROM: only marks written into the SROM
// could tell that they share it. The snapshot gives each an SROM of its
// own and says so; burnline's map of the machine shows one SROM, that of
// the snapshot two. The editor, which never writes marks, lists two on
// both.
TEST(Snapshot, ABlankSharedSromBecomesOneSromPerController) {
  SimLab lab;
  TempDir work;
  for (int device : {1, 2})
    lab.AddController(
        {.bus = 3, .device = device, .device_id = "0009", .revision = "12", .srom = "blank"});
  lab.AddSrom({.name = "blank"});
  const std::string machine = lab.Write();
  const ProgramResult taken = RunOn(SROMINFO_PATH, {"--snapshot", "snap"}, machine, work.path());
  ASSERT_EQ(taken.exit_code, 0) << taken.out << taken.err;
  const std::string own =
      "128 bytes, reads like another SROM: taken as one of its own (sharing is not known "
      "without writing)";
  EXPECT_NE(taken.out.find("  b3-d1-f0.srom: 93LC46B, " + own +
                           "; QS6700 at bus 3, device 1, function 0\n"),
            std::string::npos)
      << taken.out;
  EXPECT_NE(taken.out.find("  b3-d2-f0.srom: 93LC46B, " + own +
                           "; QS6700 at bus 3, device 2, function 0\n"),
            std::string::npos)
      << taken.out;
  std::string blank;
  for (int i = 0; i < 128; ++i) blank += "ff\n";
  EXPECT_EQ(ReadFile(work / "snap/b3-d1-f0.srom"), blank);
  EXPECT_EQ(ReadFile(work / "snap/b3-d2-f0.srom"), blank);

  const std::string header =
      "SROM #   Quillon Semiconductor   Dev Number   Bus Number\n"
      "------   ---------------------   ----------   ----------\n";
  const ProgramResult onMachine = RunOn(BURNLINE_PATH, {"/map"}, machine, work.path());
  EXPECT_NE(
      onMachine.out.find(header + "     1    QS6700                         1            3\n"
                                  "          QS6700                         2            3\n"),
      std::string::npos)
      << onMachine.out;
  const ProgramResult onSnapshot =
      RunOn(BURNLINE_PATH, {"/map"}, work / "snap/machine.json", work.path());
  EXPECT_NE(
      onSnapshot.out.find(header + "     1    QS6700                         1            3\n"
                                   "     2    QS6700                         2            3\n"),
      std::string::npos)
      << onSnapshot.out;
  EXPECT_EQ(MapSroms(onMachine.out), 1);
  EXPECT_EQ(MapSroms(onSnapshot.out), 2);

  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  Editor editorOnMachine(machine, work.path());
  Editor editorOnSnapshot(work / "snap/machine.json", work.path());
  const auto listed = editorOnMachine.Entries();
  EXPECT_EQ(listed.first, 2) << listed.second;
  EXPECT_EQ(editorOnSnapshot.Entries(), listed);
}

// Every command that the snapshot clocks into a part is a READ: no WRITE,
// ERASE, EWEN, EWDS, ERAL or WRAL, on blank, legacy, shared and 4K parts.
TEST(Snapshot, ClocksNothingButReadCommandsIntoTheParts) {
  SimLab lab;
  for (int device : {4, 5})
    lab.AddController(
        {.bus = 1, .device = device, .device_id = "0019", .revision = "22", .srom = "two"});
  lab.AddSrom({.name = "two", .image = ValidImage({4, 5}, kAddress)});
  for (int device : {1, 2})
    lab.AddController(
        {.bus = 3, .device = device, .device_id = "0009", .revision = "12", .srom = "blank"});
  lab.AddSrom({.name = "blank"});
  lab.AddController({.bus = 4, .device = 7, .device_id = "0009", .revision = "12", .srom = "old"});
  lab.AddSrom({.name = "old", .image = LegacyImage({0x00, 0x00, 0xF8, 0x01, 0x02, 0x03})});
  lab.AddController({.bus = 2, .device = 0, .device_id = "0019", .revision = "41", .srom = "big"});
  lab.AddSrom({.name = "big", .part = "93C66", .image = ValidImage({0}, kAddress, 512)});
  const std::string path = lab.Write();
  const auto before = Files(lab.dir());

  auto sim = srom::platform::SimMachine::Load(path);
  srom::platform::SimMachine* machine = sim.get();
  machine->RecordCsr9Writes(true);
  srom::StandardErrorUi console;
  const std::optional<srominfo::MachineSnapshot> snapshot =
      srominfo::ReadMachine(srom::Context(*machine, console));
  const std::vector<std::uint32_t> writes = machine->TakeCsr9Writes();
  const std::uint64_t written = machine->words_written();
  ASSERT_TRUE(snapshot.has_value());
  EXPECT_EQ(snapshot->sroms.size(), 5u);
  EXPECT_EQ(written, 0u);

  // The opcode after each start bit, as the parts see the lines: chip
  // select (with the serial ROM select), data in sampled on the rising
  // clock.
  std::map<unsigned, int> opcodes;
  bool cs = false, sk = false, started = false, done = false;
  unsigned opcode = 0;
  int opcodeBits = 0;
  for (const std::uint32_t value : writes) {
    const bool nowCs = (value & 0x801) == 0x801;
    const bool nowSk = (value & 0x2) != 0;
    const bool di = (value & 0x4) != 0;
    if (!nowCs) {
      started = done = false;
    } else if (cs && nowSk && !sk && !done) {
      if (!started) {
        started = di;
        opcode = 0;
        opcodeBits = 0;
      } else {
        opcode = (opcode << 1) | (di ? 1u : 0u);
        if (++opcodeBits == 2) {
          ++opcodes[opcode];
          done = true;
        }
      }
    }
    cs = nowCs;
    sk = nowSk;
  }
  EXPECT_GT(opcodes[0b10], 0);
  for (const auto& [code, count] : opcodes)
    EXPECT_EQ(code, 0b10u) << "opcode " << code << " clocked " << count << " times";
  EXPECT_EQ(Files(lab.dir()), before);
}

struct RefusedFolder {
  std::string name;
  std::function<void(const TempDir&)> prepare;  // makes what is at work/snap
  std::string message;
};

// A folder that exists and is not empty, or is no folder, is refused with
// a message and exit status 1; what is there stays as it was, and nothing
// is written through a link planted in the folder.
TEST(Snapshot, RefusesAFolderThatIsNotNewOrEmpty) {
  const std::vector<RefusedFolder> cases = {
      {"a file in it",
       [](const TempDir& w) {
         fs::create_directory(w / "snap");
         WriteFile(w / "snap/notes.txt", "kept\n");
       },
       "Error : The folder snap is not empty; a snapshot goes into a new or an empty folder.\n"},
      {"a link planted as machine.json",
       [](const TempDir& w) {
         fs::create_directory(w / "snap");
         fs::create_symlink(w / "target.json", w / "snap/machine.json");
       },
       "Error : The folder snap is not empty; a snapshot goes into a new or an empty folder.\n"},
      {"a link planted as an image name",
       [](const TempDir& w) {
         fs::create_directory(w / "snap");
         fs::create_symlink(w / "target.json", w / "snap/b0-d6-f0.srom");
       },
       "Error : The folder snap is not empty; a snapshot goes into a new or an empty folder.\n"},
      {"a file", [](const TempDir& w) { WriteFile(w / "snap", "kept\n"); },
       "Error : Cannot open the folder snap: Not a directory\n"},
  };
  SimLab lab;
  const std::string machine = BundledLab(lab);
  for (const RefusedFolder& c : cases) {
    TempDir work;
    c.prepare(work);
    const auto before = Files(work.path());
    const ProgramResult result = RunOn(SROMINFO_PATH, {"--snapshot", "snap"}, machine, work.path());
    EXPECT_EQ(result.exit_code, 1) << c.name;
    EXPECT_EQ(result.out, "") << c.name;
    EXPECT_EQ(result.err, c.message) << c.name;
    EXPECT_EQ(Files(work.path()), before) << c.name;
    EXPECT_FALSE(fs::exists(work / "target.json")) << c.name;
  }

  // An empty folder that exists is taken.
  TempDir work;
  fs::create_directory(work / "snap");
  const ProgramResult taken = RunOn(SROMINFO_PATH, {"--snapshot", "snap"}, machine, work.path());
  EXPECT_EQ(taken.exit_code, 0) << taken.err;
  EXPECT_TRUE(FileExists(work / "snap/machine.json"));
}

TEST(Snapshot, AFolderThatCannotBeWrittenLeavesNothingBehind) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  SimLab lab;
  const std::string machine = BundledLab(lab);
  TempDir work;
  fs::create_directory(work / "snap");
  fs::permissions(work / "snap", fs::perms::owner_read | fs::perms::owner_exec);
  const ProgramResult result = RunOn(SROMINFO_PATH, {"--snapshot", "snap"}, machine, work.path());
  fs::permissions(work / "snap", fs::perms::owner_all);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("Error : Cannot write snap/"), std::string::npos) << result.err;
  EXPECT_TRUE(fs::is_empty(work / "snap"));
}

// A snapshot that cannot be written whole leaves nothing: here its second
// image cannot take its name, which the first one took.
TEST(Snapshot, AFailedWriteTakesOutWhatItWrote) {
  srominfo::MachineSnapshot snapshot;
  srom::SromImage image{};
  image.fill(0xFF);
  snapshot.controllers = {{.handle = 0x0008, .code = 0x0009, .device_id = 0x0009},
                          {.handle = 0x0010, .code = 0x0009, .device_id = 0x0009, .srom = 1}};
  snapshot.sroms = {{.name = "same", .contents = image}, {.name = "same", .contents = image}};
  TempDir work;
  EXPECT_FALSE(srominfo::WriteSnapshot(snapshot, work / "made"));
  EXPECT_FALSE(fs::exists(work / "made"));
  fs::create_directory(work / "there");
  EXPECT_FALSE(srominfo::WriteSnapshot(snapshot, work / "there"));
  EXPECT_TRUE(fs::is_directory(work / "there"));
  EXPECT_TRUE(fs::is_empty(work / "there"));
  snapshot.sroms.back().name = "other";
  EXPECT_TRUE(srominfo::WriteSnapshot(snapshot, work / "there"));
  EXPECT_EQ(Files(work / "there").size(), 3u);
}

// A controller that a driver of the operating system is bound to makes
// discovery ask whether to go on; the snapshot never asks, answers no, and
// writes nothing.
TEST(Snapshot, ADriverBoundToAControllerIsAnsweredNo) {
  SimLab lab;
  lab.AddController({.bus = 0, .device = 9, .device_id = "0009", .revision = "12", .srom = "one"});
  lab.AddSrom({.name = "one", .image = ValidImage({0}, kAddress)});
  std::string machine = lab.Write();
  nlohmann::json file = nlohmann::json::parse(ReadFile(machine));
  file["controllers"][0]["driver"] = "net0";
  WriteFile(machine, file.dump(2));
  TempDir work;
  const ProgramResult result = RunOn(SROMINFO_PATH, {"--snapshot", "snap"}, machine, work.path());
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "The controller at bus 0, device 9, function 0 is in use by the driver net0,\n"
            "which accesses its SROM too. Unload the driver first.\nContinue anyway? No "
            "(srominfo never asks; no snapshot taken)\n");
  EXPECT_FALSE(fs::exists(work / "snap"));
}

// --snapshot takes a folder and nothing else.
TEST(Snapshot, UsageErrors) {
  SimLab lab;
  const std::string machine = BundledLab(lab);
  TempDir work;
  const std::vector<std::vector<std::string>> cases = {
      {"--snapshot"},
      {"--snapshot", ""},
      {"--snapshot", "a", "--json"},
      {"--snapshot", "a", "srom=1"},
      {"--snapshot", "a", "image.txt"},
      {"--snapshot", "a", "--snapshot", "b"},
  };
  for (const auto& args : cases) {
    const ProgramResult result = RunOn(SROMINFO_PATH, args, machine, work.path());
    EXPECT_EQ(result.exit_code, 2) << args.size();
    EXPECT_EQ(result.err.rfind("usage: srominfo", 0), 0u) << result.err;
    EXPECT_TRUE(fs::is_empty(work.path()));
  }
}

// --help and --version: srominfo anywhere on its command line, the editor
// only as its first argument and before it sets up the terminal; burnline
// keeps its rule that anything but its keywords is a usage error.
TEST(HelpAndVersion, SrominfoAndTesseraAnswerBurnlineShowsItsUsage) {
  TempDir work;
  const auto run = [&](const std::string& program, const std::vector<std::string>& args) {
    return RunProgram({.program = program,
                       .args = args,
                       .cwd = work.path(),
                       .env = {{"TERM", "xterm-256color"}}});
  };
  const ProgramResult help = run(SROMINFO_PATH, {"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.rfind("usage: srominfo [--json] [--rebuild FILE] IMAGE [TOPOLOGY]\n", 0), 0u)
      << help.out;
  EXPECT_NE(help.out.find("       srominfo --snapshot DIR\n"), std::string::npos) << help.out;
  const ProgramResult version = run(SROMINFO_PATH, {"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, std::string("srominfo ") + SROM_SUITE_VERSION + "\n");
  EXPECT_EQ(version.err, "");

  // No terminal is set up: nothing but the text, on a run without one.
  const ProgramResult editorHelp = run(TESSERA_PATH, {"--help"});
  EXPECT_EQ(editorHelp.exit_code, 0) << editorHelp.err;
  EXPECT_EQ(editorHelp.err, "");
  EXPECT_EQ(editorHelp.out.rfind("usage: tessera\n", 0), 0u) << editorHelp.out;
  EXPECT_EQ(editorHelp.out.find('\x1b'), std::string::npos);
  std::string word = tessera::MakeFlags().front().keyword;
  std::string lower = editorHelp.out;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  EXPECT_EQ(lower.find(word), std::string::npos);
  const ProgramResult editorVersion = run(TESSERA_PATH, {"--version"});
  EXPECT_EQ(editorVersion.exit_code, 0);
  EXPECT_EQ(editorVersion.out, std::string("tessera ") + SROM_SUITE_VERSION + "\n");
  EXPECT_EQ(editorVersion.err, "");
  // Later on the command line it is no switch: the editor starts, here
  // without a terminal, and says so.
  const ProgramResult later = run(TESSERA_PATH, {"x", "--help"});
  EXPECT_EQ(later.exit_code, 1);
  EXPECT_EQ(later.out.find("usage: tessera"), std::string::npos);
  EXPECT_EQ(later.err.rfind("tessera: ", 0), 0u) << later.err;

  for (const std::string arg : {"--help", "--version"}) {
    const ProgramResult burnline = run(BURNLINE_PATH, {arg});
    EXPECT_EQ(burnline.exit_code, 1) << arg;
    EXPECT_EQ(burnline.out.rfind("BURNLINE - SROM programmer", 0), 0u) << burnline.out;
    EXPECT_NE(burnline.err.find("Usage: BURNLINE [SROM=SROMNum]"), std::string::npos)
        << burnline.err;
  }
}

// An option the editor does not know is refused before the terminal is set
// up: its usage on standard error, status 2. Only the argument that ends the
// scan of the command line is looked at, as the editor has always done:
// after the switch, or alone; one after any other word is never examined.
TEST(HelpAndVersion, TesseraRefusesAnUnknownOptionBeforeTheTerminal) {
  TempDir work;
  const std::string word = tessera::MakeFlags().front().keyword;
  const auto run = [&](const std::vector<std::string>& args) {
    return RunProgram({.program = TESSERA_PATH,
                       .args = args,
                       .cwd = work.path(),
                       .env = {{"TERM", "xterm-256color"}}});
  };
  const ProgramResult usage = run({"--help"});
  ASSERT_EQ(usage.exit_code, 0);
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--bogus"},
                                             {"-x"},
                                             {"--HELP"},
                                             {"--help=1"},
                                             {"--"},
                                             {word, "--bogus"},
                                             {word, "--help"}}) {
    const std::string line = args.size() == 1 ? args[0] : args[0] + " " + args[1];
    const ProgramResult refused = run(args);
    EXPECT_EQ(refused.exit_code, 2) << line << "\n" << refused.err;
    EXPECT_EQ(refused.out, "") << line;
    EXPECT_EQ(refused.err, usage.out) << line;
  }
  // Started, here without a terminal, which it says.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"x", "--bogus"}, {"-"}, {word}, {word, "x"}}) {
    const std::string line = args.size() == 1 ? args[0] : args[0] + " " + args[1];
    const ProgramResult started = run(args);
    EXPECT_EQ(started.exit_code, 1) << line;
    EXPECT_EQ(started.err, "tessera: standard input and output must be a terminal\n") << line;
  }
}

}  // namespace
