// A copy of examples/lab in a fresh directory, removed with it; burnline
// runs in it as a station runs in its folder.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/image_file.h"
#include "common/utildefs.h"
#include "support/run_program.h"

class LabCopy {
 public:
  LabCopy() {
    std::filesystem::copy(std::filesystem::path(SOURCE_DIR) / "examples" / "lab", dir_.path(),
                          std::filesystem::copy_options::recursive);
  }
  std::string path(const std::string& name) const { return dir_ / name; }

  nlohmann::json Machine() const { return nlohmann::json::parse(ReadFile(path("machine.json"))); }
  void SetMachine(const nlohmann::json& machine) const {
    WriteFile(path("machine.json"), machine.dump(2));
  }
  void SetSromFaults(const std::string& srom, const nlohmann::json& faults) const {
    nlohmann::json machine = Machine();
    machine["sroms"][srom]["faults"] = faults;
    SetMachine(machine);
  }

  // The run of burnline in the lab (or in `cwd`) against its machine, to be
  // adjusted before it is run.
  ProgramRun BurnlineRun(const std::vector<std::string>& args, const std::string& input = "",
                         const std::string& cwd = "") const {
    ProgramRun run;
    run.program = BURNLINE_PATH;
    run.args = args;
    run.input = input;
    run.cwd = cwd.empty() ? dir_.path() : cwd;
    run.env["SROM_MACHINE"] = path("machine.json");
    run.unset_env = {"SROM_MACHINE_TRACE"};
    return run;
  }
  ProgramResult Burnline(const std::vector<std::string>& args, const std::string& input = "",
                         const std::string& cwd = "") const {
    return RunProgram(BurnlineRun(args, input, cwd));
  }

  // The image a simulated SROM holds now, as its file has it.
  srom::SromImage Srom(const std::string& image_file, std::size_t* bytes = nullptr) const {
    srom::SromImage image{};
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path(image_file).c_str(), "r"),
                                                         &std::fclose);
    const std::size_t got = file ? srom::ReadImageText(file.get(), image) : 0;
    if (bytes) *bytes = got;
    return image;
  }

 private:
  TempDir dir_;
};
