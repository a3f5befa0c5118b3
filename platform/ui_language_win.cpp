#include <windows.h>

#include "platform/ui_language.hpp"

namespace tivar::platform {

std::uint16_t user_ui_langid() { return GetUserDefaultUILanguage(); }

}  // namespace tivar::platform
