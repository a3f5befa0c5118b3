// A Secret Service of the test's own: gnome-keyring on a private session bus that can start
// nothing but the desktop's unlock prompter (gcr-prompter, on the sandbox's display). The test
// can take the service off the bus, stop it, lock it, and answer or dismiss its prompts as a user.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>

#include "platform/result.hpp"

namespace tivar::testing {

struct Keyring {
  std::string dir;
  pid_t bus = 0;
  pid_t daemon = 0;
};

// The bus, in `dir`; DBUS_SESSION_BUS_ADDRESS is pointed at it for this process and its children.
// Call before anything of the process has used the session bus.
Result<Keyring> start_bus(const std::string& dir);
// The keyring daemon, its "login" collection unlocked (the password is kKeyringPassword);
// returns once the collection can be used. Items stored earlier are still there.
Status<> start_daemon(Keyring& keyring);
// SIGTERM, and waits for it: the service is off the bus.
void stop_daemon(Keyring& keyring);
void stop_bus(Keyring& keyring);
// SIGSTOP / SIGCONT: a service that holds its bus name and answers nothing.
void pause_daemon(const Keyring& keyring);
void resume_daemon(const Keyring& keyring);

inline constexpr const char* kKeyringPassword = "tivar-test";

// Locks the "login" collection through org.freedesktop.Secret.Service.Lock.
Status<> lock_login();
// Items with service "ir.tivar.desktop.signin" and account "shared", locked or not.
Result<int> shared_items();
// The secret of such an item, as secret-tool finds it; none when there is none.
Result<std::optional<std::string>> shared_secret();
// An item with the two attributes, through secret-tool: with the xdg:schema the shell's own
// writes carry, or without, as another program may store it.
Status<> store_shared_item(const std::string& text, bool with_schema);
// Removes every unlocked item with the two attributes.
Status<> clear_shared_items();

// A user at the unlock prompts while it lives: each prompt that appears is answered with the
// password, or dismissed ("Cancel"), until the answerer is stopped.
struct PromptAnswerer {
  enum class Answer { password, dismiss };
  explicit PromptAnswerer(Answer answer);
  ~PromptAnswerer();
  PromptAnswerer(const PromptAnswerer&) = delete;
  PromptAnswerer& operator=(const PromptAnswerer&) = delete;
  // Stops and returns the number of prompts answered.
  int stop();

  std::atomic<bool> stopping{false};
  std::atomic<int> answered{0};
  std::thread thread;
};

}  // namespace tivar::testing
