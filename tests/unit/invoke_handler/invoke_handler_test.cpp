#include "src/main/invoke_handler.hpp"

#include <gtest/gtest.h>

namespace tivar::shell {
namespace {

// Names the dispatcher must leave to the framework's "Command {} not found": it returns
// false and touches nothing of the call, so no application is needed here.
TEST(InvokeHandler, LeavesEveryNameThatIsNotExactlyServed) {
  const std::string names[] = {
      "ruvo_devtools",   "ruvo_private_window",       "ruvo_set_options",
      "TTS_STOP",        "tts_stop ",                 std::string("tts_stop\0", 9),
      "tts_sto",         "tivar_gate_opeN",           "tivar_gate_shown",
      "tivar_signin_forget_her", "tivar_signin_forget_here ", "tivar_update_ch",
      "plugin:event|listen", "",                      "tivar_open_app_windoW",
      "0123456789",      "0123456789a",               "0123456789ab",
      "0123456789abcd",  "0123456789012345678901",    "01234567890123456789012",
  };
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    fw::Call call;
    call.command = name;
    EXPECT_FALSE(invoke_handler(call));
    EXPECT_EQ(call.reply.s, nullptr);
  }
}

}  // namespace
}  // namespace tivar::shell
