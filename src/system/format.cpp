// The formatting engine. It reads the familiar percent conversions with a
// few settled differences of this system: %r draws a run of one character,
// a precision cuts every converted text (integers too), zero fill goes in
// front of the whole text (sign included), and floating-point text is made
// by the engine itself and keeps its trailing zeros in %g.
//
// The engine allocates nothing: each conversion is built in one fixed
// buffer on the stack and then sent to the sink one character at a time
// (into a buffer, in runs).
#include "system/format.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "system/screen.h"

namespace {

// Floating-point text holds at most 255 characters, integer text at most 13
// (any 32-bit value with its sign, in octal too).
constexpr int kFloatTextLimit = 255;
constexpr int kIntegerTextSize = 14;
// Room kept for "e+308" when the digits of an e conversion are cut.
constexpr int kExponentRoom = 5;
// Widths and precisions written as digits stop growing here.
constexpr int kLargestWidth = 32767;
constexpr int kNoPrecision = -1;
constexpr int kDefaultFloatPrecision = 6;

constexpr char kDigits[] = "0123456789abcdef";

// Significant digits a floating-point text carries; the rest are zeros.
constexpr int kSignificantDigits = 16;
// Room for the digits of a value: its own (at most 17), then zeros.
constexpr int kDigitRoom = 24;

// Takes the call's values from the front. A value past the end reads as 0
// (or "" for a text), and a value of the wrong kind as 0 or "" as well,
// except that numbers pass between integer and floating-point conversions.
class ArgReader {
 public:
  explicit ArgReader(FormatArgs args) : args_(args) {}

  int64_t integer() {
    const FormatArg* arg = take();
    if (arg == nullptr) return 0;
    switch (arg->kind) {
      case FormatArg::Kind::Integer:
        return arg->integer;
      case FormatArg::Kind::Double:
        return truncate(arg->real);
      case FormatArg::Kind::Text:
        break;
    }
    return 0;
  }

  int16_t int16() { return static_cast<int16_t>(integer()); }
  int32_t int32() { return static_cast<int32_t>(integer()); }

  double real() {
    const FormatArg* arg = take();
    if (arg == nullptr) return 0.0;
    switch (arg->kind) {
      case FormatArg::Kind::Double:
        return arg->real;
      case FormatArg::Kind::Integer:
        return static_cast<double>(arg->integer);
      case FormatArg::Kind::Text:
        break;
    }
    return 0.0;
  }

  const char* text() {
    const FormatArg* arg = take();
    if (arg == nullptr || arg->kind != FormatArg::Kind::Text || arg->text == nullptr) return "";
    return arg->text;
  }

 private:
  const FormatArg* take() {
    if (args_.values == nullptr || next_ >= args_.count) return nullptr;
    return &args_.values[next_++];
  }

  // Toward zero; values beyond the 64-bit range are held at its ends first,
  // so the cut to 16 or 32 bits that follows is well defined.
  static int64_t truncate(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 9.2e18) return INT64_MAX;
    if (v <= -9.2e18) return INT64_MIN;
    return static_cast<int64_t>(v);
  }

  FormatArgs args_;
  int next_ = 0;
};

struct BufferCursor {
  char* data;
  size_t capacity;
  size_t length;
};

// Keeps the last place of the buffer for the terminator.
void buffer_sink(int ch, void* context) {
  auto* cursor = static_cast<BufferCursor*>(context);
  if (cursor->length + 1 < cursor->capacity) cursor->data[cursor->length++] = static_cast<char>(ch);
}

// Sends characters to the sink and counts them. Output into a buffer (the
// most of it: screen fields, report lines, file names) is stored directly,
// runs of text and padding at a time, as buffer_sink would store it one
// character after the other.
struct Output {
  FormatSink sink;
  void* context;
  int count = 0;
  BufferCursor* direct = sink == buffer_sink ? static_cast<BufferCursor*>(context) : nullptr;

