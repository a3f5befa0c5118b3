// A private shared directory, an empty store entry and a fresh stand-in log for each test.
#pragma once

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tivar::shell::testing {

namespace fs = std::filesystem;

class SigninFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Resets the store, the directory, the stand-in's script and log between table rows.
  void reset(const nlohmann::json& replies = nlohmann::json::object());
  void store(const std::string& text);
  void store_record(const std::string& user_id, const std::string& refresh_token);
  std::optional<std::string> stored();
  // A lock file as a live holder leaves it: fresh, so it is not taken over.
  void hold_lock();
  std::string stamp_text();

  fs::path dir_;
};

}  // namespace tivar::shell::testing
