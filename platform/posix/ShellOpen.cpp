#include "platform/ShellOpen.h"

#include "platform/Process.h"

namespace platform {

bool ShellOpen(std::string_view link) {
    std::string address = OpenableLink(link);
    if (address.empty())
        return false;
    TProcess opener;
    if (!opener.Start({.Args = {"xdg-open", address}, .FindOnPath = true}))
        return false;
    // The opener ends on its own, and is not waited for.
    opener.Detach();
    return true;
}

} // namespace platform
