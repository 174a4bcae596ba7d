// The registry of the game's resources. Manifests (XML) define images, sounds,
// fonts, music and particle effects under string ids, each in a named group;
// groups are then loaded whole or one resource at a time (so that a loading
// screen can advance between resources), looked up by id and freed again.
//
// One recursive mutex guards the manager's state; it is never held while the
// host reads a file, because the display calls ContainsImage under its own lock,
// which image creation also takes. A load reads its record under the lock, calls
// the host without it and stores the result under it; the first result wins.
//
// Failures are kept per thread: a look-up that misses on the main thread while
// a group loads on the loading thread is the main thread's failure alone, and
// the group load keeps its own failure (that of the resource it could not load).
#pragma once

#include "graphics/ImageAnimInfo.h"
#include "graphics/ImageRef.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace Lume {

class Font;
class Image;
class MemoryImage;
class ParticleSystemBase;
class ResourceHost;
class XMLElement;
class XMLParser;

class ResourceManagerException : public std::exception {
public:
    explicit ResourceManagerException(std::string message) : mMessage(std::move(message)) {}
    ~ResourceManagerException() override;

    std::string mMessage;
};

// ASCII case folding, for group names.
struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

class ResourceManager {
public:
    enum ResType { ResType_Image = 0, ResType_Sound = 1, ResType_Font = 2, ResType_Music = 3, ResType_Particle = 4 };

    using XMLAttributes = std::map<std::wstring, std::wstring>;

    class BaseRes {
    public:
        BaseRes() = default;
        BaseRes(const BaseRes&) = delete;
        BaseRes& operator=(const BaseRes&) = delete;
        virtual ~BaseRes() = default;
        // Frees what loading produced; the record stays defined.
        virtual void DeleteResource() {}

        int mType = 0;
        std::string mId;
        std::string mResGroup;
        std::string mPath;
        XMLAttributes mXMLAttributes;
        bool mFromProgram = false;
    };

    class ImageRes : public BaseRes {
    public:
        ImageRes() { mType = ResType_Image; }
        void DeleteResource() override;

        ImageRef mImage;
        std::string mAlphaImage;
        std::string mAlphaGridImage;
        std::string mVariant;
        bool mAutoFindAlpha = true;
        bool mPalletize = true;
        bool mA4R4G4B4 = false;
        bool mA8R8G8B8 = false;
        bool mDDSurface = false;
        bool mPurgeBits = false;
        bool mMinimizeSubdivisions = false;
        int mRows = 1;
        int mCols = 1;
        int mCell = -1;
        uint32_t mAlphaColor = 0x00FFFFFF;
        ImageAnimInfo mAnimInfo;
    };

    class SoundRes : public BaseRes {
    public:
        explicit SoundRes(ResourceHost* host) : mHost(host) { mType = ResType_Sound; }
        void DeleteResource() override;

        int mSoundId = -1;
        double mVolume = -1.0;
        int mPanning = 0;

    private:
        ResourceHost* mHost;
    };

    class FontRes : public BaseRes {
    public:
        FontRes() { mType = ResType_Font; }
        ~FontRes() override;
        void DeleteResource() override;

        Font* mFont = nullptr;
        Image* mImage = nullptr;
        std::string mImagePath;
        std::string mTags;
        bool mSysFont = false;
        bool mBold = false;
        bool mItalic = false;
        bool mUnderline = false;
        bool mShadow = false;
        int mSize = 0;
    };

    class ParticleRes : public BaseRes {
    public:
        ParticleRes() { mType = ResType_Particle; }

        std::shared_ptr<ParticleSystemBase> mParticleSystem;
    };

    using ResMap = std::map<std::string, BaseRes*>;
    using ResList = std::list<BaseRes*>;
    using ResGroupMap = std::map<std::string, ResList, NoCaseLess>;

    // The host may be null: then nothing can be loaded, only defined.
    explicit ResourceManager(ResourceHost* host = nullptr);
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // --- Manifests ---
    // Read through the archive layer; true when no failure is recorded (a failure
    // recorded earlier and not cleared by a load also answers false).
    bool ParseResourcesFile(const std::string& fileName);
    bool ReparseResourcesFile(const std::string& fileName);
    // The same for a manifest held in memory; `name` stands for the file in messages.
    bool ParseResourcesText(const std::string& text, const std::string& name);

    // The parse operations, one per element kind; each answers false on failure.
    virtual bool ParseCommonResource(XMLElement& element, BaseRes* res, ResMap& map);
    virtual bool ParseSoundResource(XMLElement& element);
    virtual bool ParseMusicResource(XMLElement& element);
    virtual bool ParseImageResource(XMLElement& element);
    virtual bool ParseFontResource(XMLElement& element);
    virtual bool ParseParticleResource(XMLElement& element);
    virtual bool ParseSetDefaults(XMLElement& element);
    virtual bool ParseResources();

    // --- Groups ---
    virtual void DeleteResources(const std::string& group);
    virtual void DeleteResourceMap(ResMap& map, const std::string& group);
    // The loaders of the three kinds that have files behind them.
    virtual bool DoLoadImage(ImageRes* res);
    virtual bool DoLoadFont(FontRes* res);
    virtual bool DoLoadSound(SoundRes* res);

    virtual ~ResourceManager();

