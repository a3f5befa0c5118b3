#include "tivar/signin/log.hpp"

#include <string>

#include "platform/std_stream.hpp"

namespace tivar::signin {

void log_line(std::string_view text) {
  std::string line = "[tivar-signin] ";
  line += text;
  line += '\n';
  platform::write_stderr(line);  // no reader attached: the line is lost, which is no error
}

}  // namespace tivar::signin
