#pragma once
// Runs part of a case in a new run of the test program: for what a program does once a run.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace test_support {

// The child's failures, on its stderr for the parent to show, and its end.
[[noreturn]] inline void end_fresh_program()
{
    const testing::TestResult& result =
        *testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int i = 0; i < result.total_part_count(); ++i) {
        const testing::TestPartResult& part = result.GetTestPartResult(i);
        if (part.failed())
            std::fprintf(stderr, "%s:%d: %s\n", part.file_name() ? part.file_name() : "?",
                         part.line_number(), part.message());
    }
    std::fflush(nullptr);
    std::_Exit(result.Failed() ? 1 : 0);
}

// Runs body in the test executable started again for this case alone (the case runs up to here
// there too), and fails with what body found there.
inline void in_a_fresh_program(const std::function<void()>& body)
{
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            body();
            end_fresh_program();
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace test_support
