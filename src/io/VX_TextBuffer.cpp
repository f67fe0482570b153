#include "io/VX_TextBuffer.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "basic/VX_Check.h"

namespace {

// The nearest doubles to 10^0 .. 10^308: decimal literals, which the compiler converts
// exactly, so the table needs no start-up work and no guard on its use.
#define VX_TENS(d) \
  1e##d##0, 1e##d##1, 1e##d##2, 1e##d##3, 1e##d##4, 1e##d##5, 1e##d##6, 1e##d##7, 1e##d##8, 1e##d##9
constexpr double kPowersOfTen[309] = {
    1e0,         1e1,         1e2,         1e3,         1e4,         1e5,         1e6,
    1e7,         1e8,         1e9,         VX_TENS(1),  VX_TENS(2),  VX_TENS(3),  VX_TENS(4),
    VX_TENS(5),  VX_TENS(6),  VX_TENS(7),  VX_TENS(8),  VX_TENS(9),  VX_TENS(10), VX_TENS(11),
    VX_TENS(12), VX_TENS(13), VX_TENS(14), VX_TENS(15), VX_TENS(16), VX_TENS(17), VX_TENS(18),
    VX_TENS(19), VX_TENS(20), VX_TENS(21), VX_TENS(22), VX_TENS(23), VX_TENS(24), VX_TENS(25),
    VX_TENS(26), VX_TENS(27), VX_TENS(28), VX_TENS(29), 1e300,       1e301,       1e302,
    1e303,       1e304,       1e305,       1e306,       1e307,       1e308};
#undef VX_TENS

// "00" to "99": two digits per division.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The last `count` decimal digits of value, written to out[0 .. count-1], two per step;
// returns the digits before them. Values below 2^32 take the shorter 32-bit products.
template <class Unsigned>
inline Unsigned put_digits(Unsigned value, int count, char* out) {
  char* p = out + count;
  while (count >= 2) {
    const size_t r = 2 * static_cast<size_t>(value % 100);
    value /= 100;
    p -= 2;
    p[0] = kDigitPairs[r];
    p[1] = kDigitPairs[r + 1];
    count -= 2;
  }
  if (count) {
    p[-1] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return value;
}

// The digits and decimal exponent of "%.*e" of value (precision + 1 digits, the
// exponent of the first) for precisions 1 to 12 and magnitudes 1e-280 to 1e280, decided
// from the value scaled by a power of ten in double arithmetic: the scaled value lies
// within a few units in its last place of the exact one, so its rounding to an integer
// is the exact one unless it lies within that error of a tie. False where the exact
// conversion must decide (ties, zeros, NaN, infinities, other precisions and
// magnitudes).
[[gnu::always_inline]] inline bool scaled_scientific(double value, int precision, uint64_t& digits,
                                                     int& exponent) {
  if (precision < 1 || precision > 12) return false;
  const double magnitude = std::fabs(value);
  if (!(magnitude >= 1e-280 && magnitude <= 1e280)) return false;
  const double* ten = kPowersOfTen;
  // 2^(b-1) <= magnitude < 2^b puts the decimal exponent at floor((b-1) log10 2) or
  // one above; the first scaling below corrects it. The magnitude is a normal double,
  // so b is its biased exponent less 1022 (what frexp gives); the floors below are
  // written out, as the library calls cost more than the rest of a field.
  uint64_t bits = 0;
  std::memcpy(&bits, &magnitude, sizeof bits);
  const int binary = static_cast<int>(bits >> 52) - 1022;
  const double estimate = (binary - 1) * 0.30102999566398120;
  exponent = static_cast<int>(estimate);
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
  if (std::fabs(fraction - 0.5) <= scaled * 1e-15) return false;
  digits = whole + (fraction > 0.5 ? 1 : 0);
  if (digits >= static_cast<uint64_t>(ten[precision + 1])) {
    digits /= 10;
    ++exponent;
  }
  return true;
}

// n blanks at out; returns their end. They go in whole blocks of 16, which may run past
// the blanks into the rest of the field's room; the field's text then overwrites the
// block's tail. Cheaper than a call of memset for the few blanks of a field.
inline char* put_blanks(char* out, int n) {
  static constexpr char blanks[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                      ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  for (int k = 0; k < n; k += 16) std::memcpy(out + k, blanks, sizeof blanks);
  return out + n;
}

// The field is written in place: blanks, sign, digits, without a copy through a
// scratch string; ids fill most of the big mesh files.
[[gnu::always_inline]] inline char* put_int(char* out, long long value, int width) {
  const uint64_t magnitude =
      value < 0 ? uint64_t(0) - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  int count = 1;
  for (uint64_t bound = 10; count < 20 && magnitude >= bound; bound *= 10) ++count;
  const int length = (value < 0 ? 1 : 0) + count;
  const int field = width > length ? width : length;
  char* const end = out + field;
  out = put_blanks(out, field - length);
  if (value < 0) *out++ = '-';
  if (magnitude <= UINT32_MAX) {
    put_digits(static_cast<uint32_t>(magnitude), count, out);
  } else {
    put_digits(magnitude, count, out);
  }
  return end;
}

// "%*.*e" of value at out: the scaled digits where they are certain, else the exact
// conversion of the library. This and put_int are inlined into the buffer's own fields
// and the in-place ones alike, so neither pays a call per field.
[[gnu::always_inline]] inline char* put_exp(char* out, double value, int width, int precision) {
  uint64_t digits = 0;
  int exponent = 0;
  if (!scaled_scientific(value, precision, digits, exponent)) {
    char text[VX_TextBuffer::maxField];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, precision);
    VX_CHECK(result.ec == std::errc());
    const int length = static_cast<int>(result.ptr - text);
    const int blanks = width > length ? width - length : 0;
    std::memset(out, ' ', static_cast<size_t>(blanks));
    std::memcpy(out + blanks, text, static_cast<size_t>(length));
    return out + blanks + length;
  }
  // The field is written in place: blanks, sign, d.ddd, e, sign, two or three digits.
  const bool negative = std::signbit(value);
  const int e = exponent < 0 ? -exponent : exponent;
  const int length = (negative ? 1 : 0) + precision + 2 + (e >= 100 ? 5 : 4);
  out = put_blanks(out, width > length ? width - length : 0);
  if (negative) *out++ = '-';
  const uint64_t lead = digits <= UINT32_MAX
                           ? put_digits(static_cast<uint32_t>(digits), precision, out + 2)
                           : put_digits(digits, precision, out + 2);
  out[0] = static_cast<char>('0' + lead);
  out[1] = '.';
  out += precision + 2;
  out[0] = 'e';
  out[1] = exponent < 0 ? '-' : '+';
  if (e >= 100) {
    out[2] = static_cast<char>('0' + e / 100);
    ++out;
  }
  out[2] = kDigitPairs[2 * (e % 100)];
  out[3] = kDigitPairs[2 * (e % 100) + 1];
  return out + 4;
}

}  // namespace

VX_TextBuffer::VX_TextBuffer(size_t capacity) : data(new char[capacity]), capacity(capacity) {
  VX_CHECK(capacity >= maxClaim);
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

void VX_TextBuffer::Int(long long value, int width) {
  VX_CHECK(width >= 0 && width <= maxField);
  Reserve(fieldRoom);
  Commit(put_int(data.get() + used, value, width));
}

void VX_TextBuffer::Exp(double value, int width, int precision) {
  VX_CHECK(width >= 0 && width <= maxField);
  Reserve(fieldRoom);
  Commit(put_exp(data.get() + used, value, width, precision));
}

char* VX_TextBuffer::PutInt(char* out, long long value, int width) {
  return put_int(out, value, width);
}

char* VX_TextBuffer::PutExp(char* out, double value, int width, int precision) {
  return put_exp(out, value, width, precision);
}

VX_TextBuffer& VX_TextBuffer::Shared(FILE* stream) {
  static VX_TextBuffer buffer(size_t(4) << 20);
  buffer.Bind(stream);
  return buffer;
}
