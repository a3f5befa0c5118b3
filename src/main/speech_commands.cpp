#include "src/main/speech_commands.hpp"

#include "src/main/speech.hpp"

namespace tivar::shell {

void tts_stop_command(fw::Call& call) {
  tts_stop();
  fw::reply_ok(call.reply, nullptr);
}

void tts_speak_command(fw::Call& call) {
  auto text = fw::arg_string(call, "text");
  if (!text) return fw::reply_error(call.reply, text.error());
  auto lang = fw::arg_opt_string(call, "lang");
  if (!lang) return fw::reply_error(call.reply, lang.error());
  auto rate = fw::arg_opt_number(call, "rate");
  if (!rate) return fw::reply_error(call.reply, rate.error());
  auto spoken = tts_speak(*text, *lang, *rate);
  if (!spoken) return fw::reply_error(call.reply, spoken.error());
  fw::reply_ok(call.reply, nullptr);
}

void tts_available_command(fw::Call& call) { fw::reply_ok(call.reply, tts_available()); }

}  // namespace tivar::shell
