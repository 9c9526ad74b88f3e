// The key decoder fed arbitrary bytes in chunks with arbitrary gaps between them, over no
// terminfo entry or over the key strings (and keypad family) of one of five terminals, and the
// same bytes over a BBS terminal's (the ANSI-BBS keys, code page 437, DoorWay mode). Holds:
// every keystroke is a PC keystroke; nothing settles before the Esc timeout, and an Esc that
// ends a chunk is Esc once the timeout has passed (with the Esc just before it, which waited to
// see whether it was Alt with a key's sequence); the heap the decoder holds stays bounded; nothing
// stays held long after the last byte; the same keys come whether the bytes come whole or byte by
// byte with gaps under the timeout; keeping the sequences swallowed and dropped (for the key trace)
// changes no key and keeps no more of them than its bound.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminfo.h"
#include "tests/fuzz/check.h"
#include "tests/fuzz/heap_count.h"
#include "tests/fuzz/pc_keystrokes.h"

namespace {

using fuzz::check;
using platform::KeyDecoder;
using platform::Keystroke;
using platform::TerminfoKey;
using platform::key_table::KeypadFamily;
using Millis = KeyDecoder::Millis;
using Keys = std::vector<Keystroke>;

constexpr const char* kTerms[] = {"xterm-256color", "screen-256color", "tmux-256color", "linux",
                                  "rxvt-unicode"};
constexpr std::size_t kTermCount = std::size(kTerms);
constexpr Keystroke kEsc{1, 27};
constexpr Millis kTimeout = KeyDecoder::kEscTimeout;
// Long after the last byte: whatever the decoder waits for has settled by then.
constexpr Millis kSettled{2000};
// Far below the longest input (-max_len), far above the longest key sequence.
constexpr std::ptrdiff_t kHeapBound = 1024;
// Byte by byte, the whole input arrives within this time: well inside the time a begun sequence
// may wait for its end, so that only the Esc timeout could tell the two ways apart.
constexpr Millis kBytewiseSpan{400};
constexpr std::size_t kLongestChunk = 16;

struct Chunk {
  Millis gap;  // since the chunk before
  std::string bytes;
};

// Mostly gaps under the Esc timeout, then over it, now and then one past every wait.
Millis gap_of(std::uint8_t code) {
  if (code < 128) return Millis{code % kTimeout.count()};
  if (code < 240) return kTimeout + Millis{(code - 128) % 40};
  return Millis{500 + (code - 240) * 40};
}

// The bytes come from the front of the input, so that dictionary words stay whole; each chunk's
// length and gap from its back.
std::vector<Chunk> chunks_of(FuzzedDataProvider& data) {
  std::vector<Chunk> chunks;
  while (data.remaining_bytes() > 0) {
    Millis gap = gap_of(data.ConsumeIntegral<std::uint8_t>());
    std::string bytes =
        data.ConsumeBytesAsString(data.ConsumeIntegralInRange<std::size_t>(1, kLongestChunk));
    if (!bytes.empty()) chunks.push_back({gap, std::move(bytes)});
  }
  return chunks;
}

struct Terminal {
  std::vector<TerminfoKey> keys;
  KeypadFamily keypad = KeypadFamily::kDec;
  bool bbs = false;  // typed bytes in code page 437, keys with no character as NUL and scan code
};

std::vector<Terminal> terminals;  // none, then those of kTerms
Terminal bbs_terminal;

KeyDecoder decoder_for(const Terminal& terminal) {
  KeyDecoder decoder(terminal.keys, KeyDecoder::kEscTimeout, terminal.keypad);
  decoder.read_cp437(terminal.bbs);
  decoder.read_doorway(terminal.bbs);
  return decoder;
}

bool only_escs(const Keys& keys, std::size_t most) {
  return !keys.empty() && keys.size() <= most &&
         std::all_of(keys.begin(), keys.end(), [](const Keystroke& k) { return k == kEsc; });
}

void check_keystrokes(const Keys& keys) {
  for (const Keystroke& key : keys) {
    if (fuzz::is_pc_keystroke(key)) continue;
    std::fprintf(stderr, "keystroke {scan %d, char %d}\n", key.scan, key.chr);
    check(false, "every keystroke is one a PC gives");
  }
}

// What idle gives at now, separately from what feed gives after it.
Keys settled_at(KeyDecoder& decoder, Millis now, fuzz::HeapCount& heap) {
  Keys keys;
  keys.reserve(2);
  fuzz::Counting counting(heap);
  decoder.idle(now, keys);
  return keys;
}

Keys decode_timed(const Terminal& terminal, const std::vector<Chunk>& chunks) {
  KeyDecoder decoder = decoder_for(terminal);
  fuzz::HeapCount heap;
  Keys keys;
  Millis now{1000};
  Millis last_byte = now - kSettled;
  bool esc_ends_chunk = false;
  for (const Chunk& chunk : chunks) {
    now += chunk.gap;
    Keys settled = settled_at(decoder, now, heap);
    if (now - last_byte < kTimeout)
      check(settled.empty(), "nothing settles before the Esc timeout");
    else if (esc_ends_chunk && !terminal.bbs)  // in DoorWay mode it may be a scan code
      check(only_escs(settled, 2), "an Esc that ends the bytes is Esc after the timeout");
    keys.insert(keys.end(), settled.begin(), settled.end());
    keys.reserve(keys.size() + chunk.bytes.size() + 1);
    {
      fuzz::Counting counting(heap);
      decoder.feed(chunk.bytes, now, keys);
    }
    last_byte = now;
    esc_ends_chunk = chunk.bytes.back() == '\x1b';
  }
  Keys settled = settled_at(decoder, now + kSettled, heap);
  keys.insert(keys.end(), settled.begin(), settled.end());
  check(!decoder.pending(), "nothing stays held long after the last byte");
  check(heap.peak <= kHeapBound, "the heap the decoder holds is bounded");
  return keys;
}

// A lone Esc on a decoder that has settled: nothing before the timeout, then Esc alone.
void check_lone_esc(const Terminal& terminal, const std::vector<Chunk>& chunks) {
  KeyDecoder decoder = decoder_for(terminal);
  Keys keys;
  Millis now{1000};
  for (const Chunk& chunk : chunks) decoder.feed(chunk.bytes, now, keys);
  now += kSettled;
  decoder.idle(now, keys);
  keys.clear();
  decoder.feed("\x1b", now, keys);
  decoder.idle(now + kTimeout - Millis{1}, keys);
  check(keys.empty() && decoder.pending(), "a lone Esc waits for the timeout");
  decoder.idle(now + kTimeout, keys);
  check(keys == Keys{kEsc} && !decoder.pending(), "a lone Esc is exactly Esc after the timeout");
}

Keys decode_whole(const Terminal& terminal, const std::string& bytes, bool keep_sequences = false) {
  KeyDecoder decoder = decoder_for(terminal);
  decoder.keep_sequences(keep_sequences);
  Keys keys;
  const Millis now{1000};
  decoder.feed(bytes, now, keys);
  decoder.idle(now + kSettled, keys);
  const platform::DecoderNotes notes = decoder.collect_notes();
  check(notes.swallowed.size() <= notes.kMostKept && notes.dropped.size() <= notes.kMostKept,
        "the sequences kept are bounded");
  check(keep_sequences || (notes.swallowed.empty() && notes.dropped.empty()),
        "no sequence is kept unless asked");
  return keys;
}

Keys decode_bytewise(const Terminal& terminal, const std::vector<Chunk>& chunks) {
  KeyDecoder decoder = decoder_for(terminal);
  Keys keys;
  const Millis start{1000};
  Millis now = start;
  for (const Chunk& chunk : chunks) {
    const Millis gap = std::min(chunk.gap, kTimeout - Millis{1});
    if (now + gap - start <= kBytewiseSpan) now += gap;
    for (char byte : chunk.bytes) decoder.feed(std::string_view(&byte, 1), now, keys);
  }
  decoder.idle(now + kSettled, keys);
  return keys;
}

void print_keys(const char* label, const Keys& keys) {
  std::fprintf(stderr, "%s:", label);
  for (const Keystroke& key : keys) std::fprintf(stderr, " %d/%d", key.scan, key.chr);
  std::fprintf(stderr, "\n");
}

void print_chunks(const Terminal& on, std::size_t terminal, const std::vector<Chunk>& chunks) {
  std::fprintf(stderr, "over %s:\n",
               on.bbs          ? "a BBS terminal in DoorWay mode"
               : terminal == 0 ? "no terminfo entry"
                               : kTerms[terminal - 1]);
  for (const Chunk& chunk : chunks) {
    std::fprintf(stderr, "  after %3d ms:", static_cast<int>(chunk.gap.count()));
    for (char c : chunk.bytes) std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
    std::fprintf(stderr, "\n");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  terminals.emplace_back();
  for (const char* term : kTerms) {
    terminals.push_back({platform::terminfo_keys(term), platform::key_table::keypad_family(term)});
    if (terminals.back().keys.empty())
      std::fprintf(stderr, "no terminfo key strings for %s\n", term);
    check(!terminals.back().keys.empty(), "the five terminals' terminfo entries are installed");
  }
  bbs_terminal = {platform::ansi_bbs_entry().keys, KeypadFamily::kDec, true};
  // The decoder's tables are built on first use and kept; build them before anything counts.
  decode_whole({}, "\x1b[A\xc3\xa9");
  decode_whole(bbs_terminal, std::string("\x1b[A\x82\0H", 6));
  return 0;
}

namespace {

// Every property on one terminal.
void check_on(const Terminal& terminal, std::size_t term, const std::vector<Chunk>& chunks) {
  fuzz::run_description() = [&] { print_chunks(terminal, term, chunks); };
  check_keystrokes(decode_timed(terminal, chunks));
  check_lone_esc(terminal, chunks);

  std::string all;
  for (const Chunk& chunk : chunks) all += chunk.bytes;
  const Keys whole = decode_whole(terminal, all);
  const Keys bytewise = decode_bytewise(terminal, chunks);
  fuzz::run_description() = [&] {
    print_chunks(terminal, term, chunks);
    print_keys("whole", whole);
    print_keys("byte by byte", bytewise);
  };
  check(whole == bytewise, "the same keys whole or byte by byte");
  check(decode_whole(terminal, all, true) == whole, "keeping the sequences changes no key");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  const std::size_t term = provider.ConsumeIntegralInRange<std::size_t>(0, kTermCount);
  const std::vector<Chunk> chunks = chunks_of(provider);
  fuzz::describe_when_asked();
  check_on(terminals[term], term, chunks);
  check_on(bbs_terminal, term, chunks);
  return 0;
}
