/*
 * Builds a tree of clips, each with an optional content, its own colour and transform, and an
 * ordered list of children. Colour and transform travel downwards: a change here is combined with
 * what the parent handed over and passed on to the content and the children. Children are owned by
 * their parent, while the links to parent, scene and fader are weak. The order of mChildren is the
 * drawing order, so the methods that add, move and replace children work on positions in that
 * list. Clips are made through Create or CloneClip, which set the mSelf that children receive as
 * their parent.
 */
#include "clips/Clip.h"

#include "clips/Scene.h"
#include "clips/ScenePath.h"
#include "scene/Fader.h"
#include "scene/TransModifiers.h"

#include <algorithm>
#include <cstring>

std::shared_ptr<Clip> Clip::Create(const std::string& name, const std::shared_ptr<Scene>& scene)
{
    auto clip = std::make_shared<Clip>(name, scene);
    // mSelf can be set only once a shared_ptr owns the clip. Without it the children added later
    // would get a null parent.
    clip->mSelf = clip;
    return clip;
}

std::shared_ptr<Clip> Clip::Create(const std::string& name)
{
    return Create(name, nullptr);
}

Clip::Clip(const std::string& name, const std::shared_ptr<Scene>& scene) : mName(name), mScene(scene), mVisible(true)
{
}

Clip::Clip() = default;

Clip::Clip(const Clip& other) = default;

Clip::~Clip()
{
    // Children that are still held elsewhere outlive this clip, so their parent link is cut here.
    Clip::Clear();
}

// Takes the colour handed down by the parent and keeps it apart from the clip's own, so that
// either can change without losing the other.
void Clip::SetColor(const Lume::Color& color)
{
    mInheritedColor = color;
    SetOwnColor(mOwnColor);
}

void Clip::SetOwnColor(const Lume::Color& color)
{
    mOwnColor = color;
    PushColor();
}

void Clip::SetColor(int packedARGB)
{
    // Unsigned before the shift, so that the top byte comes out as an alpha of 0 to 255:
    // 0x80FF0000 gives 128, not -128.
    const auto packed = static_cast<std::uint32_t>(packedARGB);
    SetOwnColor(Lume::Color(packed, static_cast<std::int32_t>(packed >> 24)));
}

// Each child stores the product as its inherited colour and pushes on in turn. Adding a child or
// setting a content does not call this; they get the colour at the next push.
void Clip::PushColor()
{
    const Lume::Color effective = mOwnColor * mInheritedColor;
    // The index and the held copy stay usable even if the call changes mChildren.
    for (std::size_t i = 0; i < mChildren.size(); ++i) {
        const std::shared_ptr<ClipBase> child = mChildren[i];
        child->SetColor(effective);
    }
    if (const std::shared_ptr<Lume::TClipContent> content = mContent)
        content->SetColor(effective);
}

// Hands the new world transform to the content and, as their parent transform, to the children.
void Clip::OnTransformChanged()
{
    const Lume::LumeTransform2D world = GetWorldTransform();
    if (const std::shared_ptr<Lume::TClipContent> content = mContent)
        content->SetTransform(world);
    for (std::size_t i = 0; i < mChildren.size(); ++i) {
        const std::shared_ptr<ClipBase> child = mChildren[i];
        child->SetParentTransform(world);
    }
}

void Clip::SetParentTransform(const Lume::LumeTransform2D& m)
{
    Lume::TTransform::SetParentTransform(m);
}

