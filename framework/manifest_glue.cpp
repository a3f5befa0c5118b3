/*
 * Reads single values out of the application manifest; for name and version, a value in the
 * settings wins over the product's own. The access rules are returned by reference and the icon as
 * a raw pointer into the manifest, so both hold only while the manifest lives unchanged.
 */
#include "framework/internal/manifest_glue.hpp"

#include <algorithm>

#include "manifest/app_manifest.hpp"

namespace tivar::fw {

const manifest::AccessControl& manifest_access(const manifest::AppManifest& m) { return m.access; }

std::string manifest_name(const manifest::AppManifest& m) {
  return m.settings.product_name.value_or(m.product.name);
}

std::string manifest_version(const manifest::AppManifest& m) {
  if (m.settings.version) return *m.settings.version;
  const auto& v = m.product.version;
  // Product numbers 1, 4 and 0 give "1.4.0".
  return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

std::string manifest_identifier(const manifest::AppManifest& m) { return m.settings.identifier; }

std::optional<std::string> manifest_asset(const manifest::AppManifest& m, const std::string& path) {
  if (!m.assets) return std::nullopt;
  return manifest::get_asset(*m.assets, path);
}

IconPixels manifest_icon(const manifest::AppManifest& m) {
  const auto& icon = m.default_window_icon;
  return IconPixels{icon.rgba.data(), icon.rgba.size(), icon.width, icon.height};
}

bool manifest_exposes_page_api(const manifest::AppManifest& m) {
  // The setting alone is not enough: the manifest must also list the framework's page API among
  // its scripts.
  if (!m.settings.expose_page_api || !m.page_api_scripts) return false;
  const auto& scripts = *m.page_api_scripts;
  return std::find(scripts.begin(), scripts.end(), manifest::PageScript::framework_page_api) != scripts.end();
}

}  // namespace tivar::fw
