// A code under test that leaves through exit() (a fatal end, a file that
// cannot be opened, the navigation's way out) ends the whole test program
// in the middle of a test: gtest prints nothing more, and the exit status 0
// would count as a pass. After guard_exits_inside_tests(), such an end
// fails instead, naming the test. Only the process that called it is
// guarded: a forked station or a death test's child ends as it will.
#pragma once

void guard_exits_inside_tests();
