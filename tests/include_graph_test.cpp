// The program sources form layers: a module (a header with its .cpp) never
// reaches itself through its includes. The test reads every #include "..."
// of the program folders, resolves it the way the build does (the including
// file's folder first, then the folders the libraries export), and reports
// every group of modules that include each other in a circle.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = SOURCE_DIR;
const std::vector<std::string> kProgramFolders = {"common", "burnline", "tessera", "srominfo",
                                                  "tv"};
// The include folders the libraries export, in the order the build searches.
const std::vector<std::string> kIncludeFolders = {
    "common", "tessera", "tessera/models", "tessera/dialogs", "burnline", "srominfo", ""};

bool IsSource(const fs::path& p) {
  const std::string ext = p.extension().string();
  return ext == ".h" || ext == ".cpp";
}

// The module of a file: its path below the root without the extension.
std::string ModuleOf(const fs::path& file) {
  fs::path relative = fs::relative(file, kRoot);
  relative.replace_extension();
  return relative.generic_string();
}

// The names of the quoted includes of a file: lines of the form
// #include "name" (blanks allowed around the #).
std::vector<std::string> IncludesOf(const fs::path& file) {
  std::vector<std::string> names;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') continue;
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) continue;
    const std::size_t open = line.find_first_not_of(" \t", at + 7);
    if (open == std::string::npos || line[open] != '"') continue;
    const std::size_t close = line.find('"', open + 1);
    if (close != std::string::npos) names.push_back(line.substr(open + 1, close - open - 1));
  }
  return names;
}

std::optional<fs::path> Resolve(const fs::path& includer, const std::string& name) {
  const fs::path beside = includer.parent_path() / name;
  if (fs::exists(beside)) return fs::weakly_canonical(beside);
  for (const std::string& folder : kIncludeFolders) {
    const fs::path candidate = kRoot / folder / name;
    if (fs::exists(candidate)) return fs::weakly_canonical(candidate);
  }
  return std::nullopt;  // a system header
}

using Graph = std::map<std::string, std::set<std::string>>;

Graph ReadGraph() {
  Graph graph;
  for (const std::string& folder : kProgramFolders) {
    for (const auto& entry : fs::recursive_directory_iterator(kRoot / folder)) {
      if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
      const std::string from = ModuleOf(entry.path());
      graph[from];
      for (const std::string& name : IncludesOf(entry.path())) {
        const auto target = Resolve(entry.path(), name);
        if (!target) continue;
        const std::string to = ModuleOf(*target);
        if (to != from) graph[from].insert(to);
      }
    }
  }
  return graph;
}

// Tarjan's strongly connected components; the ones of more than one module
// are the circles.
std::vector<std::vector<std::string>> Circles(const Graph& graph) {
  std::map<std::string, int> index, low;
  std::set<std::string> on_stack;
  std::vector<std::string> stack;
  std::vector<std::vector<std::string>> circles;
  int next = 0;
  std::function<void(const std::string&)> visit = [&](const std::string& v) {
    index[v] = low[v] = next++;
    stack.push_back(v);
    on_stack.insert(v);
    const auto edges = graph.find(v);
    if (edges != graph.end()) {
      for (const std::string& w : edges->second) {
        if (!index.count(w)) {
          visit(w);
          low[v] = std::min(low[v], low[w]);
        } else if (on_stack.count(w)) {
          low[v] = std::min(low[v], index[w]);
        }
      }
    }
    if (low[v] != index[v]) return;
    std::vector<std::string> component;
    std::string w;
    do {
      w = stack.back();
      stack.pop_back();
      on_stack.erase(w);
      component.push_back(w);
    } while (w != v);
    if (component.size() > 1) {
      std::sort(component.begin(), component.end());
      circles.push_back(component);
    }
  };
  for (const auto& [module, edges] : graph)
    if (!index.count(module)) visit(module);
  return circles;
}

TEST(IncludeGraph, NoModuleReachesItselfThroughItsIncludes) {
  const Graph graph = ReadGraph();
  ASSERT_GT(graph.size(), 50u) << "the sources were not found under " << kRoot;
  std::string report;
  for (const auto& circle : Circles(graph)) {
    for (const std::string& module : circle) report += module + " ";
    report += "\n";
  }
  EXPECT_EQ(report, "") << "modules that include each other in a circle:\n" << report;
}

// The layers: the format and hardware code never includes the programs or the
// screen; the models never include the screen, the dialogs or the editor;
// the dialogs include the screen and the models, never the editor.
TEST(IncludeGraph, LowerLayersNeverIncludeUpperOnes) {
  const Graph graph = ReadGraph();
  struct Rule {
    std::string layer;
    std::vector<std::string> above;
    std::string except;                   // a folder of `above` that the layer is part of
    std::vector<std::string> below = {};  // folders of `above` that lie below the layer
  };
  const std::vector<Rule> rules = {
      {"common/", {"tv/", "tessera/", "burnline/", "srominfo/"}, ""},
      {"tv/", {"common/", "tessera/", "burnline/", "srominfo/"}, ""},
      {"burnline/", {"tv/", "tessera/", "srominfo/"}, ""},
      {"tessera/models/", {"tv/", "tessera/", "burnline/", "srominfo/"}, "tessera/models/"},
      {"tessera/dialogs/",
       {"tessera/", "burnline/", "srominfo/"},
       "tessera/dialogs/",
       {"tessera/models/"}},
  };
  auto starts = [](const std::string& text, const std::string& prefix) {
    return !prefix.empty() && text.rfind(prefix, 0) == 0;
  };
  std::string report;
  for (const auto& [module, targets] : graph) {
    for (const Rule& rule : rules) {
      if (!starts(module, rule.layer)) continue;
      for (const std::string& target : targets)
        for (const std::string& upper : rule.above)
          if (starts(target, upper) && !starts(target, rule.except) &&
              std::none_of(rule.below.begin(), rule.below.end(),
                           [&](const std::string& lower) { return starts(target, lower); }))
            report += module + " -> " + target + "\n";
      break;  // the first rule that names the module's layer is its own
    }
  }
  EXPECT_EQ(report, "");
}

}  // namespace
