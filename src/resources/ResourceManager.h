// Resource groups and their loading, one resource at a time, so that a
// loading thread can report progress between resources. Each resource is a
// load step registered by code under its group's name.
#pragma once

#include "graphics/ImageRef.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Lume {

class Image;

class ResourceManager {
public:
    // Loads one resource; on failure returns false with the reason in `error`.
    using LoadStep = std::function<bool(std::string& error)>;

    ResourceManager() = default;
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;
    virtual ~ResourceManager();

    void AddResource(const std::string& group, const std::string& name, LoadStep step);
    int GetGroupResourceCount(const std::string& group) const;

    // Selects the group and starts again at its first resource.
    void StartLoadResources(const std::string& group);
    // Loads the next resource of the selected group; false when none is left or it failed.
    bool LoadNextResource();
    // The whole group at once; false on failure.
    bool LoadResources(const std::string& group);
    bool IsGroupLoaded(const std::string& group) const;

    bool HadError() const { return mHadError; }
    const std::string& GetErrorText() const { return mErrorText; }

    // Images by resource id; the manager keeps them until it goes.
    void AddImage(const std::string& id, std::unique_ptr<Image> image);
    // An empty reference when no image has the id.
    ImageRef GetImage(const std::string& id) const;
    // Whether the image is one the manager holds.
    bool ContainsImage(const Image* image) const;

    // Sound ids by resource name; -1 when no sound has the name.
    void SetSoundId(const std::string& name, int id) { mSoundIds[name] = id; }
    int GetSound(const std::string& name) const;

private:
    struct Resource {
        std::string name;
        LoadStep step;
    };

    std::map<std::string, std::vector<Resource>> mGroups;
    std::vector<std::string> mLoadedGroups;
    std::map<std::string, int> mSoundIds;
    std::map<std::string, std::unique_ptr<Image>> mImages;
    std::string mCurrentGroup;
    size_t mNextResource = 0;
    bool mHadError = false;
    std::string mErrorText;
};

} // namespace Lume
