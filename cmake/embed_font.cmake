# Writes the bytes of INPUT as a C++ array into OUTPUT.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" length)
math(EXPR size "${length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT}
  "// Generated from the console font at build time.\n"
  "#include <cstddef>\n#include <cstdint>\n"
  "extern const std::uint8_t embeddedFontData[${size}] = {${bytes}};\n"
  "extern const std::size_t embeddedFontSize = ${size};\n")
