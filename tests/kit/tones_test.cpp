#include "kit/tones.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/console/bios.h"
#include "tests/console_fixture.h"

namespace {

using platform::Tone;

// What the ports tell the console's tone listener, for the length of one test.
class PortsToneRecord {
 public:
  explicit PortsToneRecord(platform::Console& console) : console_(console) {
    platform::bios::listen_to_tones(console_, [this](const Tone& tone) { tones_.push_back(tone); });
  }
  ~PortsToneRecord() { platform::bios::listen_to_tones(console_, nullptr); }
  PortsToneRecord(const PortsToneRecord&) = delete;
  PortsToneRecord& operator=(const PortsToneRecord&) = delete;
  const std::vector<Tone>& tones() const { return tones_; }

 private:
  platform::Console& console_;
  std::vector<Tone> tones_;
};

class TonesTest : public ConsoleTest {
 protected:
  PortsToneRecord ports_record{vc};
  std::uint16_t ticks() { return platform::bios::peek_word(0x40, 0x6C); }
  bool speaker_gate_open() {
    return (platform::bios::port_in(0x61) & 0x03) != 0 || vc.speaker_on();
  }
};

TEST_F(TonesTest, BeepIs500HzForFourTicksThenSilence) {
  kit::beep();
  EXPECT_EQ(vc.tones(), (std::vector<Tone>{{500, 4}}));
  EXPECT_EQ(platform::bios::speaker_ports().divisor, 2386);
  EXPECT_FALSE(speaker_gate_open());
}

// Writing B6h to port 43h resets the timer's byte latch, so a divisor left half written by
// an earlier program still loads low byte first.
TEST_F(TonesTest, TheDivisorLoadsLowByteFirstWhateverTheLatchHeld) {
  platform::bios::speaker_ports().high_byte_next = true;
  kit::beep();
  EXPECT_EQ(vc.tones(), (std::vector<Tone>{{500, 4}}));
  EXPECT_EQ(platform::bios::speaker_ports().divisor, 2386);
}

TEST_F(TonesTest, ShrtbeepIs500HzForTwoTicksThenSilence) {
  kit::shrtbeep();
  EXPECT_EQ(vc.tones(), (std::vector<Tone>{{500, 2}}));
  EXPECT_FALSE(speaker_gate_open());
}

TEST_F(TonesTest, ZeroTicksSwitchesTheToneOnAndAtOnceOff) {
  kit::sound1(500, 0);
  EXPECT_EQ(vc.tones(), (std::vector<Tone>{{500, 0}}));
  EXPECT_FALSE(speaker_gate_open());
}

// A tone ends on the tick boundary that completes its count, wherever within a tick it starts.
class TonePhaseTest : public TonesTest, public ::testing::WithParamInterface<int> {};

TEST_P(TonePhaseTest, LastsItsTicksFromAnyPointWithinATick) {
  for (int i = 0; i < GetParam(); ++i) ticks();
  kit::beep();
  kit::shrtbeep();
  EXPECT_EQ(vc.tones(), (std::vector<Tone>{{500, 4}, {500, 2}}));
  EXPECT_EQ(ports_record.tones(), vc.tones());
}

INSTANTIATE_TEST_SUITE_P(ReadsBefore, TonePhaseTest,
                         ::testing::Range(0, platform::VirtualConsole::kReadsPerTick),
                         [](const auto& info) { return "After" + std::to_string(info.param); });

// The tick count's low word wraps from FFFFh to 0 during the tone.
class ToneWrapTest : public TonesTest, public ::testing::WithParamInterface<std::uint16_t> {};

TEST_P(ToneWrapTest, KeepsItsLengthAcrossTheWrap) {
  vc.set_tick_count(GetParam());
  kit::beep();
  EXPECT_EQ(vc.tones(), (std::vector<Tone>{{500, 4}}));
  EXPECT_EQ(ports_record.tones(), vc.tones());
  EXPECT_EQ(ticks(), static_cast<std::uint16_t>(GetParam() + 4));
}

INSTANTIATE_TEST_SUITE_P(StartingCounts, ToneWrapTest,
                         ::testing::Values(0x0000, 0xFFFC, 0xFFFD, 0xFFFE, 0xFFFF),
                         [](const auto& info) {
                           char name[8];
                           std::snprintf(name, sizeof name, "x%04X", unsigned{info.param});
                           return std::string(name);
                         });

struct SilentCase {
  std::uint16_t freq;
  std::uint16_t ticks;
  friend void PrintTo(const SilentCase& c, std::ostream* os) {
    *os << c.freq << " Hz for " << c.ticks << " ticks";
  }
};

class SilentToneTest : public TonesTest, public ::testing::WithParamInterface<SilentCase> {};

// Frequency 0 is a pause; 1 to 18 Hz have no 16-bit divisor and only wait as well.
TEST_P(SilentToneTest, WaitsItsTicksWithTheSpeakerOff) {
  const std::uint16_t start = ticks();
  kit::sound1(GetParam().freq, GetParam().ticks);
  EXPECT_EQ(static_cast<std::uint16_t>(ticks() - start), GetParam().ticks);
  EXPECT_TRUE(vc.tones().empty());
  EXPECT_FALSE(speaker_gate_open());
}

INSTANTIATE_TEST_SUITE_P(Frequencies, SilentToneTest,
                         ::testing::Values(SilentCase{0, 5}, SilentCase{0, 1}, SilentCase{1, 3},
                                           SilentCase{18, 3}),
                         [](const auto& info) {
                           return std::to_string(info.param.freq) + "HzFor" +
                                  std::to_string(info.param.ticks) + "Ticks";
                         });

// The ports' own record times a tone by the tick counts read while it sounds, whatever the
// backend measures: none read gives 0 ticks, and the ticks count from the first read on.
TEST_F(TonesTest, ThePortsTimeEachToneByTheTickCountsReadWhileItSounds) {
  namespace bios = platform::bios;
  bios::port_out(0x43, 0xB6);
  bios::port_out(0x42, 0x52);
  bios::port_out(0x42, 0x09);
  bios::port_out(0x61, 0x03);
  bios::port_out(0x61, 0x00);
  bios::port_out(0x61, 0x03);
  for (int i = 0; i < 4 * platform::VirtualConsole::kReadsPerTick; ++i) ticks();
  vc.type("a");
  for (int i = 0; i < platform::VirtualConsole::kReadsPerTick; ++i)
    vc.key_waiting();  // time passes without a read of the tick count
  bios::port_out(0x61, 0x00);
  EXPECT_EQ(ports_record.tones(), (std::vector<Tone>{{500, 0}, {500, 3}}));
}

TEST_F(TonesTest, NineteenHzIsTheLowestTone) {
  kit::sound1(19, 1);
  EXPECT_EQ(platform::bios::speaker_ports().divisor, 62798);
  ASSERT_EQ(vc.tones().size(), 1u);
  EXPECT_EQ(vc.tones()[0].ticks, 1u);
}

}  // namespace
