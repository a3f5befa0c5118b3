#include "framework/internal/extension_dir.hpp"

#include <filesystem>
#include <system_error>

namespace tivar::fw {

namespace {

bool holds_extension(const std::filesystem::path& dir) {
  std::error_code ec;
  return std::filesystem::is_regular_file(dir / "tivar-web-extension.so", ec);
}

}  // namespace

Result<std::string> web_extension_dir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    auto dir = exe.parent_path();
    for (const auto& candidate : {dir / "tivar-web-extensions",
                                  dir / ".." / "lib" / "tivar-pelk" / "web-extensions"}) {
      if (holds_extension(candidate)) return candidate.lexically_normal().string();
    }
  }
  // The build tree's own copy, for binaries run where they were built.
  std::filesystem::path built = TIVAR_WEB_EXTENSION_BUILD_DIR;
  if (holds_extension(built)) return built.string();
  return err(std::string("the web process extension tivar-web-extension.so is missing"));
}

}  // namespace tivar::fw
