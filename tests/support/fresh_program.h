#pragma once
// Runs part of a case in a child process, for what a program does only once a run.
#include <cstdio>
#include <cstdlib>
#include <functional>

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

// Runs body in a child process and fails with what the child found there. Under the death-test
// style "threadsafe" the child is the test executable started again for this case alone (which
// runs the case up to here once more); under "fast" it is a fork of this process, state and all.
inline void in_a_fresh_program(const std::function<void()>& body)
{
    EXPECT_EXIT(
        {
            body();
            end_fresh_program();
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace test_support
