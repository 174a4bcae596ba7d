// Builders of the content elements of scene and library files. The scene's
// element reader hands each such start tag to its builder, which reads the
// attributes, builds a clip with its content and adds it to parent; problems
// are logged, never thrown, except a missing end tag.
#pragma once

#include <memory>
#include <string>

class ClipBase;
class Scene;

namespace Lume {
class XMLElement;
} // namespace Lume

void BuildWaverElement(const Lume::XMLElement& element, const std::shared_ptr<ClipBase>& parent, Scene& scene);
void BuildRotatorElement(const Lume::XMLElement& element, const std::shared_ptr<ClipBase>& parent, Scene& scene);
void BuildScalerElement(const Lume::XMLElement& element, const std::shared_ptr<ClipBase>& parent, Scene& scene);
void BuildTextElement(const Lume::XMLElement& element, const std::shared_ptr<ClipBase>& parent, Scene& scene);
// `Image` and `ImageEx`; the element's tag name tells which.
void BuildImageElement(const Lume::XMLElement& element, const std::shared_ptr<ClipBase>& parent, Scene& scene);
void BuildHoItemElement(const Lume::XMLElement& element, const std::shared_ptr<ClipBase>& parent, Scene& scene);
void BuildItemElement(const Lume::XMLElement& element, const std::shared_ptr<ClipBase>& parent, Scene& scene);
void BuildInfFaderElement(const Lume::XMLElement& element, const std::shared_ptr<ClipBase>& parent, Scene& scene);
void BuildFaderElement(const Lume::XMLElement& element, const std::shared_ptr<ClipBase>& parent, Scene& scene);
void BuildBezierPathElement(const Lume::XMLElement& element, const std::shared_ptr<ClipBase>& parent,
                            Scene& scene);
void BuildParticleElement(const Lume::XMLElement& element, const std::shared_ptr<ClipBase>& parent, Scene& scene);

// The path parent will have in the tree. A clip being read joins its own
// parent only at its end tag: until then its path is the one it is read into.
std::string ScenePathWhenRead(const std::shared_ptr<ClipBase>& parent);

// The first HoItem naming a hidden-object list sets the scene variable
// "HO_LIST_NAME", once per run of the program; tests start a run afresh here.
void ResetHoListNameFlag();
