// contact_card: a contact card typed in on the terminal with the field-entry kit. Once the
// terminal is back, the card goes to standard output:
//   Name:  Ada Lovelace
//   Phone: (555) 010-1234
//   Age:   36
// The program decides its own ending: left with the quit keys it says that no card was taken.
#include <appgen/platform/charset/cp437.h>
#include <appgen/platform/run/run.h>

#include <cstdio>

#include "contact_card_screen.h"

namespace {

constexpr int kCannotRunHere = 2;
constexpr int kLeft = 130;

int ending_of(const platform::RunOutcome& outcome) {
  using Ending = platform::RunOutcome::Ending;
  switch (outcome.ending) {
    case Ending::not_started:
      std::fprintf(stderr, "contact_card: %s\n", outcome.problem.c_str());
      return kCannotRunHere;
    case Ending::signal:
      platform::end_by_signal(outcome.signal);
      return 128 + outcome.signal;
    case Ending::quit_keys:
      std::fputs("contact_card: left; no card was taken\n", stderr);
      return kLeft;
    case Ending::finished:
      break;
  }
  return outcome.status;
}

}  // namespace

int main() {
  ContactCard card;
  int status = ending_of(platform::run(platform::open_console, [&card] {
    fill_in_card(card);
    return 0;
  }));
  if (status != 0) return status;
  std::printf("Name:  %s\nPhone: %s\nAge:   %d\n", platform::cp437_to_utf8(card.name).c_str(),
              card.phone, card.age);
  return 0;
}
