#include "show/ShuffleRound.h"

#include <numeric>
#include <utility>

namespace show {

TShuffleRound::TShuffleRound(std::function<int(int)> random) : FRandom(std::move(random)) {}

int TShuffleRound::Next(const std::vector<std::string>& list) {
    const int count = int(list.size());
    if (count == 0)
        return -1;
    if (FOrder.size() != size_t(count) || FPos >= FOrder.size()) {
        FOrder.resize(size_t(count));
        std::iota(FOrder.begin(), FOrder.end(), 0);
        for (int i = count - 1; i > 0; --i)
            std::swap(FOrder[size_t(i)], FOrder[size_t(FRandom(i + 1))]);
        FPos = 0;
        // The same path as the one just shown (a list may hold a path twice) moves to a
        // random later place of the round, when there is one with another path.
        if (FHasLast && list[size_t(FOrder[0])] == FLast) {
            std::vector<int> others;
            for (int i = 1; i < count; ++i)
                if (list[size_t(FOrder[size_t(i)])] != FLast)
                    others.push_back(i);
            if (!others.empty())
                std::swap(FOrder[0], FOrder[size_t(others[size_t(FRandom(int(others.size())))])]);
        }
    }
    int index = FOrder[FPos++];
    FLast = list[size_t(index)];
    FHasLast = true;
    return index;
}

} // namespace show
