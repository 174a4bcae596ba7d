/*
 * Turns dotted paths into clips and runs the scene's reads and edits on what they find. Path
 * lookups end in ResolveComponents, which picks the root or library tree by the first component
 * and leaves the rest to FindChild. Replacing or removing a child looks up its parent, one level
 * up; adding to an object or setting its content looks up the object itself. A path that leads
 * nowhere gives null or false, except in FindTransform.
 */
#include "clips/Clip.h"
#include "clips/ClipVar.h"
#include "clips/Scene.h"
#include "clips/ScenePath.h"

#include <cstring>

void Scene::ResetRoot()
{
    mRoot = Clip::Create("_root", GetSharedThis());
}

// The tree name must match exactly. A tree that is not set fails like an unknown name. A count of
// zero gives null, which covers a request for the parent of a one-component path.
std::shared_ptr<ClipBase> Scene::ResolveComponents(const char* const* components, int count) const
{
    if (count <= 0 || components == nullptr || components[0] == nullptr)
        return nullptr;
    std::shared_ptr<ClipBase> tree;
    if (mRoot && std::strcmp(components[0], "_root") == 0)
        tree = mRoot;
    else if (mLibrary && std::strcmp(components[0], "_libray") == 0)
        tree = mLibrary;
    else
        return nullptr;
    if (count == 1)
        return tree;
    // The tree's own name is skipped: for "_root.a.b" FindChild gets "a" and "b".
    return tree->FindChild(components + 1, count - 1);
}

std::shared_ptr<ClipBase> Scene::FindObject(const std::string& path) const
{
    return FindAncestor(path, 0);
}

// Leaves levels components off the end before resolving: "_root.a.b" with levels 1 finds
// "_root.a", while "_root" with levels 1 leaves nothing and gives null.
std::shared_ptr<ClipBase> Scene::FindAncestor(const std::string& path, int levels) const
{
    const PathComponents components(path);
    if (!components.IsValid())
        return nullptr;
    return ResolveComponents(components.GetComponents(), components.GetCount() - levels);
}

std::shared_ptr<Lume::TClipContent> Scene::GetObjectContent(const std::string& path) const
{
    const std::shared_ptr<ClipBase> object = FindObject(path);
    return object ? object->GetContent() : nullptr;
}

std::shared_ptr<TClipVar> Scene::GetClipVar(const std::string& path) const
{
    return GetObjectContentAs<TClipVar>(path);
}

std::shared_ptr<Lume::TTransform> Scene::FindTransform(const std::string& path) const
{
    if (const std::shared_ptr<ClipBase> object = FindObject(path))
        return object->GetTransform();
    // A fresh transform is given for a missing object, so a change made to it reaches no clip.
    return std::make_shared<Lume::TTransform>();
}

bool Scene::RemoveObject(const std::string& path)
{
    const PathComponents components(path);
    if (!components.IsValid() || components.GetCount() <= 0)
        return false;
    const int count = components.GetCount();
    // The path is split here instead of in FindAncestor because its last component is needed too,
    // as the child's name.
    const std::shared_ptr<ClipBase> parent = ResolveComponents(components.GetComponents(), count - 1);
    const char* name = components.GetComponents()[count - 1];
    if (!parent || name == nullptr)
        return false;
    return parent->RemoveChild(std::string(name));
}

std::shared_ptr<ClipBase> Scene::PlaceObject(const std::string& path, std::shared_ptr<Lume::TRenderable> content,
                                             const std::string& name, bool keepTransform)
{
    // Only the parent comes from path; its last component is dropped, and the child goes by name.
    const std::shared_ptr<ClipBase> parent = FindAncestor(path, 1);
    return parent ? parent->ReplaceChild(std::move(content), name, keepTransform) : nullptr;
}

std::shared_ptr<ClipBase> Scene::PlaceClipCopy(const std::string& path, const std::shared_ptr<ClipBase>& source,
                                               const std::string& name, bool keepTransform)
{
    const std::shared_ptr<ClipBase> parent = FindAncestor(path, 1);
    return parent ? parent->ReplaceChildWithCopy(source, name, keepTransform) : nullptr;
}

std::shared_ptr<ClipBase> Scene::AddObject(const std::string& path, std::shared_ptr<Lume::TClipContent> content,
                                           const std::string& name)
{
    const std::shared_ptr<ClipBase> object = FindObject(path);
    return object ? object->AddChild(std::move(content), name) : nullptr;
}

std::shared_ptr<ClipBase> Scene::AddClipCopy(const std::string& path, const std::shared_ptr<ClipBase>& source)
{
    const std::shared_ptr<ClipBase> object = FindObject(path);
    return object ? object->AddChildCopy(source) : nullptr;
}

bool Scene::SetObjectContent(const std::string& path, std::shared_ptr<Lume::TClipContent> content)
{
    const std::shared_ptr<ClipBase> object = FindObject(path);
    if (!object)
        return false;
    object->SetContent(std::move(content));
    return true;
}

void UpdateClipPtr(std::shared_ptr<ClipBase>& clip, float dt)
{
    if (clip)
        clip->Update(dt);
}

void DrawClipPtr(std::shared_ptr<ClipBase>& clip, Lume::Graphics* g)
{
    DrawClipPtrAt(clip, g, 0.0f, 0.0f);
}

void DrawClipPtrAt(std::shared_ptr<ClipBase>& clip, Lume::Graphics* g, float x, float y)
{
    if (clip)
        clip->Draw(g, x, y);
}