// Draws the children first and the clip's own content last, over them. The fader and the modifier
// are applied before that, so that the whole subtree is drawn with their result.
void Clip::Draw(Lume::Graphics* g, float x, float y)
{
    // A hidden clip skips its whole subtree, and its modifier does not advance meanwhile.
    if (!mVisible)
        return;
    if (const std::shared_ptr<Lume::TFader> fader = mFader.lock()) {
        const float alpha = fader->GetAlpha();
        if (static_cast<float>(mInheritedColor.mAlpha) * (1.0f / 255.0f) != alpha) {
            // The fader's alpha takes the place of the inherited one, cut to a whole number: 0.5
            // becomes 127. SetColor then passes it down the subtree.
            mInheritedColor.mAlpha = static_cast<int>(alpha * 255.0f);
            SetColor(mInheritedColor);
        }
    }
    Lume::LumeTransform2D m = GetWorldTransform();
    if (const std::shared_ptr<TTransModifer> modifier = mModifier) {
        // The modifier works on the unmodified local transform. It is put back after the world
        // transform is read; otherwise each frame would multiply the modifier onto the last
        // result.
        const Lume::LumeTransform2D local = mLocal;
        modifier->Update();
        Lume::LumeTransform2D modified(false);
        modified = local * modifier->GetTransform();
        SetLocalTransform(modified);
        m = GetWorldTransform();
        mLocal = local;
    }
    Lume::LumeTransform2D shifted(false);
    // The offset goes into the content's matrix only. Children get x and y as arguments and add
    // them for their own content, so the offset counts once at every depth.
    shifted = Lume::MakeTranslationTransform(x, y) * m;
    for (std::size_t i = 0; i < mChildren.size(); ++i) {
        const std::shared_ptr<ClipBase> child = mChildren[i];
        child->Draw(g, x, y);
    }
    if (const std::shared_ptr<Lume::TClipContent> content = mContent)
        content->Draw(g, shifted);
}

void Clip::Draw(Lume::Graphics* g)
{
    Draw(g, 0.0f, 0.0f);
}

// Runs for hidden clips too. The modifier is not advanced here but in Draw.
void Clip::Update(float dt)
{
    if (const std::shared_ptr<Lume::TClipContent> content = mContent)
        content->Update(dt);
    for (std::size_t i = 0; i < mChildren.size(); ++i) {
        const std::shared_ptr<ClipBase> child = mChildren[i];
        child->Update(dt);
    }
}

// Walks down one name per level: for "door", "handle" it finds the child "door" and asks it for
// "handle" with a count of 1.
std::shared_ptr<ClipBase> Clip::FindChild(const char* const* names, int count)
{
    if (count <= 0 || names == nullptr || names[0] == nullptr)
        return nullptr;
    for (const std::shared_ptr<ClipBase>& child : mChildren) {
        if (std::strcmp(child->GetName().c_str(), names[0]) != 0)
            continue;
        if (count == 1)
            return child;
        // The first child with a matching name decides; a later sibling of the same name is not
        // tried when the rest is not found below it.
        return child->FindChild(names + 1, count - 1);
    }
    return nullptr;
}

// The first component is matched against the children, not against this clip, whereas GetPath
// starts with the name of the topmost clip.
std::shared_ptr<ClipBase> Clip::FindChild(const std::string& path)
{
    if (path.empty())
        return nullptr;
    const PathComponents components(path);
    if (!components.IsValid())
        return nullptr;
    return FindChild(components.GetComponents(), components.GetCount());
}

// Null when there is no content or when it is not a TRenderable.
std::shared_ptr<Lume::TRenderable> Clip::GetRenderable() const
{
    return std::dynamic_pointer_cast<Lume::TRenderable>(mContent);
}

std::shared_ptr<Lume::TTransform> Clip::GetTransform()
{
    // The clip is its own transform. Without mSelf the caller gets a fresh one instead of null,
    // and changes to that do not reach the clip.
    if (std::shared_ptr<Clip> self = mSelf.lock())
        return self;
    return std::make_shared<Lume::TTransform>();
}

Lume::LumeVector2 Clip::GetPosition() const
{
    return Lume::TTransform::GetPosition();
}

Lume::LumeVector2 Clip::GetWorldPosition() const
{
    return Lume::TTransform::GetWorldPosition();
}

std::shared_ptr<ClipBase> Clip::GetChild(int index) const
{
    if (index < 0 || index >= GetChildCount())
        return nullptr;
    return mChildren[static_cast<std::size_t>(index)];
}

// Climbs to the topmost clip, giving for instance "room.door.handle".
std::string Clip::GetPath() const
{
    if (const std::shared_ptr<ClipBase> parent = mParent.lock())
        return parent->GetPath() + "." + mName;
    return mName;
}

