#include "io/VX_TextBuffer.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "basic/VX_Check.h"

namespace {

// The longest field a caller can ask for; wider fields are a caller fault.
constexpr int kMaxField = 64;

// The nearest doubles to 10^0 .. 10^308, read by the C library's exact conversion.
const double* powers_of_ten() {
  static const struct Table {
    double value[309];
    Table() {
      for (int k = 0; k < 309; ++k)
        value[k] = std::strtod(("1e" + std::to_string(k)).c_str(), nullptr);
    }
  } table;
  return table.value;
}

// "%.*e" of value for precisions 1 to 12 and magnitudes 1e-280 to 1e280, decided from
// the value scaled by a power of ten in double arithmetic: the scaled value lies within
// a few units in its last place of the exact one, so its rounding to an integer is the
// exact one unless it lies within that error of a tie. Returns the length written to
// text, 0 where the exact conversion must decide (ties, zeros, NaN, infinities, other
// precisions and magnitudes).
size_t scaled_scientific(double value, int precision, char* text) {
  if (precision < 1 || precision > 12) return 0;
  const double magnitude = std::fabs(value);
  if (!(magnitude >= 1e-280 && magnitude <= 1e280)) return 0;
  const double* ten = powers_of_ten();
  // 2^(b-1) <= magnitude < 2^b puts the decimal exponent at floor((b-1) log10 2) or
  // one above; the first scaling below corrects it. The magnitude is a normal double,
  // so b is its biased exponent less 1022 (what frexp gives); the floors below are
  // written out, as the library calls cost more than the rest of a field.
  uint64_t bits = 0;
  std::memcpy(&bits, &magnitude, sizeof bits);
  const int binary = static_cast<int>(bits >> 52) - 1022;
  const double estimate = (binary - 1) * 0.30102999566398120;
  int exponent = static_cast<int>(estimate);
  if (exponent > estimate) --exponent;
  const auto scale = [&](int e) {
    const int k = precision - e;
    return k >= 0 ? magnitude * ten[k] : magnitude / ten[-k];
  };
  double scaled = scale(exponent);
  if (scaled < ten[precision]) {
    scaled = scale(--exponent);
  } else if (scaled >= ten[precision + 1]) {
    scaled = scale(++exponent);
  }
  const uint64_t whole = static_cast<uint64_t>(scaled);  // scaled < 10^14
  const double fraction = scaled - static_cast<double>(whole);
  if (std::fabs(fraction - 0.5) <= scaled * 1e-15) return 0;
  uint64_t digits = whole + (fraction > 0.5 ? 1 : 0);
  if (digits >= static_cast<uint64_t>(ten[precision + 1])) {
    digits /= 10;
    ++exponent;
  }
  char* out = text;
  if (std::signbit(value)) *out++ = '-';
  char mantissa[16];
  for (int k = precision; k >= 0; --k) {
    mantissa[k] = static_cast<char>('0' + digits % 10);
    digits /= 10;
  }
  *out++ = mantissa[0];
  *out++ = '.';
  std::memcpy(out, mantissa + 1, static_cast<size_t>(precision));
  out += precision;
  *out++ = 'e';
  *out++ = exponent < 0 ? '-' : '+';
  const int e = std::abs(exponent);
  if (e >= 100) *out++ = static_cast<char>('0' + e / 100);
  *out++ = static_cast<char>('0' + e / 10 % 10);
  *out++ = static_cast<char>('0' + e % 10);
  return static_cast<size_t>(out - text);
}

}  // namespace

VX_TextBuffer::VX_TextBuffer(size_t capacity) : data(new char[capacity]), capacity(capacity) {
  VX_CHECK(capacity >= 2 * kMaxField);
}

void VX_TextBuffer::Flush() {
  if (used && target) std::fwrite(data.get(), 1, used, target);
  used = 0;
}

void VX_TextBuffer::Text(const char* text) {
  size_t length = std::strlen(text);
  while (length) {
    Reserve(length < capacity ? length : capacity);
    const size_t n = length < capacity - used ? length : capacity - used;
    std::memcpy(data.get() + used, text, n);
    used += n;
    text += n;
    length -= n;
  }
}

void VX_TextBuffer::Pad(const char* text, size_t length, int width) {
  VX_CHECK(width >= 0 && width <= kMaxField);
  const size_t field = length > size_t(width) ? length : size_t(width);
  Reserve(field);
  char* out = data.get() + used;
  const size_t blanks = field - length;
  std::memset(out, ' ', blanks);
  std::memcpy(out + blanks, text, length);
  used += field;
}

void VX_TextBuffer::Int(long long value, int width) {
  char text[24];
  const auto result = std::to_chars(text, text + sizeof text, value);
  Pad(text, static_cast<size_t>(result.ptr - text), width);
}

void VX_TextBuffer::Exp(double value, int width, int precision) {
  char text[kMaxField];
  size_t length = scaled_scientific(value, precision, text);
  if (!length) {
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, precision);
    VX_CHECK(result.ec == std::errc());
    length = static_cast<size_t>(result.ptr - text);
  }
  Pad(text, length, width);
}
