// The formatting engine. All text the system produces (screen lines,
// messages, report lines, file names built from patterns, dates) goes
// through format_text, which sends it one character at a time to a sink.
//
// The interface is type-safe: the variadic front ends pack their arguments
// into an array of tagged values, and the engine takes them from the front in
// order, one per conversion (two or three with '*'). Integers are cut to 16
// bits, or 32 with 'l', as the conversion says; a missing value reads as 0 or
// "". Buffers carry their capacity and are never written past their end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>

struct FormatArg {
  enum class Kind : uint8_t { Integer, Double, Text };
  Kind kind = Kind::Integer;
  int64_t integer = 0;
  double real = 0.0;
  const char* text = "";

  FormatArg() = default;
  template <class T, std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>, int> = 0>
  FormatArg(T v) : kind(Kind::Integer), integer(static_cast<int64_t>(v)) {}
  FormatArg(double v) : kind(Kind::Double), real(v) {}
  FormatArg(float v) : kind(Kind::Double), real(v) {}
  FormatArg(const char* s) : kind(Kind::Text), text(s ? s : "") {}
  FormatArg(char* s) : FormatArg(static_cast<const char*>(s)) {}
  FormatArg(const uint8_t* s) : FormatArg(reinterpret_cast<const char*>(s)) {}
  FormatArg(uint8_t* s) : FormatArg(reinterpret_cast<const char*>(s)) {}
  FormatArg(const std::string& s) : FormatArg(s.c_str()) {}
};

// The values of one call, in the caller's order.
struct FormatArgs {
  const FormatArg* values = nullptr;
  int count = 0;
};

// A sink takes one character (the low byte is used).
using FormatSink = void (*)(int ch, void* context);

// Runs the engine; returns the number of characters sent to the sink.
int format_text(FormatSink sink, void* context, const char* format, FormatArgs args);

// Formats into buffer (its whole size is the capacity, terminator included);
// output beyond capacity - 1 characters is cut. Returns the number of
// characters stored, the terminator not counted.
int format_to_buffer_args(std::span<char> buffer, const char* format, FormatArgs args);

// Formats onto the console (a carriage return before every line feed) and
// flushes the console output buffer.
int format_to_console_args(const char* format, FormatArgs args);

template <class... A>
int format_to_buffer(std::span<char> buffer, const char* format, const A&... args) {
  const FormatArg values[] = {FormatArg(args)..., FormatArg()};
  return format_to_buffer_args(buffer, format, FormatArgs{values, static_cast<int>(sizeof...(A))});
}

// For record buffers and other byte areas.
template <class... A>
int format_to_buffer(std::span<uint8_t> buffer, const char* format, const A&... args) {
  return format_to_buffer(std::span<char>(reinterpret_cast<char*>(buffer.data()), buffer.size()),
                          format, args...);
}

template <class... A>
int format_to_console(const char* format, const A&... args) {
  const FormatArg values[] = {FormatArg(args)..., FormatArg()};
  return format_to_console_args(format, FormatArgs{values, static_cast<int>(sizeof...(A))});
}

// 1 for '0' to '9', else 0.
int is_digit(int ch);
