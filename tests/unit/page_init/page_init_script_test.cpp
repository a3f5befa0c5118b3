#include "src/main/page_init_script.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "tivar/config.hpp"

namespace tivar::shell {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The shell carries the source file unchanged but for the one line the build writes.
TEST(PageInitScript, IsTheSourceWithTheDeploymentDomainWrittenIn) {
  std::ifstream in(TIVAR_SOURCE_DIR "/src/main/page_init_script.js", std::ios::binary);
  ASSERT_TRUE(in);
  std::stringstream source;
  source << in.rdbuf();

  const auto src = lines_of(source.str());
  const auto embedded = lines_of(std::string(page_init_script()));
  ASSERT_EQ(src.size(), embedded.size());
  const std::string marked = "  const PLATFORM_DOMAIN = \"@TIVAR_PLATFORM_DOMAIN@\";";
  const std::string written = std::string("  const PLATFORM_DOMAIN = \"") + config::kPlatformDomain + "\";";
  int marked_lines = 0;
  for (size_t i = 0; i < src.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i + 1));
    if (src[i] == marked) {
      ++marked_lines;
      EXPECT_EQ(embedded[i], written);
    } else {
      EXPECT_EQ(embedded[i], src[i]);
    }
  }
  EXPECT_EQ(marked_lines, 1);
  EXPECT_EQ(page_init_script().size(), source.str().size() - marked.size() + written.size());
}

}  // namespace
}  // namespace tivar::shell
