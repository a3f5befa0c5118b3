/* The baseline of the user benchmarks: what any GTK 3 + WebKitGTK 4.1 app needs to show a page
 * and answer its calls, and nothing of this project. One window with one web view on the
 * address in argv[1]; the page calls
 *     window.webkit.messageHandlers.bare.postMessage(JSON.stringify({cmd, args}))
 * and the promise it gets resolves with the handler's answer, which the UI process hands back
 * through the message's own reply (no script evaluation per call). JSON text, not an object:
 * WebKit serialises an object for the trip at about 1.5 times the cost per call. The one
 * command it knows is "tts_available", answered false, as the shell does when there is no
 * speech tool.
 *
 *   bare_window URL
 */
#include <string.h>
#include <webkit2/webkit2.h>

/* The command named in the message's JSON text ({"cmd":"...","args":...}): a scan is all a
   parser would do for so short a text. */
static gboolean names_command(const char *json, const char *cmd) {
  const char *at = strstr(json, "\"cmd\":\"");
  if (!at) return FALSE;
  at += strlen("\"cmd\":\"");
  size_t n = strlen(cmd);
  return strncmp(at, cmd, n) == 0 && at[n] == '"';
}

static gboolean call_cb(WebKitUserContentManager *ucm, JSCValue *message, WebKitScriptMessageReply *reply,
                        gpointer data) {
  (void)ucm;
  (void)data;
  char *text = jsc_value_is_string(message) ? jsc_value_to_string(message) : NULL;
  gboolean known = text && names_command(text, "tts_available");
  g_free(text);
  if (!known) {
    webkit_script_message_reply_return_error_message(reply, "unknown command");
    return TRUE;
  }
  JSCValue *answer = jsc_value_new_boolean(jsc_value_get_context(message), FALSE);
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

int main(int argc, char **argv) {
  if (argc != 2) {
    g_printerr("usage: bare_window URL\n");
    return 2;
  }
  gtk_init(&argc, &argv);
  WebKitUserContentManager *ucm = webkit_user_content_manager_new();
  g_signal_connect(ucm, "script-message-with-reply-received::bare", G_CALLBACK(call_cb), NULL);
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "bare", NULL);
  GtkWidget *view = webkit_web_view_new_with_user_content_manager(ucm);
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  gtk_window_maximize(GTK_WINDOW(window));
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
