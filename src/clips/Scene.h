// One scene file in memory: the root and library clip trees, the scene's
// variables and the game screen that owns it. Objects are addressed by dotted
// paths whose first component names the tree ("_root" or "_libray"); a lookup
// never logs or throws, and a path that does not resolve gives an empty
// pointer or false.
#pragma once

#include "app/NamedVariables.h"
#include "clips/SceneDefinitions.h"
#include "clips/SceneVariables.h"
#include "scene/Transform.h"

#include <boost/serialization/access.hpp>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class ClipBase;
class SceneOwner;
class TClipVar;

namespace Lume {
class Graphics;
class XMLElement;
class XMLParser;
} // namespace Lume

class Scene : public Lume::NamedVariables {
public:
    // What the scene and library loaders throw for an error that ends a file.
    class xSceneException : public std::exception {
    public:
        static constexpr std::size_t kMaxMessage = 254;
        // Keeps the first kMaxMessage characters.
        explicit xSceneException(const std::string& message);
        const char* what() const noexcept override { return mMessage.c_str(); }

    private:
        std::string mMessage;
    };

    // Paths of more components than this resolve to nothing.
    static constexpr int kMaxPathComponents = 100;
    // Element lists nested deeper than this, counted across included
    // libraries, end the file being read.
    static constexpr int kMaxElementDepth = 256;
    // Libraries included within each other deeper than this are not read.
    static constexpr int kMaxLibraryDepth = 16;

    Scene() = default;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene() override;

    static std::shared_ptr<Scene> Create();
    std::shared_ptr<Scene> GetSharedThis() const { return mSelf.lock(); }

    // Releases both trees and the variables; name, owner and phase stay.
    void Clear();
    // A new empty "_root" clip of this scene.
    void ResetRoot();

    std::shared_ptr<ClipBase> GetRoot() const { return mRoot; }
    std::shared_ptr<ClipBase> GetLibrary() const { return mLibrary; }
    void SetRoot(std::shared_ptr<ClipBase> root) { mRoot = std::move(root); }
    void SetLibrary(std::shared_ptr<ClipBase> library) { mLibrary = std::move(library); }
    const std::wstring& GetName() const { return mName; }
    void SetName(const std::wstring& name) { mName = name; }
    SceneOwner* GetOwner() const { return mOwner; }
    void SetOwner(SceneOwner* owner) { mOwner = owner; }
    bool IsLoaded() const { return mLoaded; }

    // How the last Load ended: read whole, read with an XML syntax error
    // (what came before it stays), or ended by an error.
    enum class LoadStatus { Ok, SyntaxError, Failed };

    // Reads a scene file: the root and library trees are replaced, variables
    // are added. True once the scene element was read to its end.
    bool Load(const std::string& fileName);
    // The same from text in memory; fileName names it in the log.
    bool LoadText(const std::string& text, const std::string& fileName);
    // Reads a library file from text in memory into the library tree.
    bool LoadLibraryText(const std::string& text, const std::string& fileName);
    LoadStatus GetLoadStatus() const { return mLoadStatus; }

    // Element reading while a file loads, for the content element builders.
    // Reads scene elements up to the end tag closing the list into parent.
    void ReadElements(const std::shared_ptr<ClipBase>& parent);
    // Reads the next element; anything but an end tag ends the file.
    void ExpectEndTag();

    std::shared_ptr<ClipBase> FindObject(const std::string& path) const;
    // The object reached by all but the last levels components of path.
    std::shared_ptr<ClipBase> FindAncestor(const std::string& path, int levels) const;
    std::shared_ptr<ClipBase> ResolveComponents(const char* const* components, int count) const;

    std::shared_ptr<Lume::TClipContent> GetObjectContent(const std::string& path) const;
    template <typename T>
    std::shared_ptr<T> GetObjectContentAs(const std::string& path) const
    {
        return std::dynamic_pointer_cast<T>(GetObjectContent(path));
    }
    std::shared_ptr<TClipVar> GetClipVar(const std::string& path) const;
    // Never empty: a path that does not resolve gives a transform of no tree.
    std::shared_ptr<Lume::TTransform> FindTransform(const std::string& path) const;

    // Detaches the first child of the last component's name from the object
    // the other components reach.
    bool RemoveObject(const std::string& path);
    // The child called name of the object above path gives its place to a new
    // clip called name holding content.
    std::shared_ptr<ClipBase> PlaceObject(const std::string& path, std::shared_ptr<Lume::TRenderable> content,
                                          const std::string& name, bool keepTransform);
    // The same with a copy of source renamed to name.
    std::shared_ptr<ClipBase> PlaceClipCopy(const std::string& path, const std::shared_ptr<ClipBase>& source,
                                            const std::string& name, bool keepTransform);
    std::shared_ptr<ClipBase> AddObject(const std::string& path, std::shared_ptr<Lume::TClipContent> content,
                                        const std::string& name);
    std::shared_ptr<ClipBase> AddClipCopy(const std::string& path, const std::shared_ptr<ClipBase>& source);
    bool SetObjectContent(const std::string& path, std::shared_ptr<Lume::TClipContent> content);
    template <typename T>
    bool SetObjectContent(const std::string& path, std::shared_ptr<T> content)
    {
        return SetObjectContent(path, std::shared_ptr<Lume::TClipContent>(std::move(content)));
    }

