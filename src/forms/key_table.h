// Key codes and the decoding of the station's key sequences.
//
// A key read gives a character 0-255 as typed, or a negative logical code
// when the bytes the terminal sent are one of the sixteen key sequences of
// the station configuration. Entry k of the key table takes its sequence
// from slot k of the station record, so the table always follows the
// station that is loaded.
#pragma once

#include <cstdint>

// Logical key codes.
constexpr int16_t kKeyF1 = -1;
constexpr int16_t kKeyF2 = -2;
constexpr int16_t kKeyF3 = -3;
constexpr int16_t kKeyF4 = -4;
constexpr int16_t kKeyF5 = -5;
constexpr int16_t kKeyF6 = -6;
constexpr int16_t kKeyF7 = -7;
constexpr int16_t kKeyF8 = -8;
constexpr int16_t kKeyF9 = -9;
constexpr int16_t kKeyUp = -11;
constexpr int16_t kKeyDown = -12;
constexpr int16_t kKeyLeft = -13;
constexpr int16_t kKeyRight = -14;
constexpr int16_t kKeyBackspace = -15;  // the character before the cursor
constexpr int16_t kKeyDelete = -16;     // the character at the cursor
constexpr int16_t kKeyEsc = -17;
// Control characters that keep their codes.
constexpr int16_t kKeyCtrlC = 3;
constexpr int16_t kKeyTab = 9;
constexpr int16_t kKeyEnter = 13;
constexpr int16_t kKeyCtrlZ = 26;

constexpr int kKeyTableEntries = 16;
constexpr int kKeySequenceLimit = 24;   // characters of one sequence
constexpr int kReplayBufferSize = 80;
// How long a key sequence may pause between its bytes. A terminal sends a
// whole sequence at once, so a first byte that stays alone this long is a
// key of its own (the Esc key sends the first byte of most sequences).
constexpr int16_t kSequencePauseMs = 50;

// The code of key table entry k: Up, Down, Left, Right, F1 to F9, Delete,
// Backspace, Esc; 0 for the end of the table (k = 16) and beyond.
int16_t key_table_code(int entry);

// Bytes of a sequence that did not complete wait to be given back one by
// one by the following key reads, also across calls of the line editor
// (the state is in key_table_internal.h).
// True while such bytes wait.
bool replay_pending();
// Nothing waits (a new program or a harness starting afresh).
void reset_key_decoder();

// Reads one key for the line editor: a byte waiting in the replay buffer
// (given as it is), or a key from the keyboard decoded by the key table.
int16_t read_key();

// Completes the sequence that begins with first: reads further bytes, each
// waited for at most kSequencePauseMs, until they spell a whole sequence
// (its code is returned) or can no longer become one (first is returned and
// the bytes after it go to the replay buffer). When no byte follows first at
// all, the key is the table entry whose whole sequence is that byte (the Esc
// key), or the byte itself.
int16_t decode_key_sequence(int16_t first);
