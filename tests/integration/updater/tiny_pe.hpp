// The smallest PE image that osslsigncode signs and verifies: headers only, no sections.
#pragma once

#include <string>

namespace tivar::shell::test {

std::string tiny_pe();

}  // namespace tivar::shell::test
