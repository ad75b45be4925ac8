#include "forms/navigation_prompt.h"

// Placeholder until the full navigation prompt replaces it: it answers as Abort does.
int16_t navigation_prompt(int16_t /*on_screen*/) { return 0; }
