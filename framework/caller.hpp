// Internal: who called, as the access check wants it.
#pragma once

#include <string>

#include "manifest/access_check.hpp"

namespace tivar::fw {

struct Call;

// Own pages (the app scheme) are local; everything else is remote with its parsed parts. An
// address that does not parse is a remote page with no parts, which no grant admits.
manifest::CallerPage caller_page(const std::string& frame_url);

// Access check, then the framework's commands or the shell's handler; exactly one answer.
void dispatch_call(Call& call);

}  // namespace tivar::fw
