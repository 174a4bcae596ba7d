// The pair-matching screen's playthrough solver: the pair to click next on
// the live board.
#pragma once

class TwoMatchingMinigame;

namespace Lume {
class ButtonWidget;
}

namespace Lume::Testing {

// The buttons of the board's equal pair (the model's FindMatchingPair), first
// then second; false without a board, past the last level, or when a button
// is missing.
bool NextPairButtons(const TwoMatchingMinigame& screen, ButtonWidget*& first, ButtonWidget*& second);

} // namespace Lume::Testing
