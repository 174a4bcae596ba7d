/*
 * Keeps image, sound, font, music and particle records in maps by id, loads their contents group
 * by group or singly, and hands them out. A group load is StartLoadResources followed by
 * LoadNextResource until that answers false; LoadResources does both. Plain lookups answer an
 * empty value for what is missing, while the Throw variants raise ResourceManagerException.
 * Deleting frees what a record holds but keeps the record, so it can be loaded again. mMutex
 * guards the shared state and is recursive, since locked methods call one another;
 * LoadNextResource releases it before it calls a loader.
 */
#include "resources/ResourceManager.h"

#include "common/Format.h"
#include "common/StringUtils.h"
#include "graphics/Font.h"
#include "graphics/Image.h"
#include "graphics/MemoryImage.h"
#include "resources/ResourceHost.h"
#include "resources/XMLParser.h"

#include <algorithm>
#include <cassert>

namespace Lume {

ResourceManagerException::~ResourceManagerException() = default;

// Compares byte by byte with A to Z folded to lower case, whatever the locale: "Logo" and "LOGO"
// are the same key. Letters outside ASCII are not folded, so two spellings that differ in such a
// letter's case stay different keys.
bool NoCaseLess::operator()(const std::string& a, const std::string& b) const
{
    const auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : int(c); };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return fold(x) < fold(y); });
}

// Gives up this record's reference; the empty reference is what marks the record as not loaded.
void ResourceManager::ImageRes::DeleteResource()
{
    mImage.Release();
}

// Also fit for a record that is not loaded: -1 skips the store. Resetting to -1 keeps a second
// call from unloading an id that may by then hold another sound.
void ResourceManager::SoundRes::DeleteResource()
{
    if (mSoundId >= 0) {
        if (SoundStore* store = mHost ? mHost->GetSoundStore() : nullptr)
            store->UnloadSound(unsigned(mSoundId));
    }
    mSoundId = -1;
}

// The qualified call names this class's version, since virtual dispatch does not reach a derived
// class from a destructor. After an earlier DeleteResource both pointers are null and nothing
// happens.
ResourceManager::FontRes::~FontRes()
{
    FontRes::DeleteResource();
}

// The font goes before the image, because a strip font refers to the image without owning it.
void ResourceManager::FontRes::DeleteResource()
{
    delete mFont;
    mFont = nullptr;
    delete mImage;
    mImage = nullptr;
}

ResourceManager::ResourceManager(ResourceHost* host) : mHost(host) {}

// Contents are released before their records. Sound records reach the store through the host here,
// so the host must outlive the manager.
ResourceManager::~ResourceManager()
{
    for (ResMap* map : {&mImageMap, &mSoundMap, &mFontMap, &mMusicMap, &mParticleMap}) {
        for (auto& [id, res] : *map) {
            res->DeleteResource();
            delete res;
        }
        map->clear();
    }
}

// Until a group has been chosen, the group with the empty name is current; it is created on first
// use.
ResourceManager::ResList& ResourceManager::CurrentGroupList()
{
    if (mCurResGroupList == nullptr)
        mCurResGroupList = &mResGroupMap[""];
    return *mCurResGroupList;
}

// The lock covers the search alone. Callers lock again to read fields that loading changes, and
// rely on the record itself staying alive after its contents are deleted.
ResourceManager::BaseRes* ResourceManager::FindRes(ResMap& map, const std::string& id)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    const auto found = map.find(id);
    return found == map.end() ? nullptr : found->second;
}

// LoadNextResource answers false both at the end of the group and on an error, so mLoadError
// decides which it was. A failed group is not marked as loaded, but what was loaded before the
// failure stays.
bool ResourceManager::LoadResources(const std::string& group)
{
    StartLoadResources(group);
    while (LoadNextResource()) {
    }
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (mLoadError.failed)
        return false;
    mLoadedGroups.insert(group);
    return true;
}

