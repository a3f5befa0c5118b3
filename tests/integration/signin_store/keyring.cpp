/*
 * Runs a private D-Bus session bus with its own gnome-keyring-daemon and works it through command
 * line tools. start_bus comes first and puts the bus address into this process's environment,
 * where gdbus, secret-tool and the daemon find it; start_daemon then brings the service up on that
 * bus. The Keyring carries the two process ids, with 0 for not running, and stop_bus ends both.
 * PromptAnswerer is independent of it: a thread that watches the display for unlock prompts and
 * types into them.
 */
#include "tests/integration/signin_store/keyring.hpp"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/env.hpp"
#include "platform/process.hpp"
#include "tests/fixtures/standin.hpp"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace tivar::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Copied into the private bus's service folder; on a machine without it, start_bus returns an
// error.
constexpr const char* kPrompterService = "/usr/share/dbus-1/services/org.gnome.keyring.SystemPrompter.service";

// Starts `args` with `env` ("NAME=value") over this process's environment, `input` on its
// standard input and its output appended to `log`; the pid, 0 when it could not start.
pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& input,
            const std::string& log, int* out_fd = nullptr) {
  std::vector<std::string> vars(env);
  for (char** e = environ; *e; ++e) vars.emplace_back(*e);  // getenv takes the first of a name
  // These hold pointers into the strings of vars and argv_s, so neither vector may change between
  // here and the spawn. Both lists must end in a null pointer.
  std::vector<char*> envp, argv;
  for (auto& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_s(args);
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);

  int in[2], out[2] = {-1, -1};
  // Close-on-exec keeps the pipe's own descriptors out of the child. If it inherited the write end
  // of its input, it would never see that input end. The copies made by dup2 below do not carry
  // the flag and stay open.
  if (::pipe2(in, O_CLOEXEC) != 0) return 0;
  if (out_fd && ::pipe2(out, O_CLOEXEC) != 0) return 0;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // Actions run in the order they were added, so this replaces the log just opened as standard
  // output; standard error still goes to the log.
  if (out_fd) posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  pid_t pid = 0;
  // Failure is reported by the return value, not by errno, and becomes the pid 0 that callers test
  // for.
  if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&fa);
  ::close(in[0]);
  (void)!::write(in[1], input.data(), input.size());
  ::close(in[1]);
  // With the parent's write end closed, a read from the pipe ends when the child exits instead of
  // blocking for good. The caller owns the read end and has to close it.
  if (out_fd) {
    ::close(out[1]);
    *out_fd = out[0];
  }
  return pid;
}

// SIGCONT goes first because a process stopped by pause_daemon would not act on SIGTERM until
// continued. The pid is set to 0 once the process is reaped, which makes a second call harmless
// and keeps signals from reaching a later process with the same id.
void end(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGCONT);
  ::kill(pid, SIGTERM);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  pid = 0;
}

// Returns what gdbus prints, with its trailing newline, so callers compare against the exact text.
// The 10 second timeout turns a call to a paused daemon into an error instead of a hang.
Result<std::string> gdbus(const std::vector<std::string>& args) {
  std::vector<std::string> all{"call", "--session", "--timeout", "10"};
  all.insert(all.end(), args.begin(), args.end());
  auto run = platform::run_process({.program = "gdbus",
                                    .args = all,
                                    .stdin_mode = platform::Input::null_device,
                                    .stdout_mode = platform::Output::capture,
                                    .stderr_mode = platform::Output::capture});
  if (!run) return err(run.error());
  if (run->exit_code != 0) return err(run->err);
  return run->out;
}

// The property comes back as a variant inside a tuple, hence the brackets in the text. A failed
// call, as before the daemon is on the bus, counts as not unlocked, which makes this fit for
// polling.
bool login_unlocked() {
  auto locked = gdbus({"--dest", "org.freedesktop.secrets", "--object-path", "/org/freedesktop/secrets/collection/login",
                       "--method", "org.freedesktop.DBus.Properties.Get", "org.freedesktop.Secret.Collection", "Locked"});
  return locked && *locked == "(<false>,)\n";
}

// Asks the bus itself rather than the service, so it gets an answer when the service is gone or
// paused.
bool service_on_bus() {
  auto owned = gdbus({"--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus", "--method",
                      "org.freedesktop.DBus.NameHasOwner", "org.freedesktop.secrets"});
  return owned && *owned == "(true,)\n";
}

// A failed run gives the same "" as a search that found nothing.
std::string xdotool(const std::vector<std::string>& args) {
  auto run = platform::run_process({.program = "xdotool",
                                    .args = args,
                                    .stdin_mode = platform::Input::null_device,
                                    .stdout_mode = platform::Output::capture,
                                    .stderr_mode = platform::Output::null_device});
  return run && run->exit_code == 0 ? run->out : "";
}