std::vector<std::shared_ptr<ClipBase>>::iterator Clip::FindSlot(const ClipBase* child)
{
    return std::find_if(mChildren.begin(), mChildren.end(),
                        [child](const std::shared_ptr<ClipBase>& entry) { return entry.get() == child; });
}

// The last child is drawn last, over its siblings.
void Clip::MoveChildToTop(const std::shared_ptr<ClipBase>& child)
{
    const auto slot = FindSlot(child.get());
    if (slot == mChildren.end())
        return;
    // Held before the erase, which invalidates the slot and may drop the last reference.
    const std::shared_ptr<ClipBase> moved = *slot;
    mChildren.erase(slot);
    mChildren.push_back(moved);
}

void Clip::MoveChildAfter(const std::shared_ptr<ClipBase>& child, const std::shared_ptr<ClipBase>& ref)
{
    const auto slot = FindSlot(child.get());
    if (slot == mChildren.end())
        return;
    const std::shared_ptr<ClipBase> moved = *slot;
    mChildren.erase(slot);
    // Looked up after the erase, which shifts positions: moving a behind c in a, b, c leaves b, c,
    // and a goes in at index 2. A null or unknown ref, or the child itself, is not found, and the
    // child goes to the top.
    const auto refSlot = FindSlot(ref.get());
    if (refSlot == mChildren.end())
        mChildren.push_back(moved);
    else
        mChildren.insert(refSlot + 1, moved);
}

// The first child is drawn first, under its siblings.
void Clip::MoveChildToBottom(const std::shared_ptr<ClipBase>& child)
{
    const auto slot = FindSlot(child.get());
    if (slot == mChildren.end())
        return;
    const std::shared_ptr<ClipBase> moved = *slot;
    mChildren.erase(slot);
    mChildren.insert(mChildren.begin(), moved);
}

void Clip::SetContent(std::shared_ptr<Lume::TClipContent> content)
{
    mContent = std::move(content);
    // A new content has not seen earlier transform changes, so it gets the current one at once.
    // Null simply leaves the clip without content.
    if (const std::shared_ptr<Lume::TClipContent> current = mContent)
        current->SetTransform(GetWorldTransform());
}

void Clip::SetContent(std::shared_ptr<Lume::TRenderable> content)
{
    SetContent(std::shared_ptr<Lume::TClipContent>(std::move(content)));
}

void Clip::SetParent(const std::shared_ptr<ClipBase>& parent)
{
    // A parent that is this clip or lies below it is refused: the loop would keep GetPath and
    // IsWithin climbing forever. Only the upward link is set here; the parent's list is the
    // caller's business.
    if (parent && parent->IsWithin(this))
        return;
    mParent = parent;
}

void Clip::SetModifier(std::shared_ptr<TTransModifer> modifier)
{
    mModifier = std::move(modifier);
}

void Clip::SetDrawCenter(bool drawCenter, int packedARGB)
{
    mDrawCenter = drawCenter;
    mCenterColor = packedARGB;
}

void Clip::SetFader(std::weak_ptr<Lume::TFader> fader)
{
    mFader = std::move(fader);
}

// Unlike Draw, this neither advances the modifier nor puts mLocal back afterwards.
void Clip::ApplyModifier()
{
    if (!mModifier)
        return;
    Lume::LumeTransform2D modified(false);
    modified = mLocal * mModifier->GetTransform();
    SetLocalTransform(modified);
}

bool Clip::HasChildNamed(const std::string& name) const
{
    // An empty name never counts as taken, so a clip can have several unnamed children.
    return !name.empty() && FirstChildNamed(name) != nullptr;
}

std::shared_ptr<ClipBase> Clip::FirstChildNamed(const std::string& name) const
{
    for (const std::shared_ptr<ClipBase>& child : mChildren)
        if (child->GetName() == name)
            return child;
    return nullptr;
}

std::vector<std::shared_ptr<ClipBase>>::iterator Clip::FindSlot(const std::string& name)
{
    return std::find_if(mChildren.begin(), mChildren.end(),
                        [&name](const std::shared_ptr<ClipBase>& child) { return child->GetName() == name; });
}

