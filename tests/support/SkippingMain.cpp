// The tests' main: as GoogleTest's own, except that a run in which nothing
// failed but something was skipped (a host not installed, no display) exits
// with QV_SKIPPED_EXIT_CODE, which CTest shows as skipped rather than passed.
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const int failed = RUN_ALL_TESTS();
    if (failed != 0)
        return failed;
    return testing::UnitTest::GetInstance()->skipped_test_count() > 0 ? QV_SKIPPED_EXIT_CODE : 0;
}