// The window of an unlock prompt on screen, "" when there is none.
std::string prompt_window() {
  std::string ids = xdotool({"search", "--onlyvisible", "--class", "gcr-prompter"});
  // The search prints one id per line and the first is taken: "111\n222\n" gives "111". Without a
  // newline, find returns npos and the whole text is kept, so "" stays "".
  return ids.substr(0, ids.find('\n'));
}

}  // namespace

// The directory must be new, since copy_file reports an error when the service file is already
// there. Its path must also be short, because with "/bus" added it has to fit into a Unix socket
// address, 108 bytes on Linux.
Result<Keyring> start_bus(const std::string& dir) {
  Keyring keyring{dir};
  fs::create_directories(fs::path(dir) / "services");
  // Only the prompter can be started on this bus: the Secret Service is the test's to start.
  std::error_code ec;
  fs::copy_file(kPrompterService, fs::path(dir) / "services" / fs::path(kPrompterService).filename(), ec);
  if (ec) return err("no unlock prompter: " + ec.message());
  // The stream is a temporary, so the file is complete and closed at the end of this statement,
  // before the bus daemon reads it.
  std::ofstream(fs::path(dir) / "bus.conf")
      << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig><type>session</type><listen>unix:path="
      << dir << "/bus</listen><auth>EXTERNAL</auth><servicedir>" << dir
      << "/services</servicedir>\n"
         "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
         "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
  int out = -1;
  // --nofork keeps the returned pid that of the bus itself, so end() can signal it and wait for
  // it. The address goes to descriptor 1, which is the pipe here, not the log.
  keyring.bus = spawn({"dbus-daemon", "--config-file=" + dir + "/bus.conf", "--nofork", "--print-address=1"}, {}, "",
                      dir + "/bus.log", &out);
  if (keyring.bus == 0) return err("dbus-daemon did not start");
  // It prints its address once it listens.
  char c = 0;
  std::string address;
  while (::read(out, &c, 1) == 1 && c != '\n') address += c;
  ::close(out);
  // The read loop also stops when the daemon exits early, which leaves the address empty.
  if (address.empty()) return err("dbus-daemon did not come up; see " + dir + "/bus.log");
  if (auto set = platform::env_set("DBUS_SESSION_BUS_ADDRESS", address); !set) return err(set.error());
  return keyring;
}

