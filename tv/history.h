// Input histories: the texts accepted in input lines, kept per history
// number for the whole run (most recent first, no repeats, at most
// historyLimit each), and the small history button beside an input line
// that lists them. A click on the button, or Down while its input line has
// the focus, opens the list; Enter, the space bar or a double click puts
// the chosen text into the line, Esc leaves it as it was.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tv/view.h"

namespace tv {

class InputLine;

inline constexpr std::size_t historyLimit = 20;

void historyAdd(std::uint8_t id, std::string_view text);
std::vector<std::string> historyList(std::uint8_t id);
void historyClear();

class History : public View {
 public:
  // link is the input line the button serves (a sibling, not owned).
  History(const Rect& bounds, InputLine* link, std::uint8_t historyId);

  std::uint8_t historyId() const { return historyId_; }
  // Opens the list of earlier texts and puts the chosen one into the line.
  void openList();

  void draw(Canvas& canvas) override;
  void handleEvent(Event& event) override;
  Palette getPalette() const override;

 private:
  InputLine* link_;
  std::uint8_t historyId_;
};

}  // namespace tv
