# cmake -DINPUT=file -DOUTPUT=file.cpp -DNAMESPACE=ns -DSYMBOL=name -P cmake/embed.cmake
# Writes the file's bytes, unchanged, as `name` (followed by one NUL byte that `name_size`
# does not count) in namespace `ns`; users declare both as extern. Through tivar_embed.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPEAT "0x..," 16 row)
string(REGEX REPLACE "(${row})" "\\1\n  " bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp" "// Generated from ${INPUT}; edits are lost.
#include <cstddef>
namespace ${NAMESPACE} {
extern const unsigned char ${SYMBOL}[] = {
  ${bytes}0x00};
extern const std::size_t ${SYMBOL}_size = ${size};
}  // namespace ${NAMESPACE}
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
