// signin_lock_worker DIR ROUNDS
// Each round: take DIR's device lock, check that nobody else is inside (a marker file
// made with create-new), bump the number in DIR/counter, release. Exit 0 when every round
// went through alone; 1 when two holders overlapped; 2 when the lock timed out.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>

#include "tivar/signin/lock.hpp"

int main(int argc, char** argv) {
  if (argc != 3) return 64;
  std::string dir = argv[1];
  int rounds = std::atoi(argv[2]);
  for (int i = 0; i < rounds; ++i) {
    auto lock = tivar::signin::acquire_lock(dir, std::chrono::seconds(60));
    if (!lock) return 2;
    std::string inside = dir + "/inside";
    int marker = ::open(inside.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (marker < 0) return 1;
    ::close(marker);
    long count = 0;
    {
      std::ifstream in(dir + "/counter");
      in >> count;
    }
    std::ofstream(dir + "/counter", std::ios::trunc) << count + 1 << "\n";
    ::unlink(inside.c_str());
  }
  return 0;
}
