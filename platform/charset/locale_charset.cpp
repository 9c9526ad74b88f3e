/*
 * Keeps one process-wide encoder for text leaving in the locale's character set; while it is null,
 * UTF-8 passes through unchanged.
 */
#include "platform/charset/locale_charset.h"

#include <utility>

#include "platform/charset/cp437.h"

namespace platform {
namespace {

// A local static is constructed on first use, so callers during static initialization find it
// ready.
std::shared_ptr<const Utf8Encoder>& locale_charset() {
  static std::shared_ptr<const Utf8Encoder> charset;
  return charset;
}

}  // namespace

void use_locale_charset(std::shared_ptr<const Utf8Encoder> charset) {
  locale_charset() = std::move(charset);
}

std::string in_locale_charset(std::string_view utf8) {
  const std::shared_ptr<const Utf8Encoder>& charset = locale_charset();
  return charset ? charset->encode(utf8) : std::string(utf8);
}

std::string cp437_in_locale_charset(std::string_view cp437) {
  return in_locale_charset(cp437_to_utf8(cp437));
}

}  // namespace platform