    // Loads the next not yet loaded resource of the group selected by
    // StartLoadResources; false when none is left or a resource of the group
    // failed to load (HadLoadError). One thread at a time steps through a group;
    // failures of other threads never stop it.
    virtual bool LoadNextResource();
    // Called after each successful image, sound or font load.
    virtual void ResourceLoadedHook(BaseRes* res);
    // Clears the calling thread's error state and the group load's, and selects the group.
    virtual void StartLoadResources(const std::string& group);
    // Loads what the group has not loaded yet; false on the first failure.
    virtual bool LoadResources(const std::string& group);

    // The throwing getters record the failure as the calling thread's and throw
    // ResourceManagerException with its text.
    virtual ImageRef GetImageThrow(const std::string& id);
    virtual ImageRes* GetImageResThrow(const std::string& id);
    virtual int GetSoundThrow(const std::string& id);
    virtual std::string GetMusicThrow(const std::string& id);
    virtual Font* GetFontThrow(const std::string& id);
    virtual std::shared_ptr<ParticleSystemBase> GetParticleThrow(const std::string& id);

    // Records a failure of the calling thread (its first one wins; inside a
    // LoadNextResource step also the group load's) and answers false.
    bool Fail(const std::string& message);
    // The calling thread's own failure, never another thread's.
    std::string GetErrorText();
    bool HadError();
    // The failure of the group load started by StartLoadResources, whichever
    // thread asks: the first resource of the group that failed to load.
    bool HadLoadError();
    std::string GetLoadErrorText();

    bool IsGroupLoaded(const std::string& group);
    void DeleteExtraImageBuffers(const std::string& group);
    // Images, sounds and fonts of the group, from-program ones left out; every
    // record of the three kinds for the empty name.
    int GetNumResources(const std::string& group);

    // An id starting with "." is a file path: the image is defined and loaded on demand.
    ImageRef GetImage(const std::string& id);
    int GetSound(const std::string& id);
    Font* GetFont(const std::string& id);
    std::string LoadImageByPath(const std::string& id);
    int LoadSoundByPath(const std::string& id);
    bool ContainsImage(const Image* image);
    Font* GetFontByPath(const std::string& path);
    ImageRef LoadImage(const std::string& id);
    Font* LoadFont(const std::string& id);

    // The replace operations take over what they are given: the image and the
    // font are owned by the record from then on, the sound id is released with it.
    bool ReplaceImage(const std::string& id, Image* image);
    bool DeleteImage(const std::string& id);
    bool ReplaceSound(const std::string& id, int soundId);
    bool ReplaceFont(const std::string& id, Font* font);
    bool DeleteFont(const std::string& id);
    const XMLAttributes& GetImageXMLAttributes(const std::string& id);
    void SetAllowMissingProgramResources(bool allow);
    void DumpCurrentResGroup(std::string& out);

    ResourceHost* GetHost() const { return mHost; }

protected:
    // The record the element's own attributes go into: the fresh one once it is in the
    // map or, for an id already defined while redefinitions are allowed, the existing
    // one with the new path and attributes; null when the element fails.
    BaseRes* ParseOrRedefine(XMLElement& element, BaseRes* fresh, ResMap& map);

    // Tokens of the manifest between one element and the next.
    bool NextElement(XMLElement& element);
    bool DoParseResources();
    bool DoParse();
    // The list that new records go to; group "" when none is selected.
    ResList& CurrentGroupList();
    void LogLoadFailure(const BaseRes* res, const char* kind, const std::string& path);
    bool ApplyAlphaImage(ImageRes* res, MemoryImage* image, const std::string& alphaPath);
    bool ApplyAlphaGrid(ImageRes* res, MemoryImage* image, const std::string& gridPath);
    void ConfigureImage(const ImageRes& options, MemoryImage* image);
    // Defines an image or sound record with id and path both `key`, outside any manifest.
    bool DefineOnDemand(const std::string& key, bool image);
    BaseRes* FindRes(ResMap& map, const std::string& id);
    [[noreturn]] void ThrowNotFound(const char* format, const std::string& id);

    std::set<std::string, NoCaseLess> mLoadedGroups;
    ResMap mImageMap;
    ResMap mSoundMap;
    ResMap mFontMap;
    ResMap mMusicMap;
    ResMap mParticleMap;
    XMLParser* mXMLParser = nullptr;
    std::string mParseName;
    struct ErrorState {
        std::string text;
        bool failed = false;
    };
    // The calling thread's error state, made on first use; under mMutex.
    ErrorState& ThreadError();
    void ClearThreadError();
    std::map<std::thread::id, ErrorState> mThreadErrors;
    ErrorState mLoadError;
    // The thread inside LoadNextResource, whose failures are the group load's.
    std::thread::id mStepperThread;
    ResourceHost* mHost = nullptr;
    std::string mCurResGroup;
    // The attributes of the "Resources" element being read, for subclasses that
    // read markers of their own from it.
    XMLAttributes mCurResGroupAttributes;
    std::string mDefaultPath;
    std::string mDefaultIdPrefix;
    bool mAllowMissingProgramResources = false;
    bool mAllowAlreadyDefinedResources = false;
    bool mHadAlreadyDefinedError = false;
    ResGroupMap mResGroupMap;
    ResList* mCurResGroupList = nullptr;
    ResList::iterator mCurResGroupItr;
    // The list that mCurResGroupItr walks.
    ResList* mCurResGroupItrList = nullptr;
    std::recursive_mutex mMutex;
    // Held while a loaded image is configured: the loading thread and a lookup
    // loading the same image on demand share one image, and palettizing it
    // frees the pixels the other would be reading.
    std::mutex mConfigureMutex;
    // Callers inside StartLoadResources or LoadNextResource, for the one-thread check.
    std::atomic<int> mSteppers{0};
};

} // namespace Lume