  size_t room() const {
    return direct->length + 1 < direct->capacity ? direct->capacity - 1 - direct->length : 0;
  }
  void put(unsigned char ch) {
    if (direct != nullptr) {
      if (direct->length + 1 < direct->capacity) direct->data[direct->length++] = static_cast<char>(ch);
    } else {
      sink(ch, context);
    }
    ++count;
  }
  void repeat(unsigned char ch, int64_t times) {
    if (times <= 0) return;
    if (direct != nullptr) {
      const size_t n = static_cast<uint64_t>(times) < room() ? static_cast<size_t>(times) : room();
      std::memset(direct->data + direct->length, ch, n);
      direct->length += n;
      count += static_cast<int>(times);
      return;
    }
    for (int64_t i = 0; i < times; ++i) put(ch);
  }
  void write(const char* text, int64_t length) {
    if (length <= 0) return;
    if (direct != nullptr) {
      const size_t n = static_cast<uint64_t>(length) < room() ? static_cast<size_t>(length) : room();
      std::memcpy(direct->data + direct->length, text, n);
      direct->length += n;
      count += static_cast<int>(length);
      return;
    }
    for (int64_t i = 0; i < length; ++i) put(static_cast<unsigned char>(text[i]));
  }
};

// Appends to a conversion buffer and drops what does not fit.
struct TextBuilder {
  char* data;
  int limit;
  int length = 0;

  void put(char ch) {
    if (length < limit) data[length++] = ch;
  }
  bool full() const { return length >= limit; }
};

// Reads a run of decimal digits; none gives 0.
int read_number(const unsigned char*& f) {
  int value = 0;
  while (is_digit(*f)) {
    value = value * 10 + (*f - '0');
    if (value > kLargestWidth) value = kLargestWidth;
    ++f;
  }
  return value;
}

// Digits from the last one backwards, at least one; "-" in front when
// negative.
int integer_text(char* out, uint64_t magnitude, bool negative, unsigned base) {
  char reversed[kIntegerTextSize];
  int count = 0;
  do {
    reversed[count++] = kDigits[magnitude % base];
    magnitude /= base;
  } while (magnitude != 0 && count < kIntegerTextSize - 1);
  int length = 0;
  if (negative) out[length++] = '-';
  while (count > 0) out[length++] = reversed[--count];
  return length;
}

// The decimal digits of x > 0: digits[0] is the first significant digit
// (1 to 9), and x = digits[0].digits[1]digits[2]... x 10^exponent, the rest
// of the room filled with zeros. They are the shortest digits that read
// back as this very double (at most 17), which is the amount as it was
// typed or stored: 2.345 has the digits 2345, not those of the binary
// fraction just below or above it. Taking the digits from the text keeps
// every one of them; normalising by repeated division and taking digits
// apart by repeated multiplication lose half a unit of the last place at
// each step, which in double precision reaches the sixteenth digit (ten
// billion with six decimals came out as 9999999999.999999 and was then cut
// to the wrong cent).
void decimal_digits(double x, char* digits, int* exponent) {
  char scientific[40];
  const auto result =
      std::to_chars(scientific, scientific + sizeof scientific, x, std::chars_format::scientific);
  int count = 0;
  const char* c = scientific;
  for (; c < result.ptr && *c != 'e'; ++c) {
    if (*c != '.' && count < kDigitRoom) digits[count++] = *c;
  }
  while (count < kDigitRoom) digits[count++] = '0';
  int magnitude = 0;
  bool negative = false;
  if (c < result.ptr) ++c;  // the 'e'
  if (c < result.ptr && (*c == '-' || *c == '+')) negative = *c++ == '-';
  for (; c < result.ptr; ++c) magnitude = magnitude * 10 + (*c - '0');
  *exponent = negative ? -magnitude : magnitude;
}

