#pragma once
// What main() of a test executable does: a Qt application for the widget tests (offscreen unless
// the environment chose a platform), then every case.
namespace test_support {

// set_up: Qt as every program of ours sets it up; false for a host that never did.
int run_all_tests(int argc, char** argv, bool set_up);

}  // namespace test_support
