/*
 * Checks that SealedBytes holds an exact copy of its bytes in a file that refuses writes and
 * growth, and that adopt accepts such a descriptor but refuses and closes others.
 */
#include "bridge/sealed_bytes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include "temp_folder.h"

namespace kalverin {
namespace {

bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(SealedBytes, KeepsEveryByteAndCannotChange) {
  // The explicit length keeps the zero byte, where a plain literal would end after "a".
  for (const std::string bytes : {std::string("a\0b\xff", 4), std::string(), std::string(300000, 'x')}) {
    const SealedBytes sealed = *SealedBytes::copyOf(bytes);
    EXPECT_EQ(sealed.size(), bytes.size());
    EXPECT_EQ(sealed.view(), bytes);
    EXPECT_LT(::write(sealed.fd(), "z", 1), 0) << "a sealed file takes no writes";
    EXPECT_NE(::ftruncate(sealed.fd(), static_cast<off_t>(bytes.size() + 1)), 0) << "nor grows";
  }
}

TEST(SealedBytes, AdoptsOnlyMemoryFilesSealedAgainstChange) {
  // What the page's process hands over is taken only when it can change under no one.
  const SealedBytes sealed = *SealedBytes::copyOf("page bytes");
  // adopt takes charge of the descriptor it is given, so it gets a duplicate and sealed keeps its
  // own.
  const auto adopted = SealedBytes::adopt(::dup(sealed.fd()));
  ASSERT_TRUE(adopted);
  EXPECT_EQ(adopted->view(), "page bytes");

  testing::TempFolder dir;
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  ::close(pipeEnds[1]);
  // Sealing is permitted here but no seal is set, so being a memory file is not enough.
  const int unsealed = ::memfd_create("unsealed", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  ASSERT_EQ(::write(unsealed, "x", 1), 1);
  const struct {
    const char* what;
    int fd;
  } refused[] = {
      {"an unsealed memory file", unsealed},
      {"a file on disk", ::open(dir.write("f.bin", "on disk").c_str(), O_RDONLY | O_CLOEXEC)},
      {"a pipe", pipeEnds[0]},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    // A failed open would give -1, which would pass both checks below without testing anything.
    ASSERT_GE(c.fd, 0);
    EXPECT_FALSE(SealedBytes::adopt(c.fd));
    EXPECT_FALSE(isOpen(c.fd)) << "a refused descriptor is closed";
  }
}

}  // namespace
}  // namespace kalverin