// The engine's own floating-point conversion. The value is written as
// d.ddd... x 10^n, rounded once, half a unit of the last digit to be
// produced upwards, and its digits are sent in the form of the conversion;
// a double carries no more than 16 or 17 significant digits, so the
// rounding never goes below the sixteenth digit and from the seventeenth on
// every digit is 0.
int float_text(char* out, double x, int precision, char kind) {
  TextBuilder text{out, kFloatTextLimit};
  if (std::isnan(x)) {
    for (char c : {'n', 'a', 'n'}) text.put(c);
    return text.length;
  }
  if (x < 0) {
    text.put('-');
    x = -x;
  }
  if (std::isinf(x)) {
    for (char c : {'i', 'n', 'f'}) text.put(c);
    return text.length;
  }
  char d[kDigitRoom];
  int n = 0;  // zero keeps n = 0 and has only zero digits
  if (x > 0) {
    decimal_digits(x, d, &n);
  } else {
    for (char& c : d) c = '0';
  }

  const int p = precision;
  bool exponent_form = kind == 'e';
  int digits = 0;
  if (kind == 'e') {
    digits = p + 1;
  } else if (kind == 'f') {
    digits = p + 1 + n;
  } else {
    // %g gives p significant digits, at least one, and turns into the e
    // form for very small and very large values. At n == p the whole number
    // has p + 1 digits: all of them are produced, so that no digit in front
    // of the point is lost.
    digits = p > 1 ? p : 1;
    if (n < -4 || n > p) {
      exponent_form = true;
    } else if (n >= 0 && digits < n + 1) {
      digits = n + 1;
    }
  }

  if (digits >= 0) {
    // Half a unit of the last digit kept is added: the digit after it
    // decides. A carry out of the first digit makes the value 10^(n+1).
    const int kept = digits < kSignificantDigits ? digits : kSignificantDigits;
    if (d[kept] >= '5') {
      int i = kept - 1;
      while (i >= 0 && d[i] == '9') d[i--] = '0';
      if (i >= 0) {
        ++d[i];
      } else {
        d[0] = '1';
        ++n;
        if (!exponent_form) ++digits;
      }
    }
    for (int i = kept > 0 ? kept : 1; i < kDigitRoom; ++i) d[i] = '0';
  }

  int point_after = -1;  // the point follows this many digits; -1 none
  if (exponent_form) {
    point_after = 1;
    text.limit = kFloatTextLimit - kExponentRoom;
  } else if (n < 0) {
    text.put('0');
    text.put('.');
    const int zeros = digits <= 0 ? p : -n - 1;
    for (int i = 0; i < zeros && !text.full(); ++i) text.put('0');
  } else {
    point_after = n + 1;
  }

  for (int i = 0; i < digits && !text.full(); ++i) {
    text.put(i < kSignificantDigits ? d[i] : '0');
    if (i + 1 == point_after && i + 1 < digits) text.put('.');
  }

  if (exponent_form) {
    text.limit = kFloatTextLimit;
    text.put('e');
    text.put(n < 0 ? '-' : '+');
    const int magnitude = n < 0 ? -n : n;
    if (magnitude >= 100) text.put(kDigits[magnitude / 100 % 10]);
    text.put(kDigits[magnitude / 10 % 10]);
    text.put(kDigits[magnitude % 10]);
  }
  return text.length;
}

size_t bounded_length(const char* s, int64_t limit) {
  size_t length = 0;
  while ((limit < 0 || static_cast<int64_t>(length) < limit) && s[length] != 0) ++length;
  return length;
}

// Terminals want a carriage return in front of every line feed.
void console_sink(int ch, void*) {
  ch &= 0xFF;
  if (ch == '\n') put_char('\r');
  put_char(ch);
}

}  // namespace

