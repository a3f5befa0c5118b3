// The few things the framework reads from the application manifest, in one place.
#pragma once

#include <optional>
#include <string>

namespace tivar::manifest {
struct AppManifest;
struct AccessControl;
}  // namespace tivar::manifest

namespace tivar::fw {

const manifest::AccessControl& manifest_access(const manifest::AppManifest& m);
std::string manifest_name(const manifest::AppManifest& m);
std::string manifest_version(const manifest::AppManifest& m);
std::string manifest_identifier(const manifest::AppManifest& m);
// The asset's decoded bytes for a request path such as "/index.html"; nothing when absent or
// when it does not decode.
std::optional<std::string> manifest_asset(const manifest::AppManifest& m, const std::string& path);

struct IconPixels {
  const unsigned char* rgba = nullptr;
  std::size_t size = 0;
  unsigned width = 0;
  unsigned height = 0;
};
IconPixels manifest_icon(const manifest::AppManifest& m);
// Whether pages get the framework's page API global.
bool manifest_exposes_page_api(const manifest::AppManifest& m);

}  // namespace tivar::fw
