// The state behind a Reply, and how a call is made for the bridge and for tests.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "framework/invoke.hpp"

namespace tivar::fw {

// Gets (ok, JSON text of the value or of the error string) exactly once.
using ReplySink = std::function<void(bool ok, std::string json)>;

struct ReplyState {
  std::string command;
  ReplySink sink;
  std::atomic<bool> done{false};
  ~ReplyState();
};

Reply make_reply(std::string command, ReplySink sink);

}  // namespace tivar::fw
