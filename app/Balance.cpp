/*
 * Answers with one line on stderr and returns 1, ignoring both arguments.
 */
#include "Balance.h"

#include <iostream>

namespace app {

int runBalance(const Options&, const char*) {
    std::cerr << "squadrun: --balance: not built yet\n";
    return 1;
}

} // namespace app
