/*
 * Maps paths to Brotli bytes compiled into the program and unpacks an entry in full on each call,
 * with a fresh decoder and a 4 KiB stack buffer.
 */
#include "manifest/assets.hpp"

#include <brotli/decode.h>

#include <memory>

#include "manifest/embedded.hpp"

namespace tivar::manifest {

AssetTable embedded_assets() {
  AssetTable t;
  t.entries.emplace("/index.html", std::span(embedded::index_html_br, embedded::index_html_br_size));
  return t;
}

std::optional<std::string> get_asset(const AssetTable& table, std::string_view path) {
  // The match is exact: "/" or "index.html" without the slash finds nothing.
  auto it = table.entries.find(path);
  if (it == table.entries.end()) return std::nullopt;
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> dec(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
  if (!dec) return std::nullopt;
  size_t avail_in = it->second.size();
  const uint8_t* next_in = it->second.data();
  std::string out;
  uint8_t buf[4096];
  for (;;) {
    size_t avail_out = sizeof buf;
    uint8_t* next_out = buf;
    // The decoder moves next_in and avail_in itself, so unread input carries over; only a full
    // output buffer sends the loop round again.
    auto rc = BrotliDecoderDecompressStream(dec.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(buf), sizeof buf - avail_out);
    if (rc == BROTLI_DECODER_RESULT_SUCCESS) return out;
    // Truncated or damaged data serves nothing rather than half a page.
    if (rc == BROTLI_DECODER_RESULT_ERROR || rc == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) return std::nullopt;
  }
}

}  // namespace tivar::manifest
