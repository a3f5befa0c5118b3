#include "platform/command_line.hpp"

namespace tivar::platform {
namespace {

bool needs_quotes(const std::string& s) { return s.empty() || s.find_first_of(" \t") != std::string::npos; }

void append_argument(std::string& line, const std::string& arg) {
  bool quote = needs_quotes(arg);
  if (quote) line += '"';
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
    } else {
      if (c == '"') line.append(backslashes + 1, '\\');
      backslashes = 0;
    }
    line += c;
  }
  if (quote) {
    line.append(backslashes, '\\');
    line += '"';
  }
}

}  // namespace

std::string windows_command_line(const std::string& program, const std::vector<std::string>& args) {
  // The runtime reads the program name up to the next blank, or between quotes, with no
  // escapes (a file name holds no double quote).
  std::string line = needs_quotes(program) ? "\"" + program + "\"" : program;
  for (const auto& arg : args) {
    line += ' ';
    append_argument(line, arg);
  }
  return line;
}

}  // namespace tivar::platform
