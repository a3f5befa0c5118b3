// Bytes compiled in from files at build time (tivar_embed in CMakeLists.txt).
#pragma once

#include <cstddef>

namespace tivar::manifest::embedded {

extern const unsigned char index_html_br[];
extern const std::size_t index_html_br_size;
extern const unsigned char window_icon_rgba[];
extern const std::size_t window_icon_rgba_size;

}  // namespace tivar::manifest::embedded