// Clears the earlier errors and puts the position at the group's first record. A name without
// records gets an empty list, so loading it succeeds at once.
void ResourceManager::StartLoadResources(const std::string& group)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    ClearThreadError();
    mLoadError = ErrorState();
    mCurResGroup = group;
    mCurResGroupList = &mResGroupMap[group];
    mCurResGroupItr = mCurResGroupList->begin();
    // Remembers which list the iterator belongs to, so that it is compared with that list's end
    // even if the current group list changes.
    mCurResGroupItrList = mCurResGroupList;
}

// Skips records that need no load, loads one and returns. For three records of which the second is
// already loaded, the calls answer true, true, false. After a failure further calls answer false
// until StartLoadResources clears the error.
bool ResourceManager::LoadNextResource()
{
    // The group position belongs to one thread at a time.
    [[maybe_unused]] const int steppers = mSteppers.fetch_add(1);
    // The counter is checked only in builds with assertions enabled; elsewhere callers must keep
    // to one stepping thread themselves.
    assert(steppers == 0);
    // A destructor does the cleanup so that each way out, an exception included, clears the thread
    // id and lowers the counter.
    struct StepperExit {
        ResourceManager& manager;
        ~StepperExit()
        {
            {
                std::lock_guard<std::recursive_mutex> lock(manager.mMutex);
                manager.mStepperThread = std::thread::id();
            }
            manager.mSteppers.fetch_sub(1);
        }
    } stepperExit{*this};

    for (;;) {
        BaseRes* res = nullptr;
        {
            std::lock_guard<std::recursive_mutex> lock(mMutex);
            mStepperThread = std::this_thread::get_id();
            if (mLoadError.failed || mCurResGroupItrList == nullptr ||
                mCurResGroupItr == mCurResGroupItrList->end())
                return false;
            // The position moves on before the load, while the lock is held, so a record that
            // fails is not the next one to be tried.
            res = *mCurResGroupItr++;
            // The program supplies these itself, for example through ReplaceImage, so there is no
            // file to load.
            if (res->mFromProgram)
                continue;
            if (res->mType == ResType_Image && static_cast<ImageRes*>(res)->mImage.GetSharedImage() != nullptr)
                continue;
            if (res->mType == ResType_Sound && static_cast<SoundRes*>(res)->mSoundId != -1)
                continue;
            if (res->mType == ResType_Font && static_cast<FontRes*>(res)->mFont != nullptr)
                continue;
        }
        bool loaded = true;
        switch (res->mType) {
        case ResType_Image:
            loaded = DoLoadImage(static_cast<ImageRes*>(res));
            break;
        case ResType_Sound:
            loaded = DoLoadSound(static_cast<SoundRes*>(res));
            break;
        case ResType_Font:
            loaded = DoLoadFont(static_cast<FontRes*>(res));
            break;
        // Music and particle records have no load step here; `continue` goes on to the next record
        // of the group.
        default:
            continue;
        }
        if (!loaded) {
            // A loader that failed without a message of its own still ends the group.
            std::lock_guard<std::recursive_mutex> lock(mMutex);
            // A message that the loader has recorded is more precise and is kept.
            if (!mLoadError.failed)
                mLoadError = ErrorState{"Failed to load resource: " + res->mId, true};
        }
        return loaded;
    }
}

// Does nothing by default; the loaders call it with a record they have just filled.
void ResourceManager::ResourceLoadedHook(BaseRes*) {}

// Empties the group's records but leaves them defined, so the same group can be loaded again. Raw
// image and font pointers taken from these records must not be used afterwards.
void ResourceManager::DeleteResources(const std::string& group)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    DeleteResourceMap(mImageMap, group);
    DeleteResourceMap(mSoundMap, group);
    DeleteResourceMap(mFontMap, group);
    DeleteResourceMap(mMusicMap, group);
    DeleteResourceMap(mParticleMap, group);
    mLoadedGroups.erase(group);
}

void ResourceManager::DeleteResourceMap(ResMap& map, const std::string& group)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // An empty group name matches every record in the map.
    for (auto& [id, res] : map)
        if (group.empty() || res->mResGroup == group)
            res->DeleteResource();
}

void ResourceManager::DeleteExtraImageBuffers(const std::string& group)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    for (auto& [id, res] : mImageMap) {
        if (!group.empty() && res->mResGroup != group)
            continue;
        // The cast gives null for a record without an image and for images of other classes, which
        // are passed over.
        if (auto* image = dynamic_cast<MemoryImage*>(static_cast<ImageRes*>(res)->mImage.GetImage()))
            image->DeleteExtraBuffers();
    }
}

