/*
 * Puts the application's manifest together from constants, configuration, the embedded icon and
 * the access tables. Both steps that can fail, parsing the version and building the access tables,
 * run first, so no partly filled record is ever returned. One entry point hands the error to its
 * caller; the other calls it and ends the process instead.
 */
#include "manifest/app_manifest.hpp"

#include <cstdio>
#include <cstdlib>

#include "manifest/embedded.hpp"
#include "tivar/config.hpp"

namespace tivar::manifest {

namespace {

constexpr const char* kProductName = "Tivar-pelk";

}  // namespace

Result<AppManifest> try_build_app_manifest(const AssetTable& assets) {
  auto version = parse_semver(config::kProductVersion);
  if (!version) return err(version.error());
  auto access = build_access_control();
  if (!access) return err(access.error());

  // The icon paths are only joined here; no file is opened.
  const std::filesystem::path icons = TIVAR_MANIFEST_ICON_DIR;
  // The table is copied into shared ownership, so the caller's own may go away, while the icon
  // span views static bytes. At 16 by 16 pixels of 4 bytes, the icon needs 1024 bytes.
  return AppManifest{
      .settings =
          AppSettings{
              .product_name = kProductName,
              .version = config::kProductVersion,
              .identifier = "io.tivar.desktop.pelk",
              .publisher = std::nullopt,
              .frontend_dist = "../dist-stub",
              .bundle_icons = {icons / "32x32.png", icons / "128x128.png", icons / "128x128@2x.png",
                               icons / "icon.png", icons / "icon.ico"},
              .windows = {},
              .expose_page_api = true,
              .content_security_policy = std::nullopt,
              .freeze_prototype = false,
              .plugin_settings = {},
          },
      .product =
          ProductInfo{
              .name = kProductName,
              .version = std::move(*version),
              .authors = "Tivar",
              .description = "Tivar desktop standalone \u2014 pelk",
              .program_name = "tivar_pelk",
          },
      .default_window_icon =
          IconImage{.rgba = std::span(embedded::window_icon_rgba, embedded::window_icon_rgba_size),
                    .width = 16,
                    .height = 16},
      .assets = std::make_shared<const AssetTable>(assets),
      .access = std::move(*access),
      .page_api_scripts = std::vector<PageScript>{PageScript::framework_page_api},
  };
}

AppManifest build_app_manifest(const AssetTable& assets) {
  auto m = try_build_app_manifest(assets);
  if (!m) {
    std::fprintf(stderr, "error while building the application manifest: %s\n", m.error().c_str());
    std::abort();
  }
  // Reached only with a value, since abort does not return.
  return std::move(*m);
}

}  // namespace tivar::manifest
