#include "show/ShuffleRound.h"

#include <numeric>
#include <utility>

namespace show {

TShuffleRound::TShuffleRound(std::function<int(int)> random) : FRandom(std::move(random)) {}

void TShuffleRound::NewRound(const std::vector<std::string>& list) {
    const int count = int(list.size());
    FOrder.resize(size_t(count));
    std::iota(FOrder.begin(), FOrder.end(), 0);
    for (int i = count - 1; i > 0; --i)
        std::swap(FOrder[size_t(i)], FOrder[size_t(FRandom(i + 1))]);
    FPos = 0;
    // The same path as the one just shown (a list may hold a path twice) moves to a random
    // later place of the round, when there is one with another path.
    if (FHasLast && list[size_t(FOrder[0])] == FLast) {
        std::vector<int> others;
        for (int i = 1; i < count; ++i)
            if (list[size_t(FOrder[size_t(i)])] != FLast)
                others.push_back(i);
        if (!others.empty())
            std::swap(FOrder[0], FOrder[size_t(others[size_t(FRandom(int(others.size())))])]);
    }
}

int TShuffleRound::Take(const std::vector<std::string>& list) {
    int index = FOrder[FPos++];
    FLast = list[size_t(index)];
    FHasLast = true;
    return index;
}

int TShuffleRound::Next(const std::vector<std::string>& list) {
    if (list.empty())
        return -1;
    if (FOrder.size() != list.size() || FPos >= FOrder.size())
        NewRound(list);
    return Take(list);
}

int TShuffleRound::Next(const std::vector<std::string>& list,
                        const std::function<bool(int)>& skip) {
    if (!skip)
        return Next(list);
    bool any = false;
    for (int i = 0; i < int(list.size()) && !any; ++i)
        any = !skip(i);
    if (!any)
        return -1;
    // At most the rest of this round, then a whole new one, which holds an accepted entry.
    for (int round = 0; round < 2; ++round) {
        if (FOrder.size() != list.size() || FPos >= FOrder.size())
            NewRound(list);
        for (size_t k = FPos; k < FOrder.size(); ++k) {
            if (!skip(FOrder[k])) {
                std::swap(FOrder[FPos], FOrder[k]);
                return Take(list);
            }
        }
        FPos = FOrder.size();
    }
    return -1;
}

} // namespace show
