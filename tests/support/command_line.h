// Command lines for in-process tests of the keyword parser: writable
// argument strings as main() receives them (the parser lower-cases them in
// place), and a death-test pattern that matches one text exactly.
#pragma once

#include <string>
#include <vector>

class CommandLine {
 public:
  // argv[0] is the program name; `arguments` follow it.
  explicit CommandLine(std::vector<std::string> arguments) {
    storage_.push_back(Writable("burnline"));
    for (const std::string& argument : arguments) storage_.push_back(Writable(argument));
    for (std::vector<char>& text : storage_) pointers_.push_back(text.data());
    pointers_.push_back(nullptr);
  }
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  int argc() const { return static_cast<int>(storage_.size()); }
  char** argv() { return pointers_.data(); }
  // The argument as it is now (after the parser's lower-casing).
  std::string operator[](std::size_t index) const { return storage_.at(index).data(); }

 private:
  static std::vector<char> Writable(const std::string& text) {
    std::vector<char> chars(text.begin(), text.end());
    chars.push_back('\0');
    return chars;
  }

  std::vector<std::vector<char>> storage_;
  std::vector<char*> pointers_;
};

// A POSIX extended regular expression that matches exactly `text`, for
// EXPECT_EXIT and EXPECT_DEATH: every character that the syntax gives a
// meaning to is put in a bracket expression of its own.
inline std::string ExactRegex(const std::string& text) {
  std::string pattern = "^";
  for (char c : text) {
    switch (c) {
      case '[':
        pattern += "[[]";
        break;
      case ']':
        pattern += "[]]";
        break;
      case '^':
        pattern += "\\^";
        break;
      case '.':
      case '{':
      case '}':
      case '(':
      case ')':
      case '*':
      case '+':
      case '?':
      case '|':
      case '$':
      case '\\':
        pattern += '[';
        pattern += c;
        pattern += ']';
        break;
      default:
        pattern += c;
    }
  }
  return pattern + "$";
}
