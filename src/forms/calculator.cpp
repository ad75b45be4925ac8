#include "forms/calculator.h"

// Placeholder until the full calculator replaces it: it leaves the result as it is, as Q does.
int16_t calculator(std::span<char> /*result*/, int16_t /*length*/) { return 0; }
