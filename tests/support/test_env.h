// Facts about the test run that shape how much work a test does.
#pragma once

#include <cstdlib>

// True in the sanitizer run (TOLVANE_TEST_QUICK set): deep perft and long games shrink.
inline bool QuickTests() { return std::getenv("TOLVANE_TEST_QUICK") != nullptr; }
