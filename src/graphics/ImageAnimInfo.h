// How an image's cels animate: the play mode, the delays and the order in
// which cels are shown, filled by the resource loader and owned by one image.
#pragma once

#include <vector>

namespace Lume {

class ImageAnimInfo {
public:
    enum AnimType { AnimType_None = 0, AnimType_Once = 1, AnimType_PingPong = 2, AnimType_Loop = 3 };

    ImageAnimInfo() = default;

    // Settles the cel count, the ping-pong frame map, the special delays and the
    // cycle length. Must run before GetCel.
    void Compute(int numCels, int beginDelay, int endDelay, int pongDelay);
    void SetPerFrameDelay(int step, int delay);
    // The cel to show at a time given in the unit of the delays.
    int GetCel(int time) const;
    int GetPerFrameCel(int time) const;

    int mAnimType = AnimType_None;
    int mFrameDelay = 1;
    int mNumCels = 1;
    std::vector<int> mPerFrameDelay;
    std::vector<int> mFrameMap;
    int mTotalAnimTime = 0;
};

} // namespace Lume
