// Start-up: what main decides before the framework takes the main thread.
#pragma once

#include <string>
#include <vector>

namespace tivar::shell {

enum class StartMode { signin_state, signout, windowed };

// The whole argument list, program path included, is scanned; only whole, exact matches
// count, and the state query wins over the sign-out.
StartMode scan_switches(const std::vector<std::string>& args);

// Sets the variable to "1"; a failure is fatal.
void set_env_to_one(const std::string& name);

// Both rendering variables get "1" when absent; a present value, empty included, stays.
void apply_environment_defaults();

// "ژیلو" for a Persian user interface (any sub-language), else "Pelk".
std::string display_name_for(unsigned langid);
std::string app_display_name();

}  // namespace tivar::shell
