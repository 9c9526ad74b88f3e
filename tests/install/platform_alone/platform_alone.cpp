// Prints the glyphs of a box's top in code page 437 and the key named F1 as its PC pair: links
// only if the platform's library holds them.
#include <appgen/platform/charset/cp437.h>
#include <appgen/platform/keys/keystroke.h>

#include <cstdio>

int main() {
  auto f1 = platform::key_by_name("F1");
  if (!f1) return 1;
  std::printf("%s %d\n", platform::cp437_to_utf8("\xC9\xCD\xBB").c_str(), f1->scan);
  return 0;
}
