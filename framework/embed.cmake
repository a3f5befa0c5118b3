# Writes IN as a C++ string constant into OUT.
file(READ "${IN}" _hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
file(WRITE "${OUT}" "// Generated from page_api.js.\n#include <string>\nnamespace tivar::fw {\nstatic const unsigned char kPageApi[] = {${_bytes}};\nstd::string page_api_script() { return std::string(reinterpret_cast<const char*>(kPageApi), sizeof kPageApi); }\n}\n")
