/*
 * Finds the loaded address and undefined behaviour sanitizer runtimes through the dynamic linker
 * and puts their paths before any existing LD_PRELOAD value, which child processes inherit.
 */
#include "framework/internal/sanitizer_preload.hpp"

#include <link.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace tivar::fw {

namespace {

int add_runtime(dl_phdr_info* info, size_t, void* data) {
  std::string_view path = info->dlpi_name ? info->dlpi_name : "";
  // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
  std::string_view name = path.substr(path.rfind('/') + 1);
  if (name.starts_with("libasan.so") || name.starts_with("libubsan.so")) {
    auto& list = *static_cast<std::string*>(data);
    if (!list.empty()) list += ':';
    list += path;
  }
  // Zero keeps the iteration going to the next object.
  return 0;
}

}  // namespace

void preload_sanitizer_runtime_in_children() {
  // In load order, so that the address sanitizer's runtime stays first.
  std::string list;
  dl_iterate_phdr(add_runtime, &list);
  if (list.empty()) return;
  const char* before = std::getenv("LD_PRELOAD");
  // A repeated call finds its own list and adds nothing.
  if (before && std::string_view(before).find(list) != std::string_view::npos) return;
  if (before && *before) list = list + ':' + before;
  setenv("LD_PRELOAD", list.c_str(), 1);
}

}  // namespace tivar::fw