// Counts defined records, loaded or not, and leaves out music and particles. With a group name,
// records supplied by the program are left out too; with an empty name the full map sizes are
// added up.
int ResourceManager::GetNumResources(const std::string& group)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    int count = 0;
    for (const ResMap* map : {&mImageMap, &mSoundMap, &mFontMap}) {
        if (group.empty()) {
            count += int(map->size());
            continue;
        }
        for (const auto& [id, res] : *map)
            if (res->mResGroup == group && !res->mFromProgram)
                ++count;
    }
    return count;
}

// A group enters the set when LoadResources ends without an error and leaves it in
// DeleteResources.
bool ResourceManager::IsGroupLoaded(const std::string& group)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mLoadedGroups.count(group) != 0;
}

// An id starting with "." is a path and may be loaded here; other ids are just looked up. A path
// that cannot be loaded gives an empty key, which ends as an ordinary failed lookup.
ImageRef ResourceManager::GetImage(const std::string& id)
{
    const std::string key = !id.empty() && id[0] == '.' ? LoadImageByPath(id) : id;
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    const auto found = mImageMap.find(key);
    if (found == mImageMap.end())
        return ImageRef();
    return static_cast<ImageRes*>(found->second)->mImage;
}

// A defined record answers directly, with -1 while it is not loaded. Loading by path is tried just
// for an id that has no record and starts with ".".
int ResourceManager::GetSound(const std::string& id)
{
    if (auto* res = static_cast<SoundRes*>(FindRes(mSoundMap, id))) {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        return res->mSoundId;
    }
    if (!id.empty() && id[0] == '.') {
        const int soundId = LoadSoundByPath(id);
        if (soundId != -1)
            return soundId;
    }
    NoOp("Nie można odnaleźć dźwięku: " + id);
    return -1;
}

// Does not load: null means either an unknown id or a font not loaded yet.
Font* ResourceManager::GetFont(const std::string& id)
{
    auto* res = static_cast<FontRes*>(FindRes(mFontMap, id));
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return res ? res->mFont : nullptr;
}

// Records the error before throwing, so the manager's error text and the exception's message
// agree. The format must take exactly one string. Callers have no return after this call and
// depend on it not coming back.
void ResourceManager::ThrowNotFound(const char* format, const std::string& id)
{
    Fail(FormatString(format, id.c_str()));
    throw ResourceManagerException(GetErrorText());
}

ImageRef ResourceManager::GetImageThrow(const std::string& id)
{
    const std::string key = !id.empty() && id[0] == '.' ? LoadImageByPath(id) : id;
    if (auto* res = static_cast<ImageRes*>(FindRes(mImageMap, key))) {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        // With missing program resources allowed, a record the program has yet to fill yields an
        // empty reference instead of an exception. Callers must then be ready for a null image.
        if (res->mImage.GetImage() != nullptr || (mAllowMissingProgramResources && res->mFromProgram))
            return res->mImage;
    }
    ThrowNotFound("Image resource not found: %s", id);
}

ResourceManager::ImageRes* ResourceManager::GetImageResThrow(const std::string& id)
{
    if (auto* res = static_cast<ImageRes*>(FindRes(mImageMap, id)))
        return res;
    // Reached for an unknown id alone; a record whose image is not loaded is returned as it is.
    ThrowNotFound("Image resource not found: %s", id);
}

int ResourceManager::GetSoundThrow(const std::string& id)
{
    if (auto* res = static_cast<SoundRes*>(FindRes(mSoundMap, id))) {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        // The answer can be -1 when missing program resources are allowed.
        if (res->mSoundId != -1 || (mAllowMissingProgramResources && res->mFromProgram))
            return res->mSoundId;
    }
    ThrowNotFound("Sound resource not found: %s", id);
}

// For music the record's path is the result, so being defined is enough.
std::string ResourceManager::GetMusicThrow(const std::string& id)
{
    if (BaseRes* res = FindRes(mMusicMap, id))
        return res->mPath;
    ThrowNotFound("Music resource not found: %s", id);
}

