#include "src/signin/switches.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tivar/signin/context.hpp"
#include "tivar/signin/error.hpp"
#include "tivar/signin/sign_out.hpp"
#include "tivar/signin/vault.hpp"

namespace tivar::shell {
namespace {

// Best effort: a stream that is closed or not attached loses the line, never the exit code.
void write_line(std::FILE* stream, const std::string& line) {
  (void)std::fputs(line.c_str(), stream);
  (void)std::fflush(stream);
}

}  // namespace

int run_signin_switch_body(SigninSwitch which) {
  // The switches act even when shared sign-in is off for the windowed shell.
  signin::SigninContext context = signin::make_signin_context();
  if (which == SigninSwitch::state) {
    // A store failure is shown as signed out; its text goes nowhere.
    auto record = signin::read_shared_record(context);
    bool signed_in = record && record->has_value();
    write_line(stdout, std::string("shared sign-in: ") + (signed_in ? "signed in" : "signed out") + "\n");
    return 0;
  }
  auto result = signin::sign_out_everywhere(context);
  if (!result) {
    write_line(stderr, "shared sign-in: sign-out failed (" + signin::signin_error_word(result.error()) + ")\n");
    return 2;
  }
  write_line(stdout, std::string("shared sign-in: signed out (") + (*result ? "record removed" : "no record") + ")\n");
  return 0;
}

void run_signin_switch(SigninSwitch which) {
  // A closed pipe must not turn the exit code into a signal.
  std::signal(SIGPIPE, SIG_IGN);
  int code = run_signin_switch_body(which);
  std::fflush(stdout);
  std::exit(code);
}

}  // namespace tivar::shell
