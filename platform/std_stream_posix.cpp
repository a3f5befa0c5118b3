#include <unistd.h>

#include "platform/fd.hpp"
#include "platform/std_stream.hpp"

namespace tivar::platform {

void write_stderr(std::string_view bytes) { (void)write_all(STDERR_FILENO, bytes); }

}  // namespace tivar::platform
