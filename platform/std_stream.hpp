// Writing to the process's standard error as raw bytes (no line-end translation).
#pragma once

#include <string_view>

namespace tivar::platform {

// Writes all bytes, continuing short writes. With no reader attached (a windowed program
// started without redirection) the bytes are lost, which is no error.
void write_stderr(std::string_view bytes);

}  // namespace tivar::platform