void Clip::AdoptInPlaceOf(ClipBase& replacement, const ClipBase& placeholder, bool keepTransform)
{
    replacement.SetParent(mSelf.lock());
    replacement.SetParentTransform(GetWorldTransform());
    if (keepTransform) {
        // Overrides the parent transform set above, so that the replacement stands exactly where
        // the placeholder stood.
        replacement.SetParentTransform(placeholder.GetParentTransform());
        replacement.SetLocalTransform(placeholder.GetLocalTransform());
    }
    // Brings the replacement's content and children up to date with the transforms just set.
    replacement.OnTransformChanged();
}

void Clip::Attach(const std::shared_ptr<ClipBase>& child, const ClipBase* ref)
{
    child->SetParent(mSelf.lock());
    child->SetParentTransform(GetWorldTransform());
    Insert(child, ref);
}

// Puts the child right behind ref, or on top when ref is null or not a child of this clip.
void Clip::Insert(const std::shared_ptr<ClipBase>& child, const ClipBase* ref)
{
    const auto refSlot = ref != nullptr ? FindSlot(ref) : mChildren.end();
    if (refSlot == mChildren.end())
        mChildren.push_back(child);
    else
        mChildren.insert(refSlot + 1, child);
}

std::shared_ptr<ClipBase> Clip::AddChild(std::shared_ptr<Lume::TClipContent> content, const std::string& name)
{
    return AddChildAfter(nullptr, std::move(content), name);
}

std::shared_ptr<ClipBase> Clip::AddChild(std::shared_ptr<Lume::TRenderable> content, const std::string& name)
{
    return AddChildAfter(nullptr, std::shared_ptr<Lume::TClipContent>(std::move(content)), name);
}

std::shared_ptr<ClipBase> Clip::AddChildAfter(const std::shared_ptr<ClipBase>& ref,
                                              std::shared_ptr<Lume::TClipContent> content, const std::string& name)
{
    // Named children are unique among their siblings; a taken name adds nothing and returns null.
    if (HasChildNamed(name))
        return nullptr;
    const std::shared_ptr<Clip> child = Create(name, mScene.lock());
    child->SetParent(mSelf.lock());
    child->SetParentTransform(GetWorldTransform());
    // Set after the parent transform, because SetContent passes on the world transform as it is at
    // that moment.
    child->SetContent(std::move(content));
    Insert(child, ref.get());
    return child;
}

std::shared_ptr<ClipBase> Clip::AddChildCopy(const std::shared_ptr<ClipBase>& source)
{
    return AddChildCopyAfter(nullptr, source);
}

std::shared_ptr<ClipBase> Clip::AddChildCopyAfter(const std::shared_ptr<ClipBase>& ref,
                                                  const std::shared_ptr<ClipBase>& source)
{
    if (!source || HasChildNamed(source->GetName()))
        return nullptr;
    // The source stays where it is; a deep copy of it joins this clip.
    const std::shared_ptr<ClipBase> child = source->CloneClip();
    Attach(child, ref.get());
    return child;
}

std::shared_ptr<ClipBase> Clip::ReplaceChildWithCopy(const std::shared_ptr<ClipBase>& source,
                                                     const std::string& name, bool keepTransform)
{
    if (!source || source->GetName().empty())
        return nullptr;
    // The slot is written at the end, so nothing in between may add or remove children of this
    // clip. Reusing it keeps the drawing order.
    const auto slot = FindSlot(name);
    if (slot == mChildren.end())
        return nullptr;
    const std::shared_ptr<ClipBase> replacement = source->CloneClip();
    // The copy takes the replaced child's name, so that lookups by that name find it.
    replacement->SetName(name);
    const std::shared_ptr<ClipBase> placeholder = *slot;
    AdoptInPlaceOf(*replacement, *placeholder, keepTransform);
    placeholder->SetParent(nullptr);
    *slot = replacement;
    return replacement;
}

