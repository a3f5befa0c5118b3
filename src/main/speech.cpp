#include "src/main/speech.hpp"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "platform/process.hpp"

namespace tivar::shell {
namespace {

using platform::Output;

// The commands run on the event-loop thread; atomics keep it sound should that change.
std::atomic<bool> g_probed{false};
std::atomic<bool> g_available{false};

// Rounds to nearest like a C++ conversion would, without the undefined behaviour of a
// double beyond float's range.
float nearest_float(double d) {
  constexpr double kOverflow = 0x1.ffffffp127;  // halfway between FLT_MAX and 2^128
  if (std::isnan(d)) return std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  if (std::fabs(d) >= kOverflow) return d > 0 ? kInf : -kInf;
  return static_cast<float>(d);
}

bool only_white_space(const std::string& text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < length) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0 || !u_isUWhiteSpace(c)) return false;
  }
  return true;
}

// Cancels what the speech service is saying; whether that worked does not matter.
void cancel_speech() {
  (void)platform::run_process({.program = kSpeechTool,
                               .args = {"-C"},
                               .stdout_mode = Output::inherit,
                               .stderr_mode = Output::inherit,
                               .wait = true});
}

}  // namespace

std::optional<std::string> spd_say_available() {
  auto run = platform::run_process({.program = "which",
                                    .args = {kSpeechTool},
                                    .stdout_mode = Output::null_device,
                                    .stderr_mode = Output::null_device,
                                    .wait = true});
  if (run && run->exit_code == 0) return std::string(kSpeechTool);
  return std::nullopt;
}

bool tts_available() {
  if (!g_probed.load()) {
    g_available.store(spd_say_available().has_value());
    g_probed.store(true);
  }
  return g_available.load();
}

void tts_stop() {
  if (!spd_say_available()) return;
  cancel_speech();
}

Status<> tts_speak(const std::string& text, const std::optional<std::string>& lang,
                   std::optional<double> rate) {
  const float r = rate ? nearest_float(*rate) : 1.0f;
  if (!spd_say_available()) return err("no tts backend");
  std::string cut = cut_to_chars(text, kMaxSpokenChars);
  if (only_white_space(cut)) return ok_status();

  cancel_speech();
  std::vector<std::string> args = {"-r", speech_rate_percent(r)};
  if (lang) {
    args.push_back("-l");
    args.push_back(speech_language_prefix(*lang));
  }
  // The page's text never reads as an option of the tool, whatever it starts with.
  args.push_back("--");
  args.push_back(std::move(cut));
  auto run = platform::run_process({.program = kSpeechTool,
                                    .args = std::move(args),
                                    .stdout_mode = Output::null_device,
                                    .stderr_mode = Output::null_device,
                                    .wait = false});
  if (!run) return err(run.error());
  return ok_status();
}

std::string speech_rate_percent(float rate) {
  // NaN fails both comparisons and passes unchanged; the conversion below makes it 0.
  if (rate < 0.1f) rate = 0.1f;
  if (rate > 2.0f) rate = 2.0f;
  const float scaled = std::round((rate - 1.0f) * 100.0f);  // halves away from zero
  int32_t whole = 0;
  if (std::isnan(scaled)) {
    whole = 0;
  } else if (scaled >= 2147483648.0f) {
    whole = std::numeric_limits<int32_t>::max();
  } else if (scaled < -2147483648.0f) {
    whole = std::numeric_limits<int32_t>::min();
  } else {
    whole = static_cast<int32_t>(scaled);
  }
  if (whole < -100) whole = -100;
  if (whole > 100) whole = 100;
  return std::to_string(whole);
}

std::string speech_language_prefix(const std::string& lang) {
  return lang.substr(0, lang.find_first_of("-_"));
}

std::string cut_to_chars(const std::string& text, size_t max_chars) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Count lead bytes; the cut falls in front of the first character past the limit.
    if ((static_cast<unsigned char>(text[i]) & 0xc0) != 0x80) {
      if (chars == max_chars) return text.substr(0, i);
      ++chars;
    }
  }
  return text;
}

}  // namespace tivar::shell
