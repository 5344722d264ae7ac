// main() of every test executable: a Qt application exists for the widget tests.
#include "tests/support/test_run.h"

int main(int argc, char** argv) { return test_support::run_all_tests(argc, argv, true); }
