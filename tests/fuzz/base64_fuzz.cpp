// The update chunk's base64 decoding: the check agrees with the decoding, and what decodes
// comes back unchanged through the standard encoding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <glib.h>
#include <string>

#include "platform/base64.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto fresh = tivar::platform::decode_base64(text);
  if (fresh.ok() != tivar::platform::is_base64(text)) std::abort();
  if (!fresh.ok()) return 0;
  gchar* again = g_base64_encode(reinterpret_cast<const guchar*>(fresh->data()), fresh->size());
  auto round = tivar::platform::decode_base64(again);
  g_free(again);
  if (!round.ok() || *round != *fresh) std::abort();
  return 0;
}