std::shared_ptr<ClipBase> Clip::ReplaceChild(std::shared_ptr<Lume::TRenderable> content, const std::string& name,
                                             bool keepTransform)
{
    if (name.empty())
        return nullptr;
    const auto slot = FindSlot(name);
    if (slot == mChildren.end())
        return nullptr;
    const std::shared_ptr<Clip> replacement = Create(name, mScene.lock());
    const std::shared_ptr<ClipBase> placeholder = *slot;
    AdoptInPlaceOf(*replacement, *placeholder, keepTransform);
    // Comes after the adoption, so that the content starts with the final transform.
    replacement->SetContent(std::shared_ptr<Lume::TClipContent>(std::move(content)));
    placeholder->SetParent(nullptr);
    *slot = replacement;
    return replacement;
}

bool Clip::RemoveChildByContent(const std::shared_ptr<Lume::TRenderable>& content)
{
    const auto slot = std::find_if(mChildren.begin(), mChildren.end(), [&content](const std::shared_ptr<ClipBase>& child) {
        // Compares addresses, so an equal but separate renderable does not match. Null matches the
        // first child without a renderable.
        return child->GetRenderable().get() == content.get();
    });
    if (slot == mChildren.end())
        return false;
    const std::shared_ptr<ClipBase> removed = *slot;
    mChildren.erase(slot);
    removed->SetParent(nullptr);
    return true;
}

bool Clip::RemoveChild(const std::string& name)
{
    // Unnamed children cannot be told apart by name; they are removed by pointer or content.
    if (name.empty())
        return false;
    const auto slot = FindSlot(name);
    if (slot == mChildren.end())
        return false;
    // Keeps the child alive past the erase, so that its parent link can still be cut.
    const std::shared_ptr<ClipBase> removed = *slot;
    mChildren.erase(slot);
    removed->SetParent(nullptr);
    return true;
}

bool Clip::RemoveChild(const std::shared_ptr<ClipBase>& child)
{
    const auto slot = FindSlot(child.get());
    if (slot == mChildren.end())
        return false;
    const std::shared_ptr<ClipBase> removed = *slot;
    mChildren.erase(slot);
    removed->SetParent(nullptr);
    return true;
}

void Clip::RemoveAllChildren()
{
    std::vector<std::shared_ptr<ClipBase>> children;
    // The list is already empty while the parent links are cut, so nothing called meanwhile sees
    // half-removed children.
    children.swap(mChildren);
    // A clip whose loading failed may hold empty entries.
    for (const std::shared_ptr<ClipBase>& child : children)
        if (child)
            child->SetParent(nullptr);
}

void Clip::Clear()
{
    RemoveAllChildren();
    mContent.reset();
}

void Clip::Translate(const Lume::LumeVector2& d)
{
    Lume::TTransform::Translate(d);
}

void Clip::SetTranslation(float x, float y)
{
    Lume::TTransform::SetTranslation(x, y);
}

void Clip::SetTranslationAbsolute(float x, float y)
{
    mTTransformSetTranslationAbsolute(x, y);
}

std::shared_ptr<ClipBase> Clip::CloneClip() const
{
    // The member-wise copy still shares modifier, content and children with the original; the
    // steps below replace each by its own clone. Scene and fader stay shared.
    auto copy = std::make_shared<Clip>(*this);
    // Must name the copy, or children added to it later would be linked to the original.
    copy->mSelf = copy;
    // The copy belongs to no parent until it is attached.
    copy->mParent.reset();
    if (mModifier)
        copy->mModifier = mModifier->Clone();
    copy->mContent.reset();
    if (mContent)
        copy->SetContent(mContent->Clone());
    for (std::size_t i = 0; i < copy->mChildren.size(); ++i) {
        copy->mChildren[i] = mChildren[i]->CloneClip();
        // The cloned child has no parent yet; without this its path would end at itself.
        copy->mChildren[i]->SetParent(copy);
    }
    return copy;
}

// True for the clip itself as well as for its ancestors, which is what lets SetParent refuse a
// clip as its own parent.
bool Clip::IsWithin(const ClipBase* other) const
{
    if (other == nullptr)
        return false;
    if (other == this)
        return true;
    for (std::shared_ptr<ClipBase> ancestor = mParent.lock(); ancestor; ancestor = ancestor->GetParent())
        if (ancestor.get() == other)
            return true;
    return false;
}
