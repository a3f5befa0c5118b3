#include "tests/integration/updater/tiny_pe.hpp"

#include <cstdint>
#include <cstring>

namespace tivar::shell::test {

std::string tiny_pe() {
  std::string b(1024, '\0');
  auto put16 = [&](size_t at, std::uint16_t v) { std::memcpy(&b[at], &v, 2); };
  auto put32 = [&](size_t at, std::uint32_t v) { std::memcpy(&b[at], &v, 4); };
  b[0] = 'M';
  b[1] = 'Z';
  put32(0x3c, 0x40);  // where the PE header starts
  std::memcpy(&b[0x40], "PE\0\0", 4);
  put16(0x44, 0x8664);  // x86-64
  put16(0x54, 240);     // optional header size: PE32+ with 16 directories
  put16(0x56, 0x22);    // executable, large-address aware
  const size_t opt = 0x58;
  put16(opt, 0x20b);         // PE32+
  put32(opt + 32, 0x1000);   // section alignment
  put32(opt + 36, 0x200);    // file alignment
  put32(opt + 56, 0x1000);   // image size
  put32(opt + 60, 0x200);    // header size
  put16(opt + 68, 2);        // GUI subsystem
  put32(opt + 108, 16);      // data directories
  return b;
}

}  // namespace tivar::shell::test
