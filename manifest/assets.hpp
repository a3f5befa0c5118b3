// The embedded front-end files, stored Brotli-compressed and decompressed on each request.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tivar::manifest {

struct AssetTable {
  std::map<std::string, std::span<const unsigned char>, std::less<>> entries;  // path -> Brotli bytes
};

// The table compiled into this program: "/index.html", the placeholder page.
AssetTable embedded_assets();

// The file's bytes; nothing for a path without an entry.
std::optional<std::string> get_asset(const AssetTable& table, std::string_view path);

}  // namespace tivar::manifest
