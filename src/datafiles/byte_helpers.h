// Byte helpers of the data layer: filling, copying and the blank test that
// the definitions loader, the field conversions and the formats share.
#pragma once

#include <cstddef>
#include <cstdint>

// Sets count bytes at target to value.
void fill_bytes(void* target, uint8_t value, size_t count);

// Copies count bytes from source to target, front to back. The areas may
// overlap when the target lies before the source (moving entries left in a
// table); any other overlap is copied as if the areas were apart.
void copy_bytes_forward(void* target, const void* source, size_t count);

// True when text is empty or holds nothing but spaces. nullptr counts as
// empty.
bool is_blank(const char* text);

// is_blank in the suite's flag form: -1 when blank, else 0.
int16_t is_blank_text(const char* text);
