// A full repaint of an 80 x 25 headless screen: menu bar, desktop, status
// line and a dialog with a label, an input line, check boxes, a list box
// with its scroll bar and two buttons (the editor repaints like this
// before it waits for each key); the decoding of a burst of terminal input.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tv/app.h"
#include "tv/button.h"
#include "tv/cluster.h"
#include "tv/dialog.h"
#include "tv/headless_screen.h"
#include "tv/input_decoder.h"
#include "tv/input_line.h"
#include "tv/list_box.h"
#include "tv/menu.h"
#include "tv/scroll_bar.h"
#include "tv/status_line.h"
#include "tv/text_views.h"

namespace {

using namespace tv;

void BM_FullRedrawWithDialog(benchmark::State& state) {
  HeadlessScreen screen;
  Application app(
      screen,
      [](Rect r) {
        r.b.y = r.a.y + 1;
        return std::make_unique<MenuBar>(
            r, std::vector<MenuItem>{
                   subMenu("~F~ILE", 1000, {menuItem("~Q~uit", cmQuit, kbAltX, 1004)}),
                   subMenu("S~R~OM", 1005, {menuItem("~R~ead Device", 252)})});
      },
      [](Rect r) {
        r.a.y = r.b.y - 1;
        return std::make_unique<StatusLine>(
            r, std::vector<StatusDef>{{0,
                                       0xFFFF,
                                       {statusItem("~Alt-X~ Exit", kbAltX, cmQuit),
                                        statusItem("~F10~ Menu", kbF10, cmMenu)}}});
      });
  auto d = std::make_unique<Dialog>(Rect(0, 0, 60, 18), "Available SROMs");
  d->options |= ofCentered;
  auto* line = d->insert(std::make_unique<InputLine>(Rect(25, 2, 32, 3), 5));
  d->insert(std::make_unique<Label>(Rect(2, 2, 23, 3), "Sub-System ~V~endor ID", line));
  d->insert(std::make_unique<CheckBoxes>(
      Rect(35, 2, 55, 6),
      std::vector<std::string>{"~L~ink Fail", "D~1~ State", "D~2~ State", "D~3~ State"}));
  auto* bar = d->insert(std::make_unique<ScrollBar>(Rect(55, 7, 56, 14)));
  auto* list = d->insert(std::make_unique<ListBox>(Rect(5, 7, 55, 14), bar));
  StringCollection items;
  for (int i = 0; i < 12; ++i)
    items.insert(std::make_unique<std::string>("QS6950 BUS " + std::to_string(i) + " DEV_NUM 11"));
  list->newList(&items);
  d->insert(std::make_unique<Button>(Rect(19, 14, 27, 16), "Ch~o~ose", 1004, bfDefault));
  d->insert(std::make_unique<Button>(Rect(29, 14, 37, 16), "~C~ancel", cmCancel));
  Dialog* shown = app.insertWindow(std::move(d));
  line->setText("1011");
  for (auto _ : state) {
    app.redraw();
    benchmark::DoNotOptimize(screen.grid().at(0, 0));
  }
  benchmark::DoNotOptimize(shown);
}
BENCHMARK(BM_FullRedrawWithDialog)->Unit(benchmark::kMicrosecond);

// Decoding a burst of terminal input (a paste, keys held down, a mouse
// drag): typed text, cursor keys with modifiers, function keys, SGR mouse
// reports, one read at a time.
void BM_DecodeInputBurst(benchmark::State& state) {
  std::string burst;
  for (int i = 0; i < 64; ++i)
    burst += "board one\x1b[1;5D\x1b[4~\x1bOP\x1b[15~\x1b[<32;40;12M\x1b[<0;40;12m\x1b[[A";
  InputDecoder decoder;
  std::vector<Event> events;
  for (auto _ : state) {
    events.clear();
    for (std::size_t at = 0; at < burst.size(); at += 512)
      decoder.feed(std::string_view(burst).substr(at, 512), events);
    benchmark::DoNotOptimize(events.data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(burst.size()));
}
BENCHMARK(BM_DecodeInputBurst)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
