#include "platform/ui_language.hpp"

#include "platform/env.hpp"

namespace tivar::platform {

std::uint16_t user_ui_langid() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    auto v = env_raw(name);
    if (v && !v->empty()) return langid_from_locale(*v);
  }
  return kLangidEnUs;
}

}  // namespace tivar::platform
