#include "resources/ResourceManager.h"

#include "graphics/Image.h"

#include "app/common/StringUtils.h"

#include <algorithm>

namespace Lume {

void ResourceManager::AddResource(const std::string& group, const std::string& name, LoadStep step)
{
    mGroups[group].push_back({name, std::move(step)});
}

int ResourceManager::GetGroupResourceCount(const std::string& group) const
{
    const auto found = mGroups.find(group);
    return found == mGroups.end() ? 0 : int(found->second.size());
}

void ResourceManager::StartLoadResources(const std::string& group)
{
    mCurrentGroup = group;
    mNextResource = 0;
}

bool ResourceManager::LoadNextResource()
{
    const auto found = mGroups.find(mCurrentGroup);
    if (found == mGroups.end() || mNextResource >= found->second.size()) {
        if (!IsGroupLoaded(mCurrentGroup))
            mLoadedGroups.push_back(mCurrentGroup);
        return false;
    }
    Resource& resource = found->second[mNextResource++];
    std::string error;
    if (!resource.step(error)) {
        mHadError = true;
        mErrorText = error.empty() ? "Failed to load resource: " + resource.name : error;
        return false;
    }
    return true;
}

bool ResourceManager::LoadResources(const std::string& group)
{
    StartLoadResources(group);
    while (LoadNextResource()) {
    }
    return !mHadError;
}

bool ResourceManager::IsGroupLoaded(const std::string& group) const
{
    const std::string wanted = StringToLower(group);
    return std::any_of(mLoadedGroups.begin(), mLoadedGroups.end(),
                       [&](const std::string& loaded) { return StringToLower(loaded) == wanted; });
}

ResourceManager::~ResourceManager() = default;

void ResourceManager::AddImage(const std::string& id, std::unique_ptr<Image> image)
{
    mImages[id] = std::move(image);
}

ImageRef ResourceManager::GetImage(const std::string& id) const
{
    ImageRef reference;
    const auto found = mImages.find(id);
    if (found != mImages.end())
        reference = found->second.get();
    return reference;
}

bool ResourceManager::ContainsImage(const Image* image) const
{
    if (image == nullptr)
        return false;
    for (const auto& [id, held] : mImages)
        if (held.get() == image)
            return true;
    return false;
}

int ResourceManager::GetSound(const std::string& name) const
{
    const auto found = mSoundIds.find(name);
    return found == mSoundIds.end() ? -1 : found->second;
}

} // namespace Lume
