// Events: pages first, then native listeners, always on the loop thread.
#include "framework/events.hpp"

#include <algorithm>
#include <set>

#include "framework/internal/app_internal.hpp"
#include "framework/internal/app_state.hpp"
#include "framework/internal/events_internal.hpp"
#include "framework/internal/window_internal.hpp"

namespace tivar::fw {

void dispatch_to_pages(AppState& s, const std::string& event, const std::string& payload_json) {
  std::set<unsigned long long> targets;
  for (const auto& l : s.page_listeners) {
    if (l.event == event) targets.insert(l.window_id);
  }
  if (targets.empty()) return;
  std::string script = "window.__TIVAR_PAGE__&&window.__TIVAR_PAGE__.event.__dispatch(" +
                       nlohmann::json(event).dump() + "," + payload_json + ")";
  for (unsigned long long id : targets) {
    if (WindowRec* rec = find_window(s, id)) {
      webkit_web_view_evaluate_javascript(rec->web.view, script.data(),
                                          static_cast<gssize>(script.size()), nullptr, nullptr,
                                          nullptr, nullptr, nullptr);
    }
  }
}

void forget_page_listeners(AppState& s, unsigned long long window_id) {
  std::erase_if(s.page_listeners, [&](const PageListener& l) { return l.window_id == window_id; });
}

namespace {

void emit_text(const App& app, const std::string& event, std::string json, nlohmann::json payload) {
  run_on_loop(app, [app, event, json = std::move(json), payload = std::move(payload)]() {
    AppState& s = *app.s;
    dispatch_to_pages(s, event, json);
    std::vector<EventListener> natives;
    for (const auto& [id, l] : s.native_listeners) {
      if (l.first == event) natives.push_back(l.second);
    }
    for (auto& fn : natives) fn(payload);
  });
}

}  // namespace

void emit(const App& app, const std::string& event, nlohmann::json payload) {
  std::string text = payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  emit_text(app, event, std::move(text), std::move(payload));
}

void emit_ordered(const App& app, const std::string& event, const nlohmann::ordered_json& payload) {
  std::string json = payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  emit_text(app, event, json, nlohmann::json::parse(json));
}

std::uint64_t listen(const App& app, const std::string& event, EventListener fn) {
  auto id = on_loop_wait<std::uint64_t>(app, [app, event, fn = std::move(fn)]() -> Result<std::uint64_t> {
    std::uint64_t next = app.s->next_listener_id++;
    app.s->native_listeners.emplace(next, std::make_pair(event, fn));
    return next;
  });
  return id.ok() ? *id : 0;
}

void unlisten(const App& app, std::uint64_t id) {
  run_on_loop(app, [app, id]() { app.s->native_listeners.erase(id); });
}

}  // namespace tivar::fw
