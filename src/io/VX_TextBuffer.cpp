#include "io/VX_TextBuffer.h"

#include <charconv>
#include <cstring>

#include "basic/VX_Check.h"

namespace {

// The longest field a caller can ask for; wider fields are a caller fault.
constexpr int kMaxField = 64;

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
  const auto result =
      std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, precision);
  VX_CHECK(result.ec == std::errc());
  Pad(text, static_cast<size_t>(result.ptr - text), width);
}