int format_text(FormatSink sink, void* context, const char* format, FormatArgs args) {
  if (sink == nullptr || format == nullptr) return 0;
  Output out{sink, context};
  ArgReader reader(args);
  char buffer[kFloatTextLimit + 1];

  const auto* f = reinterpret_cast<const unsigned char*>(format);
  while (*f != 0) {
    if (*f != '%') {
      const unsigned char* run = f;
      while (*f != 0 && *f != '%') ++f;
      out.write(reinterpret_cast<const char*>(run), f - run);
      continue;
    }
    ++f;

    // A conversion is read in this fixed order: "-", "0", width,
    // precision, "l". A "-" after the "0" is taken as the conversion itself.
    bool left = false;
    unsigned char pad = ' ';
    int64_t width = 0;
    int precision = kNoPrecision;
    bool wide = false;
    if (*f == '-') {
      left = true;
      ++f;
    }
    if (*f == '0') {
      pad = '0';
      ++f;
    }
    if (*f == '*') {
      ++f;
      // A negative width gives no padding at all (it does not turn into a
      // left-justified one): the pad is width minus the length, never less
      // than nothing.
      width = reader.int16();
      if (width < 0) width = 0;
    } else {
      width = read_number(f);
    }
    if (*f == '.') {
      ++f;
      if (*f == '*') {
        ++f;
        // A negative precision counts as none, as in C.
        const int16_t p = reader.int16();
        precision = p < 0 ? kNoPrecision : p;
      } else {
        precision = read_number(f);
      }
    }
    if (*f == 'l') {
      wide = true;
      ++f;
    }
    const unsigned char conversion = *f;
    if (conversion == 0) break;  // a "%" at the very end ends the output
    ++f;

    const char* text = buffer;
    int64_t length = 0;
    bool send_text = true;  // false: %c of a zero byte counts but sends nothing
    bool precision_cuts = true;
    switch (conversion) {
      case 'd': {
        const int64_t v = wide ? reader.int32() : reader.int16();
        const uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        length = integer_text(buffer, magnitude, v < 0, 10);
        break;
      }
      case 'u':
      case 'o':
      case 'x': {
        // 16-bit values are taken as 0 to 65535; 32-bit values as 0 to
        // 4294967295, so a value of 2^31 and more prints as its unsigned
        // reading rather than as a negative number.
        const uint64_t v = wide ? static_cast<uint32_t>(reader.int32()) : static_cast<uint16_t>(reader.int16());
        const unsigned base = conversion == 'u' ? 10 : conversion == 'o' ? 8 : 16;
        length = integer_text(buffer, v, false, base);
        break;
      }
      case 's':
        text = reader.text();
        length = static_cast<int64_t>(bounded_length(text, precision));
        break;
      case 'c': {
        const auto ch = static_cast<unsigned char>(reader.int16());
        buffer[0] = static_cast<char>(ch);
        length = 1;
        send_text = ch != 0;
        break;
      }
      case 'r':
      case 'R':
        // Width copies of the value's character, always right-justified.
        pad = static_cast<unsigned char>(reader.int16());
        left = false;
        length = 0;
        break;
      case 'e':
      case 'f':
      case 'g': {
        const double x = reader.real();
        const int p = precision == kNoPrecision ? kDefaultFloatPrecision : precision;
        length = float_text(buffer, x, p, static_cast<char>(conversion));
        precision_cuts = false;
        break;
      }
      default:
        // Unknown conversions, "%%" among them, print as themselves.
        buffer[0] = static_cast<char>(conversion);
        length = 1;
        break;
    }
    if (precision_cuts && precision != kNoPrecision && length > precision) length = precision;

    if (!left) out.repeat(pad, width - length);
    if (send_text) out.write(text, length);
    if (left) out.repeat(' ', width - length);
  }
  return out.count;
}

int format_to_buffer_args(std::span<char> buffer, const char* format, FormatArgs args) {
  if (buffer.empty()) return 0;
  BufferCursor cursor{buffer.data(), buffer.size(), 0};
  format_text(buffer_sink, &cursor, format, args);
  buffer[cursor.length] = 0;
  return static_cast<int>(cursor.length);
}

int format_to_console_args(const char* format, FormatArgs args) {
  const int count = format_text(console_sink, nullptr, format, args);
  flush_console();
  return count;
}

int is_digit(int ch) { return ch >= '0' && ch <= '9' ? 1 : 0; }
