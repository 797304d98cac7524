/*
 * Tests DynamicLibrary against a library present on the platform: loading it, finding an entry,
 * moving it and unloading it. Also checks that each kind of failed load leaves the object unloaded
 * and gives a reason.
 */
#include "zelplat/dynlib.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "zeltest/tempdir.h"

namespace {

#if defined(_WIN32)
const char kSystemLibrary[] = "kernel32.dll";
const char kEntry[] = "GetTickCount";
#else
// A library and an entry point the test expects every POSIX system it runs on to have.
const char kSystemLibrary[] = "libm.so.6";
const char kEntry[] = "cos";
#endif

TEST(DynamicLibrary, LoadsFindsAndUnloads) {
  zelplat::DynamicLibrary library;
  EXPECT_FALSE(library.Loaded());
  EXPECT_EQ(library.Find(kEntry), nullptr);
  ASSERT_TRUE(library.Load(kSystemLibrary));  // a bare name: the system's places for libraries
  EXPECT_NE(library.Find(kEntry), nullptr);
  EXPECT_EQ(library.Find("zelplat_no_such_entry"), nullptr);
  EXPECT_EQ(library.Find(nullptr), nullptr);

  zelplat::DynamicLibrary moved(std::move(library));
  // The moved-from object no longer counts as loaded, and the new one can still find entries.
  EXPECT_FALSE(library.Loaded());
  EXPECT_NE(moved.Find(kEntry), nullptr);
  moved.Unload();
  EXPECT_FALSE(moved.Loaded());
}

TEST(DynamicLibrary, FailsWithTheSystemsReason) {
  zeltest::TempDir dir;
  dir.Write("notalibrary.dll", "text, no library");
  // A path that does not exist, a file that is not a library, and a bare name found nowhere.
  const std::string names[] = {dir.File("missing.dll"), dir.File("notalibrary.dll"), "zelplat_no_such_library.dll"};
  for (const std::string &name : names) {
    SCOPED_TRACE(name);
    zelplat::DynamicLibrary library;
    std::string error;
    EXPECT_FALSE(library.Load(name, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(library.Loaded());
  }
}

}  // namespace
