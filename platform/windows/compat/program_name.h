// glibc's name of the running program (argv[0] without its folders), which programs on the
// platform print in their messages; on Windows the platform gives it, without ".exe".
#pragma once

extern "C" char* program_invocation_short_name;
