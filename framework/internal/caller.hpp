// Who called, as the access check wants it.
#pragma once

#include <string>

#include "manifest/access_check.hpp"

namespace tivar::fw {

// Own pages (the app scheme) are local; everything else is remote with its parsed parts. An
// address that does not parse is a remote page with no parts, which no grant admits.
manifest::CallerPage caller_page(const std::string& document_url);

}  // namespace tivar::fw