Font* ResourceManager::GetFontThrow(const std::string& id)
{
    if (auto* res = static_cast<FontRes*>(FindRes(mFontMap, id))) {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        if (res->mFont != nullptr || (mAllowMissingProgramResources && res->mFromProgram))
            return res->mFont;
    }
    ThrowNotFound("Font resource not found: %s", id);
}

// mAllowMissingProgramResources makes no difference here: a record without a system throws as an
// unknown id does.
std::shared_ptr<ParticleSystemBase> ResourceManager::GetParticleThrow(const std::string& id)
{
    // Without a particle maker the record has no system; answering null would
    // only move the failure to the caller's first use.
    if (auto* res = static_cast<ParticleRes*>(FindRes(mParticleMap, id))) {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        if (res->mParticleSystem)
            return res->mParticleSystem;
    }
    ThrowNotFound("Particle resource not found: %s", id);
}

namespace {

// The id without its extension and with "/" separators; a "." that starts the
// id or follows another "." does not begin an extension.
std::string PathKey(const std::string& id)
{
    std::string key = id;
    // ".\images\logo.png" becomes "./images/logo". In ".\logo" the last dot is the first
    // character, and in "..\logo" it follows another dot, so neither is cut.
    const size_t dot = key.rfind('.');
    if (dot != std::string::npos && dot != 0 && key[dot - 1] != '.')
        key.erase(dot);
    std::replace(key.begin(), key.end(), '\\', '/');
    return key;
}

} // namespace

// Turns a path into the id of a loaded record, or an empty string on failure. Records are searched
// by path first, so a file that a manifest defines under its own id is reused; otherwise a record
// is defined with the path as its id.
std::string ResourceManager::LoadImageByPath(const std::string& id)
{
    const std::string key = PathKey(id);
    const auto findByPath = [&]() -> ImageRes* {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        for (auto& [resId, res] : mImageMap)
            if (res->mPath == key)
                return static_cast<ImageRes*>(res);
        return nullptr;
    };
    ImageRes* res = findByPath();
    if (res == nullptr) {
        DefineOnDemand(key, true);
        res = static_cast<ImageRes*>(FindRes(mImageMap, key));
        if (res == nullptr)
            return std::string();
    }
    bool needsLoad = false;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        needsLoad = res->mImage.GetSharedImage() == nullptr && !res->mFromProgram;
    }
    // The result is not needed, because the test below looks at the image itself.
    if (needsLoad)
        DoLoadImage(res);
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return res->mImage.GetImage() != nullptr ? res->mId : std::string();
}

// Unlike the image version, it uses the id exactly as given, extension and separators included,
// and does not search by path.
int ResourceManager::LoadSoundByPath(const std::string& id)
{
    auto* res = static_cast<SoundRes*>(FindRes(mSoundMap, id));
    if (res == nullptr) {
        DefineOnDemand(id, false);
        res = static_cast<SoundRes*>(FindRes(mSoundMap, id));
        if (res == nullptr)
            return -1;
    }
    bool needsLoad = false;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        needsLoad = res->mSoundId == -1;
    }
    // After a failed load the record still holds -1, which is then the answer.
    if (needsLoad)
        DoLoadSound(res);
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return res->mSoundId;
}

bool ResourceManager::ContainsImage(const Image* image)
{
    // Records that are not loaded hold a null image, so a null argument would otherwise match
    // them.
    if (image == nullptr)
        return false;
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    for (const auto& [id, res] : mImageMap)
        if (static_cast<ImageRes*>(res)->mImage.GetImage() == image)
            return true;
    return false;
}

// Takes the first record with exactly this path, in id order. Its font is null if that record is
// not loaded.
Font* ResourceManager::GetFontByPath(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    for (const auto& [id, res] : mFontMap)
        if (res->mPath == path)
            return static_cast<FontRes*>(res)->mFont;
    return nullptr;
}

