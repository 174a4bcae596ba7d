// Location K's crystal hall (K1) built on the loaded sample scene by the
// tests, as the scene set-up builds it: for tests of K1's handlers on real
// objects, and for a playthrough while K's own set-up places nothing in K1.
#pragma once

class TLocationK;

namespace Lume::Testing {

// With K1 current: the four postuments (figures only, each solved by its
// figure, exchanging, the pedestal use), the pylons, the gate, the paintings,
// the secret doors and the essence buttons (both inactive), the pointers
// "M1".."M3" and the arrows "ArrowK2" and "ArrowK3" (all off), bound to K's
// handlers, and the four figures lying at their clips. A part that cannot be
// made is a fatal failure: call it under ASSERT_NO_FATAL_FAILURE.
void BuildK1Hall(TLocationK& k);

} // namespace Lume::Testing
