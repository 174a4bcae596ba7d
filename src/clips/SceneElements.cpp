#include "clips/SceneElements.h"

#include "clips/Scene.h"

// Not built yet: each element is skipped up to its end tag.
#define LUME_SKIP_ELEMENT(Name)                                                                                     \
    void Name(const Lume::XMLElement&, const std::shared_ptr<ClipBase>&, Scene& scene) { scene.ExpectEndTag(); }

LUME_SKIP_ELEMENT(BuildWaverElement)
LUME_SKIP_ELEMENT(BuildRotatorElement)
LUME_SKIP_ELEMENT(BuildScalerElement)
LUME_SKIP_ELEMENT(BuildTextElement)
LUME_SKIP_ELEMENT(BuildImageElement)
LUME_SKIP_ELEMENT(BuildHoItemElement)
LUME_SKIP_ELEMENT(BuildItemElement)
LUME_SKIP_ELEMENT(BuildInfFaderElement)
LUME_SKIP_ELEMENT(BuildFaderElement)
LUME_SKIP_ELEMENT(BuildBezierPathElement)
LUME_SKIP_ELEMENT(BuildParticleElement)