// Loads a defined record on request, for instance after its contents were deleted. A record the
// program fills is not loaded from file; its reference is returned even when empty.
ImageRef ResourceManager::LoadImage(const std::string& id)
{
    auto* res = static_cast<ImageRes*>(FindRes(mImageMap, id));
    if (res == nullptr)
        return ImageRef();
    bool needsLoad = false;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        needsLoad = res->mImage.GetImage() == nullptr && !res->mFromProgram;
    }
    if (needsLoad && !DoLoadImage(res))
        return ImageRef();
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return res->mImage;
}

// Works as LoadImage does, with null for an unknown id or a failed load.
Font* ResourceManager::LoadFont(const std::string& id)
{
    auto* res = static_cast<FontRes*>(FindRes(mFontMap, id));
    if (res == nullptr)
        return nullptr;
    bool needsLoad = false;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        needsLoad = res->mFont == nullptr && !res->mFromProgram;
    }
    if (needsLoad && !DoLoadFont(res))
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return res->mFont;
}

// Takes ownership of the image in both outcomes: an unknown id deletes it at once, otherwise the
// record's reference is marked as its owner. A null image just empties the record.
bool ResourceManager::ReplaceImage(const std::string& id, Image* image)
{
    auto* res = static_cast<ImageRes*>(FindRes(mImageMap, id));
    if (res == nullptr) {
        delete image;
        return false;
    }
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    res->DeleteResource();
    res->mImage = image;
    res->mImage.mOwnsUnshared = image != nullptr;
    return true;
}

bool ResourceManager::DeleteImage(const std::string& id)
{
    // True means that the record exists, even if it held no image.
    return ReplaceImage(id, nullptr);
}

// The old sound is unloaded first, so the new id must not be the one the record already holds. The
// record will unload the new id in its turn; -1 leaves it empty.
bool ResourceManager::ReplaceSound(const std::string& id, int soundId)
{
    auto* res = static_cast<SoundRes*>(FindRes(mSoundMap, id));
    if (res == nullptr)
        return false;
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    res->DeleteResource();
    res->mSoundId = soundId;
    return true;
}

// Takes ownership of the font, deleting it if the id is unknown. The old font and its strip image
// are deleted before the new font is stored, so the font passed in must not be the one already
// held.
bool ResourceManager::ReplaceFont(const std::string& id, Font* font)
{
    auto* res = static_cast<FontRes*>(FindRes(mFontMap, id));
    if (res == nullptr) {
        delete font;
        return false;
    }
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    res->DeleteResource();
    res->mFont = font;
    return true;
}

bool ResourceManager::DeleteFont(const std::string& id)
{
    return ReplaceFont(id, nullptr);
}

const ResourceManager::XMLAttributes& ResourceManager::GetImageXMLAttributes(const std::string& id)
{
    // Static, so that the reference returned for an unknown id stays valid after the call.
    static const XMLAttributes kNone;
    const BaseRes* res = FindRes(mImageMap, id);
    return res ? res->mXMLAttributes : kNone;
}

void ResourceManager::SetAllowMissingProgramResources(bool allow)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mAllowMissingProgramResources = allow;
}

// Replaces the text in `out` with a list of the current group's records and marks how far loading
// has come.
void ResourceManager::DumpCurrentResGroup(std::string& out)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    ResList& list = CurrentGroupList();
    out = FormatString("About to dump %d elements from current res group name %s\r\n", int(list.size()),
                       mCurResGroup.c_str());
    for (auto it = list.begin(); it != list.end();) {
        const BaseRes* res = *it++;
        out += FormatString("%s: %s\r\n", res->mId.c_str(), res->mPath.c_str());
        if (res->mFromProgram)
            out += "     res is from program\r\n";
        else if (res->mType == ResType_Image)
            out += "     res is an image\r\n";
        else if (res->mType == ResType_Sound)
            out += "     res is a sound\r\n";
        else if (res->mType == ResType_Font)
            out += "     res is a font\r\n";
        // `it` has already moved on, so the mark follows the record taken last, just before the
        // next to load. With loading still at the first record no mark appears. The lists are
        // compared first because iterators of different lists must not be compared.
        if (&list == mCurResGroupItrList && it == mCurResGroupItr)
            out += "iterator has reached mCurResGroupItr\r\n";
    }
    out += "Done dumping resources\r\n";
}

} // namespace Lume
