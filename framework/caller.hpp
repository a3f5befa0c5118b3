// Internal: who called, as the access check wants it.
#pragma once

#include <optional>
#include <string>

#include "manifest/access_check.hpp"

namespace tivar::fw {

struct Call;

// Own pages (the app scheme) are local; everything else is remote with its parsed parts. An
// address that does not parse is a remote page with no parts, which no grant admits.
manifest::CallerPage caller_page(const std::string& document_url);

// The access check of a call from `page` (caller_page of its document): nothing when the call
// is admitted, else its refusal.
std::optional<std::string> refuse_caller(const Call& call, const manifest::CallerPage& page);

// The framework's commands or the shell's handler, after the access check; exactly one answer.
void run_call(Call& call);

}  // namespace tivar::fw
