#pragma once
// Shuffle in rounds: every entry of a list once per round, each round in a fresh random
// order, and a round never starts with the picture the previous one ended on.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace show {

class TShuffleRound {
public:
    // random(n) is a uniform integer in 0..n-1.
    explicit TShuffleRound(std::function<int(int)> random);

    // The index of the next entry of list. A list of another length than the last call's
    // starts a new round. An empty list gives -1.
    int Next(const std::vector<std::string>& list);
    // The same, passing over the entries skip(index) refuses: the first accepted entry of the
    // rest of the round comes now and the refused ones stay in the rest of the round. When
    // that rest holds none, a new round begins. -1 when skip refuses every entry.
    int Next(const std::vector<std::string>& list, const std::function<bool(int)>& skip);

private:
    void NewRound(const std::vector<std::string>& list);
    int Take(const std::vector<std::string>& list);

    std::function<int(int)> FRandom;
    std::vector<int> FOrder;
    size_t FPos = 0;
    std::string FLast;
    bool FHasLast = false;
};

} // namespace show
