// Shared by the framework's end-to-end cases: the application they run in and the ways they
// drive a page from the test thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/app.hpp"
#include "framework/window.hpp"
#include "tivar/config.hpp"

namespace fw_e2e {

namespace fw = tivar::fw;
using nlohmann::json;

extern fw::App g_app;

inline const std::string kOrigin = tivar::config::kAppOrigin;
inline const std::string kMainPage = kOrigin + "/fw/main.html";

// Polls body (an async function body) until it returns `want`; the last value otherwise.
std::string wait_for(const fw::Window& w, const std::string& body, const std::string& want);
void wait_loaded(const fw::Window& w, const std::string& href);
// "ok <JSON of the reply>" or "err <error>".
std::string invoke(const fw::Window& w, const std::string& cmd, const std::string& args_js);
// What tivar_app_ready answers: the caller as the framework saw it.
std::string caller(const std::string& frame, bool main, const std::string& label);

// What the test handler saw of each tivar_app_ready call, in order: the payload's "tag" and
// the calling document's address.
struct SeenCall {
  std::string tag;
  std::string document;
};
std::vector<SeenCall> seen_calls();
void forget_seen_calls();

// Closes its window when it goes, and waits until the label is free again.
struct OpenWindow {
  fw::Window w;
  ~OpenWindow();
};
std::unique_ptr<OpenWindow> open(const std::string& label, fw::Location where,
                                 std::optional<std::string> init = std::nullopt);

// What a listener saw, waited for from the test thread.
struct Completions {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::pair<bool, int>> seen;
  std::vector<std::pair<bool, int>> wait(std::size_t n) {
    std::unique_lock lock(mu);
    cv.wait_for(lock, std::chrono::seconds(30), [&] { return seen.size() >= n; });
    return seen;
  }
};

}  // namespace fw_e2e
