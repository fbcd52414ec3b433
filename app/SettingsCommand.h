#pragma once
// The desktop menu's settings entry: --settings opens the settings dialog of the user's own
// saver. The installed program's own dialog would save beside the installed program, where
// the user cannot write, so the entry goes through a saver of the user's.

#include <string>
#include <vector>

namespace app {

// The saver program whose settings the entry edits, in this order: the one the idle watcher
// runs (key Saver of section [Watch] of $XDG_CONFIG_HOME/imagesaver/watch.ini), else the most
// recently made one in the user's saver folder; empty when there is none.
std::string ChosenSaver();

// args exclude the option itself. Replaces the process with the saver's dialog ("/c"), making
// a saver "Photos" of the user's pictures folder first when the user has none; returns only
// on failure, after one line on stderr.
int SettingsCommand(const std::vector<std::string>& args);

} // namespace app
