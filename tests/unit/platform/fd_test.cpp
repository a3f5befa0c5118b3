#include "platform/fd.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace tivar::platform {
namespace {

bool is_open_descriptor(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

struct Pipe {
  UniqueFd read, write;
  Pipe() {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    read.reset(fds[0]);
    write.reset(fds[1]);
  }
};

TEST(UniqueFd, ClosesWhatItHoldsWhenItGoesAndAfterAMove) {
  Pipe p;
  const int fd = p.read.get();
  {
    UniqueFd moved = std::move(p.read);
    EXPECT_FALSE(p.read.is_open());
    EXPECT_EQ(moved.get(), fd);
    EXPECT_TRUE(is_open_descriptor(fd));
  }
  EXPECT_FALSE(is_open_descriptor(fd));
}

TEST(UniqueFd, CloseReportsTheSystemsFailure) {
  Pipe p;
  EXPECT_TRUE(p.read.close());
  EXPECT_FALSE(p.read.is_open());
  EXPECT_TRUE(p.read.close());  // nothing held: nothing to fail

  ASSERT_EQ(::close(p.write.get()), 0);  // closed behind its back
  auto closed = p.write.close();
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error(), "Bad file descriptor (os error 9)");
}

TEST(WriteAll, PutsEveryByteOfABufferLargerThanThePipeThrough) {
  Pipe p;
  // Far more than a pipe holds: the writer waits on the reader many times over.
  const std::string bytes(4 << 20, 'x');
  std::string got;
  std::thread reader([&] {
    char buf[65536];
    for (ssize_t n; (n = ::read(p.read.get(), buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
  });
  auto wrote = write_all(p.write.get(), bytes);
  p.write.reset();
  reader.join();
  EXPECT_TRUE(wrote) << (wrote ? "" : wrote.error());
  EXPECT_EQ(got.size(), bytes.size());
  EXPECT_EQ(got, bytes);
}

TEST(WriteAll, FailsWithTheSystemsTextWhenNoOneReads) {
  auto previous = std::signal(SIGPIPE, SIG_IGN);
  Pipe p;
  p.read.reset();
  auto wrote = write_all(p.write.get(), "lost");
  std::signal(SIGPIPE, previous);
  ASSERT_FALSE(wrote);
  EXPECT_EQ(wrote.error(), "Broken pipe (os error 32)");
}

}  // namespace
}  // namespace tivar::platform
