// Windows handles: one that closes itself, and writing a whole buffer to one. The Windows
// counterpart of fd.hpp.
#pragma once

#include <windows.h>

#include <string_view>
#include <utility>

#include "platform/result.hpp"

namespace tivar::platform {

// Holds one handle, or none (null or INVALID_HANDLE_VALUE, as the call that made it says
// failure), and closes it when it goes.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE h) : h_(h) {}
  UniqueHandle(UniqueHandle&& other) noexcept : h_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    reset(other.release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { reset(); }

  HANDLE get() const { return h_; }
  bool is_open() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
  HANDLE release() { return std::exchange(h_, nullptr); }
  void reset(HANDLE h = nullptr);

 private:
  HANDLE h_ = nullptr;
};

// Every byte, continuing after short writes. Errors: the system's failure text, or "failed
// to write whole buffer" when a write takes nothing.
Status<> write_all(HANDLE h, std::string_view bytes);

}  // namespace tivar::platform
