#pragma once
// The desktop's open action for a link. Link texts can come from a settings file that anyone
// may hand out with a saver, so only web and mail addresses are handed on, and the opener is
// started directly, never through a shell.

#include <string>
#include <string_view>

namespace platform {

// The address that would be opened for a link text, or empty when it opens nothing: an
// "http://", "https://" or "mailto:" address (scheme in any letter case, something after it,
// no control characters), or a bare "www." host, which browsers open as "http://". Paths,
// "file:" and every other scheme open nothing.
std::string OpenableLink(std::string_view link);

// Hands the openable form of link to "xdg-open" (found on PATH) without waiting for it. False
// when the link opens nothing or the opener cannot be started.
bool ShellOpen(std::string_view link);

} // namespace platform
