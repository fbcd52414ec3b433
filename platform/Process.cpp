#include "platform/Process.h"

#include <utility>

// The parts of a child process that do not depend on the system; each system's side (posix/,
// win/) starts, waits for and ends it.

namespace platform {

TProcess::~TProcess() {
    ClosePipes();
    if (FId != 0)
        Wait();
}

TProcess::TProcess(TProcess&& other) noexcept {
    *this = std::move(other);
}

TProcess& TProcess::operator=(TProcess&& other) noexcept {
    std::swap(FId, other.FId);
    std::swap(FInput, other.FInput);
    std::swap(FOutput, other.FOutput);
    std::swap(FHandle, other.FHandle);
    std::swap(FError, other.FError);
    std::swap(FInputStream, other.FInputStream);
    return *this;
}

} // namespace platform
