// The routines kitdrive runs: each takes the command-line arguments after the routine's name,
// calls the kit routine with them (in the kit's parameter order), and returns one output line
// per call: "result=N" with " text=\"...\"", " value=N" and " tones=FxT,..." where the routine
// has them. A bad argument throws std::invalid_argument.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kitdrive {

using Args = std::vector<std::string>;
using Lines = std::vector<std::string>;

Lines run_keys(const Args& args);     // keys COUNT
Lines run_strcvt(const Args& args);   // strcvt FLAGS TEXT
Lines run_get_chr(const Args& args);  // get_chr MODE COUNT
Lines run_getcstr(const Args& args);  // getcstr MAXLEN EXITMASK ENDCHAR BEEP_SW ERASEKEY STAY_SW
Lines run_getline(const Args& args);  // getline MAXLEN CLEAR BEEP_SW AUTOEXIT UPPER_SW EXITKEY
                                      //   FIELDTYPE PICTURE [TEXT]   (PICTURE "-": none)
Lines run_get_int(const Args& args);  // get_int WIDTH CLEAR BEEP_SW EXITKEY AUTOEXIT [VALUE]

// Shared helpers for the routines.
int int_arg(const Args& args, std::size_t index, std::string_view name);
// Text escaped as in C: \\, \" and \xHH for every byte outside 0x20 to 0x7E.
std::string escape_text(std::string_view text);
// " tones=FxT,..." for the tones the speaker ports sounded from index first on.
std::string tones_since(std::size_t first);
// Starts the record of tones that tones_since and tone_count read, on the installed console.
void listen_to_tones();
std::size_t tone_count();

}  // namespace kitdrive
