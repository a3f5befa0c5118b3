#include "framework/internal/external_schemes.hpp"

#include <gio/gio.h>

#include <array>
#include <cstdio>
#include <string>

#include "framework/internal/app_state.hpp"

namespace tivar::fw {

bool web_view_shows_scheme(std::string_view scheme) {
  static constexpr std::array<std::string_view, 8> shown{"http", "https", "file",     "data",
                                                          "blob", "about", "resource", "javascript"};
  if (scheme == kAppScheme) return true;
  for (std::string_view s : shown) {
    if (scheme == s) return true;
  }
  return false;
}

namespace {

// Only the program registered for the scheme: never one that the address might lead GIO to
// by its content, and never one that the page names.
void hand_off(WindowRec& rec, const char* uri, const std::string& scheme) {
  GAppInfo* handler = g_app_info_get_default_for_uri_scheme(scheme.c_str());
  if (!handler) {
    std::fprintf(stderr, "window %s: no program takes %s: addresses\n", rec.label.c_str(), scheme.c_str());
    return;
  }
  GdkAppLaunchContext* context = gdk_display_get_app_launch_context(gtk_widget_get_display(GTK_WIDGET(rec.web.view)));
  GList uris{const_cast<char*>(uri), nullptr, nullptr};
  GError* error = nullptr;
  if (!g_app_info_launch_uris(handler, &uris, G_APP_LAUNCH_CONTEXT(context), &error)) {
    std::fprintf(stderr, "window %s: cannot hand a %s: address to %s: %s\n", rec.label.c_str(), scheme.c_str(),
                 g_app_info_get_id(handler) ? g_app_info_get_id(handler) : g_app_info_get_name(handler),
                 error ? error->message : "unknown error");
    g_clear_error(&error);
  }
  g_object_unref(context);
  g_object_unref(handler);
}

gboolean decide_policy_cb(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  auto* rec = static_cast<WindowRec*>(data);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const char* scheme = uri ? g_uri_peek_scheme(uri) : nullptr;
  if (!scheme || web_view_shows_scheme(scheme)) return FALSE;

  webkit_policy_decision_ignore(decision);
  // Like a browser: a page may start another program once by itself, and again only after
  // the user has done something in the window, so that it cannot flood the desktop.
  if (!webkit_navigation_action_is_user_gesture(action)) {
    if (rec->web.gestureless_handoff_spent) {
      std::fprintf(stderr, "window %s: a %s: address without a user gesture is not handed on\n", rec->label.c_str(),
                   scheme);
      return TRUE;
    }
    rec->web.gestureless_handoff_spent = true;
  }
  hand_off(*rec, uri, scheme);
  return TRUE;
}

gboolean user_input_cb(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<WindowRec*>(data)->web.gestureless_handoff_spent = false;
  return FALSE;
}

}  // namespace

void connect_external_schemes(WindowRec& rec) {
  g_signal_connect(rec.web.view, "decide-policy", G_CALLBACK(decide_policy_cb), &rec);
  for (const char* signal : {"button-press-event", "key-press-event", "touch-event"}) {
    g_signal_connect(rec.web.view, signal, G_CALLBACK(user_input_cb), &rec);
  }
}

}  // namespace tivar::fw
