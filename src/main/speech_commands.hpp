// The speech commands as the invoke handler calls them: arguments read by key, then the body.
#pragma once

#include "framework/invoke.hpp"

namespace tivar::shell {

void tts_stop_command(fw::Call& call);
void tts_speak_command(fw::Call& call);
void tts_available_command(fw::Call& call);

}  // namespace tivar::shell