    // Scene variables. Each answers whether the variable exists and gives the
    // default when it does not.
    // True only for exactly "1" or "true".
    bool GetVarBool(const char* name, bool& out, bool defaultValue) const;
    // Decimal with leading blanks and a sign, 0 when no digits, saturating at the int range.
    bool GetVarInt(const char* name, int& out, int defaultValue) const override;
    // Decimal with an exponent, 0 when no number.
    bool GetVarFloat(const char* name, float& out, float defaultValue) const;
    // Sub-variables "x" and "y" of a struct variable; a plain one gives false.
    bool GetVarPoint(const char* name, float out[2], const float defaultValue[2]) const;
    // The stored text as it is; a missing variable gives the default unescaped.
    bool GetVarWString(const char* name, std::wstring& out, const std::wstring& defaultValue) const;
    bool GetVarString(const char* name, std::string& out, const std::string& defaultValue) const;
    std::wstring GetWString(const char* name, const std::wstring& defaultValue) const;
    // The variable of that name, or null.
    const sVar* FindVariable(const char* name) const;
    // Adds a variable; false, keeping the first value, when the name exists.
    bool DefineVariable(const std::string& name, const sVar& value);
    // Defines the variable or replaces its value.
    void SetVariable(const std::string& name, const sVar& value) { mVariables[name] = value; }

    // Object definitions from the struct variable of that name: out = defaults,
    // then every key the struct has. False for a missing or plain variable.
    bool GetObjectDefinition(const char* name, SceneObjectDefinition& out,
                             const SceneObjectDefinition& defaults) const;
    bool GetItemSlotDefinition(const char* name, SceneItemSlotDefinition& out,
                               const SceneItemSlotDefinition& defaults) const;
    bool GetButtonDefinition(const char* name, SceneButtonDefinition& out,
                             const SceneButtonDefinition& defaults) const;
    bool GetItemDefinition(const char* name, ItemCreateParams& out, const ItemCreateParams& defaults) const;

private:
    // The struct variable of that name, or null.
    const sVar* FindStruct(const char* name) const;

    void ReadSections();
    void ReadVariables();
    bool LoadLibrary(const std::string& path);

    // Load and LoadText: the text is read when given, else the file.
    bool LoadScene(const std::string& fileName, const std::string* text);
    // LoadLibrary and LoadLibraryText, the same way.
    bool ReadLibrary(const std::string& path, const std::string* text);
    // Reads the library element of the current parser; false when the input ends first.
    bool ReadLibraryElement();
    void ReadVariable(const Lume::XMLElement& element);
    void ReadInclude(const Lume::XMLElement& element);
    void ReadClip(const Lume::XMLElement& element, const std::shared_ptr<ClipBase>& parent);
    void ReadClipVariable(const Lume::XMLElement& element, const std::shared_ptr<ClipBase>& parent);
    void ReadImport(const Lume::XMLElement& element, const std::shared_ptr<ClipBase>& parent);
    // The parser's next element; false at the end of input or after a syntax
    // error, which is then logged.
    bool NextElement(Lume::XMLElement& element);
    [[noreturn]] void OpenFailed(const std::string& fileName);
    // Logs the current parser's syntax error, once.
    void ReportSyntaxError();

    // The name of the file being read, for the log: the normalized path, or the
    // name given with the text.
    std::string mParserFileName;
    // The files being read, outermost first, as NormalizePath gives them in
    // lower case with '\\' separators: a file may not include itself.
    std::vector<std::string> mOpenFiles;
    int mLibraryDepth = 0;
    int mElementDepth = 0;
    bool mSyntaxErrorReported = false;

    std::shared_ptr<ClipBase> mRoot;
    std::shared_ptr<ClipBase> mLibrary;
    std::wstring mName;
    std::weak_ptr<Scene> mSelf;
    std::map<std::string, sVar> mVariables;
    std::shared_ptr<Lume::XMLParser> mParser;
    SceneOwner* mOwner = nullptr;
    int mParsePhase = 3;
    bool mLoaded = false;
    LoadStatus mLoadStatus = LoadStatus::Ok;

    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// Formats the message and throws it as a Scene::xSceneException.
[[noreturn]] void ThrowSceneError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A clip pointer that may be empty: updated or drawn when set, skipped when not.
void UpdateClipPtr(std::shared_ptr<ClipBase>& clip, float dt);
void DrawClipPtr(std::shared_ptr<ClipBase>& clip, Lume::Graphics* g);
void DrawClipPtrAt(std::shared_ptr<ClipBase>& clip, Lume::Graphics* g, float x, float y);
