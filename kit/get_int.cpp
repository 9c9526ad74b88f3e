#include "kit/get_int.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "kit/cursor.h"
#include "kit/getline.h"
#include "kit/strcvt.h"

namespace kit {
namespace {

constexpr int kMostCells = 79;

struct Release {
  void operator()(char* block) const { std::free(block); }
};
// Released on every way out of get_int, also when a key hook throws out of the entry.
using Block = std::unique_ptr<char, Release>;

Block allocate_block(int width) {
  return Block(static_cast<char*>(get_int_alloc(static_cast<std::size_t>(width) + 1, 1)));
}

// The number left-justified in width characters; the trailing blanks would fail the integer
// picture's exit test, so they are dropped. A number too wide for the field is cut at its end.
void prepare_text(char* text, char* scratch, int width, int value) {
  std::snprintf(scratch, static_cast<std::size_t>(width) + 1, "%-*d", width, value);
  strcvt(text, scratch, kTrimTrailing);
}

// A sign or a digit first, digits after it.
void prepare_picture(char* picture, int width) {
  picture[0] = 'X';
  for (int i = 1; i < width; ++i) picture[i] = '9';
}

int low_16_bits(long number) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(number));
}

void* zero_filled(std::size_t count, std::size_t size) {
  return std::calloc(count, size);
}

}  // namespace

get_int_allocator get_int_alloc = zero_filled;

int get_int(int width, int* value, int clear, int beep_sw, int exitkey, int autoexit) {
  if (width < 1 || width > kMostCells) return -1;
  const Block text = allocate_block(width);
  if (!text) return -1;
  const Block picture = allocate_block(width);
  if (!picture) return -1;
  wrtch(static_cast<std::int16_t>(width), ' ');
  if (clear == 0) prepare_text(text.get(), picture.get(), width, *value);
  prepare_picture(picture.get(), width);
  const int result = getline(width, text.get(), static_cast<char>(clear), beep_sw, autoexit, 0,
                             exitkey, kIntegerPicture, picture.get());
  *value = low_16_bits(std::strtol(text.get(), nullptr, 10));
  return result;
}

}  // namespace kit
