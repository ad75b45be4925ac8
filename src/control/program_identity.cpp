/*
 * Holds the one identity record that navigation and program initialisation share.
 */
#include "control/program_identity.h"

namespace {
ProgramIdentity g_program_identity;
}

ProgramIdentity& program_identity() { return g_program_identity; }
