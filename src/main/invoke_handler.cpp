#include "src/main/invoke_handler.hpp"

#include <string_view>

#include "framework/tasks.hpp"
#include "src/main/app_commands.hpp"
#include "src/main/speech_commands.hpp"
#include "src/main/updater.hpp"
#include "src/main/window_commands.hpp"
#include "src/signin/signin_commands.hpp"

namespace tivar::shell {
namespace {

enum class Cmd {
  none,
  tts_stop,
  tts_speak,
  tts_available,
  app_ready,
  gate,
  open_app_window,
  window_ctl,
  open_window,
  update_begin,
  update_chunk,
  update_install,
  signin_state,
  signin_mint,
  signin_share,
  signin_forget,
  signin_forget_here,
};

// A length test first, then at most four comparisons against constant names.
Cmd select(std::string_view n) {
  switch (n.size()) {
    case 8: return n == "tts_stop" ? Cmd::tts_stop : Cmd::none;
    case 9: return n == "tts_speak" ? Cmd::tts_speak : Cmd::none;
    case 13: return n == "tts_available" ? Cmd::tts_available : Cmd::none;
    case 15:
      if (n == "tivar_app_ready") return Cmd::app_ready;
      if (n == "tivar_gate_open" || n == "tivar_gate_show") return Cmd::gate;
      return Cmd::none;
    case 16: return n == "tivar_window_ctl" ? Cmd::window_ctl : Cmd::none;
    case 17:
      if (n == "tivar_open_window") return Cmd::open_window;
      return n == "tivar_signin_mint" ? Cmd::signin_mint : Cmd::none;
    case 18:
      if (n == "tivar_update_begin") return Cmd::update_begin;
      if (n == "tivar_update_chunk") return Cmd::update_chunk;
      if (n == "tivar_signin_state") return Cmd::signin_state;
      return n == "tivar_signin_share" ? Cmd::signin_share : Cmd::none;
    case 19: return n == "tivar_signin_forget" ? Cmd::signin_forget : Cmd::none;
    case 20: return n == "tivar_update_install" ? Cmd::update_install : Cmd::none;
    case 21: return n == "tivar_open_app_window" ? Cmd::open_app_window : Cmd::none;
    case 24: return n == "tivar_signin_forget_here" ? Cmd::signin_forget_here : Cmd::none;
    default: return Cmd::none;
  }
}

}  // namespace

bool invoke_handler(fw::Call& call) {
  switch (select(call.command)) {
    case Cmd::none: return false;
    case Cmd::tts_stop: tts_stop_command(call); break;
    case Cmd::tts_speak: tts_speak_command(call); break;
    case Cmd::tts_available: tts_available_command(call); break;
    case Cmd::app_ready: tivar_app_ready(call); break;
    case Cmd::gate: tivar_gate(call); break;
    case Cmd::open_app_window: tivar_open_app_window(call); break;
    case Cmd::update_begin: tivar_update_begin(call); break;
    case Cmd::update_chunk: tivar_update_chunk(call); break;
    case Cmd::update_install: tivar_update_install(call); break;
    case Cmd::window_ctl: tivar_window_ctl(call); break;
    case Cmd::open_window: tivar_open_window(call); break;
    case Cmd::signin_state: tivar_signin_state(call); break;
    case Cmd::signin_mint: tivar_signin_mint(call); break;
    case Cmd::signin_share: tivar_signin_share(call); break;
    case Cmd::signin_forget: tivar_signin_forget(call); break;
    case Cmd::signin_forget_here: tivar_signin_forget_here(call); break;
  }
  return true;
}

}  // namespace tivar::shell
