// POSIX file descriptors: one that closes itself, and writing a whole buffer to one.
#pragma once

#include <string_view>
#include <utility>

#include "platform/result.hpp"

namespace tivar::platform {

// Holds one descriptor, or none (-1), and closes it when it goes.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int release() { return std::exchange(fd_, -1); }
  // Closes the one held, if any, ignoring a failure, and holds `fd` instead.
  void reset(int fd = -1);
  // Closes it now and says whether that worked: the last write may fail only here.
  Status<> close();

 private:
  int fd_ = -1;
};

// Every byte, continuing after short writes and interruptions. Errors: the system's failure
// text, or "failed to write whole buffer" when a write takes nothing.
Status<> write_all(int fd, std::string_view bytes);

}  // namespace tivar::platform
