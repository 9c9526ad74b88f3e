// Moved to platform/charset/locale_charset.h, where the platform's files are grouped by what they
// are; this header stays for the programs written against appgen 2.0.
#pragma once

#include "platform/charset/locale_charset.h"
