#pragma once
// The show's music: the process-wide play list behind the show window's music seam.

#include "show/FullscreenFormP.h"

namespace show {

// The play list of a show run, for TFullscreenForm.
TShowMusic& PlayListMusic();

// Program exit: frees the players and closes the audio device.
void EndShowMusic();

} // namespace show
