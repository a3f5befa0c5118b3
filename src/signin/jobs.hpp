// The blocking jobs of the sign-in commands: each builds its own context, does its work under
// the device lock where it changes the shared record, and writes one log line.
#pragma once

#include <string>

#include "platform/result.hpp"
#include "tivar/signin/error.hpp"

namespace tivar::shell {

using JobResult = Result<bool, signin::SigninError>;

// Turns a page's fresh access token into the shared record. True or an error.
JobResult mint_task(const std::string& dir, const std::string& access);

// Adopts the sign-in handed over as a ticket. True or an error.
JobResult adopt_task(const std::string& dir, const std::string& ticket);

// Signs out everywhere. Whether a record existed, or an error.
JobResult forget_task(const std::string& dir);

}  // namespace tivar::shell
