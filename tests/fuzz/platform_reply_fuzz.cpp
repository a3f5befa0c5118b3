// The platform's JSON replies as the sign-in reads them: the status decides refused,
// unavailable or a body to read; an accepted body is one JSON value that serialises and
// reads back as itself.
//   input: one byte picking the status, one byte whose low bit says the body is complete,
//   then the body
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tivar/signin/net.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace signin = tivar::signin;
  static constexpr long kStatuses[] = {200, 201, 204, 299, 0, 100, 199, 300, 302, 400, 401, 403, 404, 500, 503};
  if (size < 2) return 0;
  signin::HttpReply reply;
  reply.status = kStatuses[data[0] % (sizeof kStatuses / sizeof kStatuses[0])];
  reply.body_complete = (data[1] & 1) != 0;
  reply.body.assign(reinterpret_cast<const char*>(data + 2), size - 2);

  auto value = signin::read_json(reply);
  const bool success = reply.status >= 200 && reply.status <= 299;
  if (reply.status == 401 || reply.status == 403) {
    if (value || value.error() != signin::NetErrorKind::refused) std::abort();
    return 0;
  }
  if (!success) {
    if (value || value.error() != signin::NetErrorKind::unavailable) std::abort();
    return 0;
  }
  if (!reply.body_complete) {
    if (value || value.error() != signin::NetErrorKind::bad_reply) std::abort();
    return 0;
  }
  if (!value) {
    if (value.error() != signin::NetErrorKind::bad_reply) std::abort();
    return 0;
  }
  signin::HttpReply again{reply.status, value->dump(), true};
  auto reread = signin::read_json(again);
  if (!reread || *reread != *value || reread->dump() != again.body) std::abort();
  return 0;
}
