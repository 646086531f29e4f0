// The end of the terminal's input (the terminal closed): the program ends
// as after the Quit command, from wherever it waited for input, and the
// application hears of it once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tv_harness.h"

namespace {

using namespace tv;

// Opens a dialog on cmOpen, and another one when that is cancelled, as an
// editor command might; records what the runs returned.
class CommandApp : public Application {
 public:
  explicit CommandApp(Screen& s) : Application(s, tvtest::testMenuBar, tvtest::testStatusLine) {}
  void handleEvent(Event& event) override {
    Application::handleEvent(event);
    if (event.what == evCommand && event.message.command == tvtest::cmOpen) {
      clearEvent(event);
      Dialog d(Rect(0, 0, 40, 9), "Name");
      d.options |= ofCentered;
      d.insert(std::make_unique<InputLine>(Rect(2, 2, 30, 3), 40));
      results.push_back(execView(d));
      if (results.back() == cmCancel)
        results.push_back(messageBox("Keep the name?", mfConfirmation | mfYesNoCancel));
    }
  }
  void endOfInput() override {
    ++endings;
    // No input can be asked for any more: a question ends at once.
    results.push_back(messageBox("Save first?", mfConfirmation | mfYesNoCancel));
  }
  std::vector<Command> results;
  int endings = 0;
};

TEST(TvEndOfInputTest, EndsEveryModalRunThenTheProgram) {
  HeadlessScreen screen;
  CommandApp app(screen);
  screen.post(Event::command(tvtest::cmOpen));
  screen.type("board.rom");
  screen.endOfInput();
  app.run();  // returning is the check: it ended as after Quit
  EXPECT_EQ(app.results, (std::vector<Command>{cmCancel, cmCancel, cmCancel}));
  EXPECT_EQ(app.endings, 1);
  EXPECT_TRUE(app.inputEnded());
  EXPECT_TRUE(app.ending());
}

TEST(TvEndOfInputTest, EndsTheProgramWithNothingOpen) {
  tvtest::Harness h;
  h.screen.endOfInput();
  h.app.run();
  EXPECT_TRUE(h.app.inputEnded());
  // A later run ends at once too: the terminal stays gone.
  h.app.run();
}

TEST(TvEndOfInputTest, QuitAllEndsNestedRunsLikeTheQuitCommand) {
  tvtest::Harness h;
  Dialog outer(Rect(0, 0, 40, 12), "Outer");
  h.screen.key(kbF1);
  EXPECT_THROW(h.app.execView(outer), ScriptExhausted);
  h.app.quitAll();
  EXPECT_EQ(h.app.execView(outer), cmCancel);
  h.app.run();
  EXPECT_FALSE(h.app.ending()) << "after the run, the next run waits for input again";
  h.screen.key(kbAltX);
  h.app.run();
}

}  // namespace
