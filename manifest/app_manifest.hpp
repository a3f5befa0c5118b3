// The record the framework builds the application from: identity, settings, the window icon,
// the embedded assets, the access tables and the page API scripts. Pure data, made once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "manifest/access_control.hpp"
#include "manifest/assets.hpp"
#include "manifest/semver.hpp"

namespace tivar::manifest {

struct WindowDeclaration {
  std::string label;
};

struct AppSettings {
  std::optional<std::string> product_name;
  std::optional<std::string> version;
  std::string identifier;
  std::optional<std::string> publisher;
  std::filesystem::path frontend_dist;              // build time only
  std::vector<std::filesystem::path> bundle_icons;  // packaging only
  std::vector<WindowDeclaration> windows;           // none: the shell makes its windows itself
  bool expose_page_api = false;
  std::optional<std::string> content_security_policy;
  bool freeze_prototype = false;
  std::map<std::string, std::string> plugin_settings;
};

struct ProductInfo {
  std::string name;
  SemVer version;
  std::string_view authors;
  std::string_view description;
  std::string_view program_name;
};

struct IconImage {
  std::span<const unsigned char> rgba;  // rows top first, 4 bytes a pixel: red, green, blue, alpha
  uint32_t width = 0;
  uint32_t height = 0;
};

// Scripts the framework owns; the manifest only says which ones every page gets.
enum class PageScript { framework_page_api };

struct AppManifest {
  AppSettings settings;
  ProductInfo product;
  IconImage default_window_icon;
  std::shared_ptr<const AssetTable> assets;
  AccessControl access;
  std::optional<std::vector<PageScript>> page_api_scripts;
};

// Fills the whole record from constants. Errors only if a constant does not parse.
Result<AppManifest> try_build_app_manifest(const AssetTable& assets);

// The same, where a failure is fatal: a report on standard error, then abort.
AppManifest build_app_manifest(const AssetTable& assets);

}  // namespace tivar::manifest
