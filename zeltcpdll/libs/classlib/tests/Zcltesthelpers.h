// Helpers of the class library tests: thrown texts, and the shared temporary folder and raw
// file bytes.
#pragma once

#include <string>

#include "zeltest/tempdir.h"

namespace zcltest {

// The message text thrown by f, or "<none>".
template <typename F>
std::string ThrownText(F f) {
  try {
    f();
  } catch (const char *text) {
    return text;
  }
  return "<none>";
}

// The folder and file helpers of all tests.
using zeltest::CountEntries;
using zeltest::ReadBytes;
using zeltest::TempDir;
using zeltest::WriteBytes;

}  // namespace zcltest
