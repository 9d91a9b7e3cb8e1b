// The fuzz targets' scratch copies when a signal interrupts them: the
// copy is made again instead of ending the fuzzing run. A signal is played
// here by this test's own open(), which fails with EINTR for the scratch
// files a given number of times before it lets the system's run.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/support/scratch_database.h"
#include "platform/db/recordset.h"

namespace {

std::atomic<int> g_interruptions{0};
std::atomic<int> g_interrupted{0};
// Only the scratch folder's files are interrupted.
constexpr const char* kScratch = "vx-fuzz-";

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  using Open = int (*)(const char*, int, ...);
  static const Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  if (std::strstr(path, kScratch) && g_interruptions.load() > 0) {
    --g_interruptions;
    ++g_interrupted;
    errno = EINTR;
    return -1;
  }
  return real(path, flags, mode);
}

namespace vx::fuzz {
namespace {

namespace fs = std::filesystem;

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ScratchCopies, ACopyInterruptedByASignalIsMadeAgain) {
  ScratchDatabase& scratch = ScratchDatabase::Get();
  const std::string first = scratch.FreshCopy();
  const std::string whole = Bytes(first);
  ASSERT_FALSE(whole.empty());

  for (int times : {1, 3, 20}) {
    SCOPED_TRACE(times);
    g_interrupted = 0;
    g_interruptions = times;
    const std::string copy = scratch.FreshCopy();
    g_interruptions = 0;
    EXPECT_EQ(g_interrupted.load(), times) << "the copy was interrupted";
    EXPECT_EQ(Bytes(copy), whole) << "and made whole again";
  }

  // The work file, made afresh after an input that got past its
  // transaction, is copied the same way.
  db::Database& db = scratch.Begin();
  db.CommitTrans();
  g_interrupted = 0;
  g_interruptions = 2;
  scratch.End();
  g_interruptions = 0;
  EXPECT_EQ(g_interrupted.load(), 2);
  db::Database& again = scratch.Begin();
  EXPECT_NO_THROW(ReadAll(again, "SELECT * FROM PCNDB"));
  scratch.End();
}

TEST(ScratchCopies, AFailureOtherThanAnInterruptionIsNotRetried) {
  std::error_code ec;
  const std::string missing = (fs::temp_directory_path() / "vx-no-such-file.qdx").string();
  CopyFile(missing, (fs::temp_directory_path() / "vx-no-such-copy.qdx").string(), ec);
  EXPECT_TRUE(ec);
  EXPECT_NE(ec, std::errc::interrupted);
}

}  // namespace
}  // namespace vx::fuzz
