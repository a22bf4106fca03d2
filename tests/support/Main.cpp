// The test programs' main: Google Test's, with every test started from a fresh process's state.

#include "support/ProcessReset.h"

#include <gtest/gtest.h>

namespace {

// Also after each test, once its fixture is gone: what the test created and left in the autorelease pool
// is released then, rather than found unreleased at exit when the test ran last in its process.
class ResetAroundEachTest : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { support::resetProcess(); }
    void OnTestEnd(const testing::TestInfo&) override { support::resetProcess(); }
};

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new ResetAroundEachTest);
    return RUN_ALL_TESTS();
}
