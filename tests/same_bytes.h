// Comparing outputs that may be megabytes long.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace chess::testing {

/// Success when `actual` and `expected` hold the same bytes; otherwise a
/// failure that names the lengths, the first offset where they differ and a
/// few bytes around it on each side, so that multi-megabyte outputs fail
/// with a line a person can read. Use as EXPECT_TRUE(same_bytes(a, e)).
::testing::AssertionResult same_bytes(const std::string& actual, const std::string& expected);

}  // namespace chess::testing
