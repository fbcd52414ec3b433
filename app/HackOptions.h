#pragma once
// The options an xscreensaver hack run takes beside -root / -window-id: what xscreensaver's
// settings offer for this hack (its description in show/xscreensaver/). Each overrides one
// setting of the saver's settings file for this run only; nothing is written back. Every
// option is accepted with one dash or two, as xscreensaver has written both.

#include <iosfwd>
#include <string>
#include <vector>

namespace app {

// Applies the options among args (args[0] is the program) to the loaded settings, then
// makes sure the show has pictures: when neither the settings file nor --pictures gave any,
// those of xscreensaver's own image folder, else the bundled sample pictures. A bad value
// or an unknown option is named on stderr in one line and changes nothing: a saver always
// shows something.
void ApplyHackOptions(const std::vector<std::string>& args);
void ApplyHackOptions(int argc, char** argv);

// Whether the last ApplyHackOptions asked for music (--music, not undone by a later
// --no-music). A hack plays music only then: the settings file's own PlayMusic leaves it
// silent, since xscreensaver may run hacks where nobody expects sound.
bool HackMusicAsked();

// True when arg (either spelling) is one of the options above.
bool IsHackOption(const std::string& arg);

// The options above for --help.
void PrintHackOptionsHelp(std::ostream& out);

// The folder named by the imageDirectory resource of the user's xscreensaver settings
// (~/.xscreensaver), "~/" expanded; empty when there is none.
std::string XscreensaverImageDirectory();

} // namespace app