// The password travels over standard input, where --unlock reads it. The data folder outlives the
// daemon, so a restart in the same directory finds the earlier items.
Status<> start_daemon(Keyring& keyring) {
  fs::create_directories(fs::path(keyring.dir) / "data");
  fs::create_directories(fs::path(keyring.dir) / "run");
  fs::permissions(fs::path(keyring.dir) / "run", fs::perms::owner_all);
  // A runtime and data folder of its own: the sandbox's keyring must not be found and joined.
  keyring.daemon = spawn({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
                         {"XDG_RUNTIME_DIR=" + keyring.dir + "/run", "XDG_DATA_HOME=" + keyring.dir + "/data"},
                         kKeyringPassword, keyring.dir + "/keyring.log");
  if (keyring.daemon == 0) return err("gnome-keyring-daemon did not start");
  // A running process is not enough: it must have taken its bus name and opened the collection.
  // When this fails the pid is already in the Keyring, so stop_daemon can still end it.
  if (!standin::wait_until(login_unlocked, 60s, 50ms)) return err("the login collection did not come up unlocked");
  return ok_status();
}

void stop_daemon(Keyring& keyring) {
  end(keyring.daemon);
  // The bus lets go of the name a moment after the process has gone.
  (void)standin::wait_until([] { return !service_on_bus(); }, 30s, 20ms);
}

void stop_bus(Keyring& keyring) {
  // The daemon goes first, as stop_daemon has to ask the bus whether the name was released.
  stop_daemon(keyring);
  end(keyring.bus);
}

void pause_daemon(const Keyring& keyring) {
  // The check matters: kill with pid 0 signals the caller's whole process group and would stop the
  // test itself.
  if (keyring.daemon > 0) ::kill(keyring.daemon, SIGSTOP);
}
void resume_daemon(const Keyring& keyring) {
  if (keyring.daemon > 0) ::kill(keyring.daemon, SIGCONT);
}

Status<> lock_login() {
  auto locked = gdbus({"--dest", "org.freedesktop.secrets", "--object-path", "/org/freedesktop/secrets", "--method",
                       "org.freedesktop.Secret.Service.Lock", "['/org/freedesktop/secrets/collection/login']"});
  // Only a failed call is an error; the reply's contents are not examined.
  if (!locked) return err(locked.error());
  return ok_status();
}

Result<int> shared_items();

Status<> store_shared_item(const std::string& text, bool with_schema) {
  std::vector<std::string> args{"secret-tool", "store", "--label=test", "service", "ir.tivar.desktop.signin",
                                "account", "shared"};
  // An extra attribute on the item; lookups by service and account match with it or without it.
  if (with_schema) args.insert(args.end(), {"xdg:schema", "ir.tivar.desktop.signin"});
  pid_t pid = spawn(args, {}, text, "/dev/null");
  if (pid == 0) return err("secret-tool did not start");
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Only a normal exit with code 0 counts; a tool killed by a signal is a failure too.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return err("secret-tool store failed");
  return ok_status();
}

Status<> clear_shared_items() {
  auto run = platform::run_process({.program = "secret-tool",
                                    .args = {"clear", "service", "ir.tivar.desktop.signin", "account", "shared"},
                                    .stdin_mode = platform::Input::null_device,
                                    .stdout_mode = platform::Output::null_device,
                                    .stderr_mode = platform::Output::capture});
  if (!run) return err(run.error());
  // It fails when there was nothing to clear; what counts is that nothing is left.
  auto left = shared_items();
  if (!left) return err(left.error());
  // An item in a locked collection is not cleared but is still counted, so it ends here as an
  // error.
  if (*left != 0) return err("secret-tool clear left items: " + run->err);
  return ok_status();
}

Result<std::optional<std::string>> shared_secret() {
  auto run = platform::run_process({.program = "secret-tool",
                                    .args = {"lookup", "service", "ir.tivar.desktop.signin", "account", "shared"},
                                    .stdin_mode = platform::Input::null_device,
                                    .stdout_mode = platform::Output::capture,
                                    .stderr_mode = platform::Output::capture});
  if (!run) return err(run.error());
  // secret-tool exits with a failure code when nothing matches, too. Silence on standard error
  // means there is no such item, which is a success with an empty optional; a message there means
  // a real error.
  if (run->exit_code != 0) {
    if (!run->err.empty()) return err(run->err);
    return std::optional<std::string>{};
  }
  return std::optional<std::string>{run->out};
}

Result<int> shared_items() {
  auto found = gdbus({"--dest", "org.freedesktop.secrets", "--object-path", "/org/freedesktop/secrets", "--method",
                      "org.freedesktop.Secret.Service.SearchItems",
                      "{'service': 'ir.tivar.desktop.signin', 'account': 'shared'}"});
  if (!found) return err(found.error());
  int count = 0;
  // The reply holds two lists of object paths, unlocked and locked, and both are counted by text.
  // Each path is printed in quotes, so "([objectpath '/org/x/1', '/org/x/2'], @ao [])" gives 2;
  // the word objectpath would not do, as it stands only before the first path of a list.
  for (auto at = found->find("'/org/"); at != std::string::npos; at = found->find("'/org/", at + 1)) ++count;
  return count;
}

PromptAnswerer::PromptAnswerer(Answer answer) {
  // answer is captured by value because the parameter is gone once the constructor returns, while
  // the thread runs on. The captured this is why the type cannot be copied.
  thread = std::thread([this, answer] {
    // Checked only between rounds, so stop() may have to wait for a prompt in progress, including
    // the 3 second wait below.
    while (!stopping) {
      std::string window = prompt_window();
      if (window.empty()) {
        std::this_thread::sleep_for(50ms);
        continue;
      }
      // Keys typed before the prompt takes them are lost; then the prompt stays and is tried again.
      xdotool({"mousemove", "--window", window, "20", "20"});
      if (answer == Answer::password) {
        // Clears whatever an earlier try left in the field; otherwise a second try would add the
        // password to a partly typed one.
        xdotool({"key", "--clearmodifiers", "ctrl+a", "BackSpace"});
        xdotool({"type", "--delay", "20", kKeyringPassword});
        xdotool({"key", "Return"});
      } else {
        xdotool({"key", "Escape"});
      }
      // Counts a prompt only once its window is gone. One that is still there after 3 seconds is
      // not counted and gets another try in the next round.
      if (standin::wait_until([] { return prompt_window().empty(); }, 3s, 50ms)) ++answered;
    }
  });
}

// Destroying a std::thread that is still joinable terminates the program, so the destructor has to
// join it.
PromptAnswerer::~PromptAnswerer() { stop(); }

int PromptAnswerer::stop() {
  stopping = true;
  // The join makes the count final before it is read. A second call, such as the destructor's
  // after an explicit stop(), finds nothing to join and returns the same number.
  if (thread.joinable()) thread.join();
  return answered;
}

}  // namespace tivar::testing
