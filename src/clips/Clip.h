// The one implementation of ClipBase. Clips that are to receive children are
// made by Create (or CloneClip), which hands the clip a weak pointer to
// itself; children take their parent from it.
#pragma once

#include "clips/ClipBase.h"

#include <boost/serialization/export.hpp>

#include <cstdint>
#include <vector>

// Strong pointers run only downward, through the child list; the parent, scene, fader and the clip
// itself are held weakly, so a tree is freed from its top and no clip keeps itself alive. The
// using lines bring back the base overloads, among them the templates and the nullptr form, which
// the overrides below would otherwise hide by name.
class Clip : public ClipBase {
public:
    using ClipBase::AddChild;
    using ClipBase::Draw;
    using ClipBase::SetColor;
    using ClipBase::SetContent;

    static std::shared_ptr<Clip> Create(const std::string& name, const std::shared_ptr<Scene>& scene);
    static std::shared_ptr<Clip> Create(const std::string& name);

    // Visible; only Create should call it.
    Clip(const std::string& name, const std::shared_ptr<Scene>& scene);
    // Unnamed and hidden, for loading.
    Clip();
    // Every member, sharing content, modifier and children; CloneClip replaces those.
    Clip(const Clip& other);
    ~Clip() override;

    void SetColor(const Lume::Color& color) override;
    void OnTransformChanged() override;

    void Draw(Lume::Graphics* g, float x, float y) override;
    void Draw(Lume::Graphics* g) override;
    void Update(float dt) override;
    void SetVisible(bool visible) override { mVisible = visible; }
    // Writes the same flag as SetVisible, and only this clip's: the children keep their own flags.
    void Show(bool visible) override { mVisible = visible; }
    std::shared_ptr<ClipBase> FindChild(const char* const* names, int count) override;
    std::shared_ptr<ClipBase> FindChild(const std::string& path) override;
    std::shared_ptr<Lume::TRenderable> GetRenderable() const override;
    std::shared_ptr<Lume::TClipContent> GetContent() const override { return mContent; }
    const std::string& GetName() const override { return mName; }
    std::shared_ptr<Lume::TTransform> GetTransform() override;
    Lume::LumeVector2 GetPosition() const override;
    Lume::LumeVector2 GetWorldPosition() const override;
    std::weak_ptr<Scene> GetScene() const override { return mScene; }
    int GetChildCount() const override { return static_cast<int>(mChildren.size()); }
    std::shared_ptr<ClipBase> GetChild(int index) const override;
    std::shared_ptr<TTransModifer> GetModifier() const override { return mModifier; }
    std::string GetPath() const override;
    void MoveChildToTop(const std::shared_ptr<ClipBase>& child) override;
    void MoveChildAfter(const std::shared_ptr<ClipBase>& child, const std::shared_ptr<ClipBase>& ref) override;
    void MoveChildToBottom(const std::shared_ptr<ClipBase>& child) override;
    void SetContent(std::shared_ptr<Lume::TClipContent> content) override;
    void SetContent(std::shared_ptr<Lume::TRenderable> content) override;
    void SetParent(const std::shared_ptr<ClipBase>& parent) override;
    // Empty both for a clip without a parent and for one whose parent has died, so callers must
    // test the result. Loading compares it with the clip being loaded to decide which children to
    // keep.
    std::shared_ptr<ClipBase> GetParent() const override { return mParent.lock(); }
    void SetModifier(std::shared_ptr<TTransModifer> modifier) override;
    void SetDrawCenter(bool drawCenter, int packedARGB) override;
    void SetFader(std::weak_ptr<Lume::TFader> fader) override;
    void ApplyModifier() override;
    std::shared_ptr<ClipBase> AddChild(std::shared_ptr<Lume::TClipContent> content, const std::string& name) override;
    std::shared_ptr<ClipBase> AddChildCopy(const std::shared_ptr<ClipBase>& source) override;
    std::shared_ptr<ClipBase> AddChild(std::shared_ptr<Lume::TRenderable> content, const std::string& name) override;
    std::shared_ptr<ClipBase> AddChildCopyAfter(const std::shared_ptr<ClipBase>& ref,
                                                const std::shared_ptr<ClipBase>& source) override;
    std::shared_ptr<ClipBase> AddChildAfter(const std::shared_ptr<ClipBase>& ref,
                                            std::shared_ptr<Lume::TClipContent> content,
                                            const std::string& name) override;
    std::shared_ptr<ClipBase> ReplaceChildWithCopy(const std::shared_ptr<ClipBase>& source, const std::string& name,
                                                   bool keepTransform) override;
    std::shared_ptr<ClipBase> ReplaceChild(std::shared_ptr<Lume::TRenderable> content, const std::string& name,
                                           bool keepTransform) override;
    bool RemoveChildByContent(const std::shared_ptr<Lume::TRenderable>& content) override;
    bool RemoveChild(const std::string& name) override;
    bool RemoveChild(const std::shared_ptr<ClipBase>& child) override;
    void Clear() override;
    // Clear's detaching of the children, the content kept.
    void RemoveAllChildren();
    void Translate(const Lume::LumeVector2& d) override;
    void SetTranslation(float x, float y) override;
    void SetTranslationAbsolute(float x, float y) override;
    // Does not look at the siblings, so two children of one parent can end up with the same name;
    // a lookup by name then finds the first in list order.
    void SetName(const std::string& name) override { mName = name; }
    void SetColor(int packedARGB) override;
    void SetOwnColor(const Lume::Color& color) override;
    std::shared_ptr<ClipBase> CloneClip() const override;
    void SetParentTransform(const Lume::LumeTransform2D& m) override;
    bool IsWithin(const ClipBase* other) const override;

