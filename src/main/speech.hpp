// Speech commands: the shell speaks through the outside tool "spd-say" and only when
// "which" finds it. The invoke handler reads the arguments and calls these.
#pragma once

#include <optional>
#include <string>

#include "platform/result.hpp"

namespace tivar::shell {

inline constexpr const char* kSpeechTool = "spd-say";
inline constexpr size_t kMaxSpokenChars = 400;

// "spd-say" when `which spd-say` ends with code 0; asked anew at every call.
std::optional<std::string> spd_say_available();

// Probed once in the life of the process; later calls answer from the kept flags, so a
// tool installed or removed afterwards does not change the answer.
bool tts_available();

// Speaks the first 400 characters of `text` and does not wait for the tool. Errors:
// "no tts backend", or the text of a failed start. `rate` as read from JSON (absent: 1.0).
Status<> tts_speak(const std::string& text, const std::optional<std::string>& lang,
                   std::optional<double> rate);

// Cancels what is being spoken; never an error.
void tts_stop();

// The tool's "-r" value: the rate clamped to 0.1..2.0, as a percentage from normal speed.
std::string speech_rate_percent(float rate);

// The part of a language tag before its first "-" or "_".
std::string speech_language_prefix(const std::string& lang);

// The first `max_chars` Unicode scalar values of a UTF-8 text.
std::string cut_to_chars(const std::string& text, size_t max_chars);

}  // namespace tivar::shell
