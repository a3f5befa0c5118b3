// Application events: to every page of every window, then to native listeners.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "framework/app.hpp"

namespace tivar::fw {

// Any thread. Pages get it through listeners registered with plugin:event|listen.
void emit(const App& app, const std::string& event, nlohmann::json payload);
// The same, with the payload's keys in the order they were given.
void emit_ordered(const App& app, const std::string& event, const nlohmann::ordered_json& payload);

using EventListener = std::function<void(const nlohmann::json& payload)>;
// Native listeners run on the loop thread.
std::uint64_t listen(const App& app, const std::string& event, EventListener fn);
void unlisten(const App& app, std::uint64_t id);

}  // namespace tivar::fw