    bool IsVisible() const { return mVisible; }
    std::weak_ptr<Lume::TFader> GetFader() const { return mFader; }
    const Lume::Color& GetOwnColor() const { return mOwnColor; }
    const Lume::Color& GetInheritedColor() const { return mInheritedColor; }
    bool GetDrawCenter() const { return mDrawCenter; }
    int GetCenterColor() const { return mCenterColor; }

private:
    // The first child that is child, or end.
    std::vector<std::shared_ptr<ClipBase>>::iterator FindSlot(const ClipBase* child);
    // The first child named name, or end.
    std::vector<std::shared_ptr<ClipBase>>::iterator FindSlot(const std::string& name);
    // Parents replacement here, standing where placeholder stands when keepTransform.
    void AdoptInPlaceOf(ClipBase& replacement, const ClipBase& placeholder, bool keepTransform);
    std::shared_ptr<ClipBase> FirstChildNamed(const std::string& name) const;
    bool HasChildNamed(const std::string& name) const;
    // Attaches child under this clip and puts it after ref (or last).
    void Attach(const std::shared_ptr<ClipBase>& child, const ClipBase* ref);
    // Puts child right after ref, or last when ref is null or no child.
    void Insert(const std::shared_ptr<ClipBase>& child, const ClipBase* ref);
    void PushColor();

    std::string mName;
    std::shared_ptr<Lume::TClipContent> mContent;
    std::shared_ptr<TTransModifer> mModifier;
    std::weak_ptr<Lume::TFader> mFader;
    Lume::Color mInheritedColor = Lume::Color::White;
    Lume::Color mOwnColor = Lume::Color::White;
    // Must agree with the parent's child list, since loading drops a child whose parent is another
    // clip. Boost saves a weak pointer as the shared pointer it locks to, so saving a clip with a
    // live parent writes that parent too.
    std::weak_ptr<ClipBase> mParent;
    std::weak_ptr<Scene> mScene;
    // Gives member functions the shared pointer that a plain this cannot supply. It is weak
    // because a strong one would keep the clip alive for ever, and it is archived so that loaded
    // clips have it back.
    std::weak_ptr<Clip> mSelf;
    // The order is kept by the archive. Loading removes null entries and children whose parent is
    // not this clip: of a list A, null, C, where A hangs here and C names another parent, only A
    // remains.
    std::vector<std::shared_ptr<ClipBase>> mChildren;
    bool mVisible = false;
    bool mDrawCenter = false;
    // Packed ARGB for opaque black: alpha 0xFF, then zero for red, green and blue. The literal
    // lies above the int32 range, hence the cast, which gives -16777216.
    std::int32_t mCenterColor = static_cast<std::int32_t>(0xFF000000u);

    friend class boost::serialization::access;
    // Writes the fields in the order load reads them. A field added, removed or moved in one must
    // change at the same place in the other, or what follows it is misread.
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    // Hands over to save or load by the archive's direction. The bodies are in ClipArchive.cpp,
    // instantiated there for the two binary archives; another archive type needs its own
    // instantiation or the link fails.
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// Children are archived through ClipBase pointers, so this string goes into the data to tell boost
// which class to build; changing it makes existing saves unreadable.
BOOST_CLASS_EXPORT_KEY2(Clip, "Clip")
