// The interface of every node of a scene tree. A clip is a transform holding
// at most one piece of content, an ordered list of child clips, an optional
// transform modifier and fader, two colours and a visibility flag; everything
// refers to clips through shared pointers to this class.
#pragma once

#include "graphics/Color.h"
#include "graphics/Vector.h"
#include "scene/Transform.h"

#include <boost/serialization/access.hpp>
#include <boost/serialization/base_object.hpp>

#include <memory>
#include <string>
#include <type_traits>

class Scene;
class TTransModifer;

namespace Lume {
class Graphics;
class TFader;
} // namespace Lume

class ClipBase : public Lume::TTransform {
public:
    using Lume::TTransform::Draw;
    using Lume::TTransform::SetColor;
    using Lume::TTransform::Translate;

    virtual void Draw(Lume::Graphics* g, float x, float y) = 0;
    virtual void Draw(Lume::Graphics* g) = 0;
    // The content's Update, then each child's; visibility is not consulted.
    void Update(float dt) override = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void Show(bool visible) = 0;
    // One name per level, the first child of each name; empty when one is missing.
    virtual std::shared_ptr<ClipBase> FindChild(const char* const* names, int count) = 0;
    // The dotted path below this clip ("A.B").
    virtual std::shared_ptr<ClipBase> FindChild(const std::string& path) = 0;
    virtual std::shared_ptr<Lume::TRenderable> GetRenderable() const = 0;
    virtual std::shared_ptr<Lume::TClipContent> GetContent() const = 0;
    virtual const std::string& GetName() const = 0;
    // The clip itself as a transform; a clip that no shared pointer owns gives
    // a new transform of no tree.
    virtual std::shared_ptr<Lume::TTransform> GetTransform() = 0;
    virtual Lume::LumeVector2 GetPosition() const = 0;
    virtual Lume::LumeVector2 GetWorldPosition() const = 0;
    virtual std::weak_ptr<Scene> GetScene() const = 0;
    virtual int GetChildCount() const = 0;
    // Empty outside 0 .. count - 1.
    virtual std::shared_ptr<ClipBase> GetChild(int index) const = 0;
    virtual std::shared_ptr<TTransModifer> GetModifier() const = 0;
    // "_root.A.B": the names from the top live ancestor down.
    virtual std::string GetPath() const = 0;
    virtual void MoveChildToTop(const std::shared_ptr<ClipBase>& child) = 0;
    // Right after ref, or last when ref is no child.
    virtual void MoveChildAfter(const std::shared_ptr<ClipBase>& child, const std::shared_ptr<ClipBase>& ref) = 0;
    virtual void MoveChildToBottom(const std::shared_ptr<ClipBase>& child) = 0;
    // The new content receives the clip's world transform at once.
    virtual void SetContent(std::shared_ptr<Lume::TClipContent> content) = 0;
    virtual void SetContent(std::shared_ptr<Lume::TRenderable> content) = 0;
    // Ignored when parent is this clip or one below it; empty detaches.
    virtual void SetParent(const std::shared_ptr<ClipBase>& parent) = 0;
    virtual std::shared_ptr<ClipBase> GetParent() const = 0;
    virtual void SetModifier(std::shared_ptr<TTransModifer> modifier) = 0;
    virtual void SetDrawCenter(bool drawCenter, int packedARGB) = 0;
    virtual void SetFader(std::weak_ptr<Lume::TFader> fader) = 0;
    // Multiplies the modifier's transform into the local one, without advancing it.
    virtual void ApplyModifier() = 0;
    // A new child called name holding content; empty when name is taken.
    virtual std::shared_ptr<ClipBase> AddChild(std::shared_ptr<Lume::TClipContent> content,
                                               const std::string& name) = 0;
    // A copy of source as the last child; empty when its name is taken or source is empty.
    virtual std::shared_ptr<ClipBase> AddChildCopy(const std::shared_ptr<ClipBase>& source) = 0;
    virtual std::shared_ptr<ClipBase> AddChild(std::shared_ptr<Lume::TRenderable> content,
                                               const std::string& name) = 0;
    virtual std::shared_ptr<ClipBase> AddChildCopyAfter(const std::shared_ptr<ClipBase>& ref,
                                                        const std::shared_ptr<ClipBase>& source) = 0;
    virtual std::shared_ptr<ClipBase> AddChildAfter(const std::shared_ptr<ClipBase>& ref,
                                                    std::shared_ptr<Lume::TClipContent> content,
                                                    const std::string& name) = 0;
    // A copy of source, renamed to name, takes the place of the child called name.
    virtual std::shared_ptr<ClipBase> ReplaceChildWithCopy(const std::shared_ptr<ClipBase>& source,
                                                           const std::string& name, bool keepTransform) = 0;
    // A new clip called name holding content takes the place of the child called name.
    virtual std::shared_ptr<ClipBase> ReplaceChild(std::shared_ptr<Lume::TRenderable> content,
                                                   const std::string& name, bool keepTransform) = 0;
    virtual bool RemoveChildByContent(const std::shared_ptr<Lume::TRenderable>& content) = 0;
    // The first child of that name; false for an empty name or none.
    virtual bool RemoveChild(const std::string& name) = 0;
    virtual bool RemoveChild(const std::shared_ptr<ClipBase>& child) = 0;
    // Detaches every child and drops the content.
    virtual void Clear() = 0;
    virtual void Translate(const Lume::LumeVector2& d) = 0;
    virtual void SetTranslation(float x, float y) = 0;
    // Local translation such that the clip sits at (x, y) in its parent's parent frame.
    virtual void SetTranslationAbsolute(float x, float y) = 0;
    virtual void SetName(const std::string& name) = 0;
    virtual void SetColor(int packedARGB) = 0;
    virtual void SetOwnColor(const Lume::Color& color) = 0;
    // A deep copy: new clips all the way down, modifier and content copied,
    // fader and scene shared. (Clone itself is the content's copy, which a
    // clip does not give.)
    virtual std::shared_ptr<ClipBase> CloneClip() const = 0;
    virtual void SetParentTransform(const Lume::LumeTransform2D& m) = 0;
    // True when other is this clip or one of its live ancestors.
    virtual bool IsWithin(const ClipBase* other) const = 0;

    // Any other content class: the renderable form when it is one.
    template <typename T>
        requires std::is_base_of_v<Lume::TClipContent, T>
    void SetContent(std::shared_ptr<T> content)
    {
        if constexpr (std::is_base_of_v<Lume::TRenderable, T>)
            SetContent(std::shared_ptr<Lume::TRenderable>(std::move(content)));
        else
            SetContent(std::shared_ptr<Lume::TClipContent>(std::move(content)));
    }
    template <typename T>
        requires std::is_base_of_v<Lume::TClipContent, T>
    std::shared_ptr<ClipBase> AddChild(std::shared_ptr<T> content, const std::string& name)
    {
        if constexpr (std::is_base_of_v<Lume::TRenderable, T>)
            return AddChild(std::shared_ptr<Lume::TRenderable>(std::move(content)), name);
        else
            return AddChild(std::shared_ptr<Lume::TClipContent>(std::move(content)), name);
    }
    std::shared_ptr<ClipBase> AddChild(std::nullptr_t, const std::string& name)
    {
        return AddChild(std::shared_ptr<Lume::TClipContent>(), name);
    }

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar& boost::serialization::base_object<Lume::TTransform>(*this);
    }
};
