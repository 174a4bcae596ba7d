// Reading scene and library files: sections, variables, the element loop and
// the structural elements. The content elements are built in SceneElements.cpp.
#include "clips/Clip.h"
#include "clips/ClipVar.h"
#include "clips/Scene.h"
#include "clips/SceneAttributes.h"
#include "clips/SceneElements.h"

#include "common/Log.h"
#include "common/QuotedText.h"
#include "common/StringUtils.h"
#include "resources/XMLParser.h"
#include "scene/SceneText.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace {

using Lume::XMLElement;

// How the open-file list compares names: as the file layer finds files,
// ignoring case and the kind of separator.
std::string OpenFileKey(const std::string& path)
{
    // Turns "Data/Lib.xml" into "data\lib.xml". The key serves only for comparing; files are
    // opened under the path they were given with.
    std::string key = Lume::StringToLower(Lume::NormalizePath(path));
    std::replace(key.begin(), key.end(), '/', '\\');
    return key;
}

// An element's name as its messages quote it.
std::string ElementName(const XMLElement& element)
{
    return Lume::WStringToString(Lume::QuotedText(element.value));
}

// Keeps a counter raised for the length of a scope.
class DepthGuard {
public:
    // Raises the counter at once, so a test made after the guard already counts the current level.
    explicit DepthGuard(int& depth) : mDepth(depth) { ++mDepth; }
    // Runs on an exception as well, so the counter is right again after a load was broken off deep
    // inside.
    ~DepthGuard() { --mDepth; }
    // A copy would lower the counter a second time.
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    // Refers to the counter itself, which therefore has to outlive the guard.
    int& mDepth;
};

// The clips being read on this thread, innermost last, with the paths they
// will have once their end tags add them to their parents.
thread_local std::vector<std::pair<const ClipBase*, std::string>> tClipsBeingRead;

// Notes a clip as being read for as long as its elements are, however that ends.
class ClipReadGuard {
public:
    // Only the clip's address is kept. That is enough because ReadClip holds the clip for longer
    // than the guard lives.
    ClipReadGuard(const ClipBase& clip, std::string path) { tClipsBeingRead.emplace_back(&clip, std::move(path)); }
    // Removes the last entry, which is this guard's own as long as guards end in the reverse order
    // of their making, as nested scopes do.
    ~ClipReadGuard() { tClipsBeingRead.pop_back(); }
    ClipReadGuard(const ClipReadGuard&) = delete;
    ClipReadGuard& operator=(const ClipReadGuard&) = delete;
};

} // namespace

bool Scene::Load(const std::string& fileName)
{
    // A null text tells LoadScene to open the file.
    return LoadScene(fileName, nullptr);
}

bool Scene::LoadText(const std::string& text, const std::string& fileName)
{
    // With a text given, fileName is not opened; it serves for the messages and for spotting a
    // library that includes it.
    return LoadScene(fileName, &text);
}

// Adds to the library the scene already has and creates one only if there is none. The result
// tells whether a library element was read; a syntax error inside that element shows in
// mLoadStatus instead.
bool Scene::LoadLibraryText(const std::string& text, const std::string& fileName)
{
    if (!mLibrary)
        mLibrary = Clip::Create("_libray", GetSharedThis());
    mLoadStatus = LoadStatus::Ok;
    mSyntaxErrorReported = false;
    const int phase = mParsePhase;
    // Phase 1 is the one in which ReadInclude loads files, so the text may include others. The
    // former phase is put back afterwards.
    mParsePhase = 1;
    const bool read = ReadLibrary(fileName, &text);
    mParsePhase = phase;
    return read;
}

// Starts the scene afresh, finds the "scene" element and leaves its contents to ReadSections. A
// syntax error after the root section has begun still gives true: what was read so far stays, and
// mLoadStatus becomes SyntaxError.
bool Scene::LoadScene(const std::string& fileName, const std::string* text)
{
    const std::shared_ptr<Scene> self = GetSharedThis();
    mRoot = Clip::Create("_root", self);
    mLibrary = Clip::Create("_libray", self);
    mLoaded = false;
    mLoadStatus = LoadStatus::Ok;
    mSyntaxErrorReported = false;
    // The scene's own file is the first entry, so a library that includes it is refused as a
    // cycle.
    mOpenFiles.assign(1, OpenFileKey(fileName));
    mLibraryDepth = 0;
    mElementDepth = 0;

    // Every way out goes through here. The syntax error has to be reported before the parser is
    // let go, since its text and line number come from the parser.
    const auto finish = [this](bool loaded) {
        ReportSyntaxError();
        mParser.reset();
        mOpenFiles.clear();
        if (!loaded)
            mLoadStatus = LoadStatus::Failed;
        return loaded;
    };

    mParser = std::make_shared<Lume::XMLParser>();
    mParserFileName = text != nullptr ? fileName : Lume::NormalizePath(fileName);
    try {
        if (text != nullptr)
            mParser->SetSourceText(*text);
        else if (!mParser->OpenFile(mParserFileName))
            OpenFailed(fileName);
        if (mParser->HasFailed())
            return finish(false);

        XMLElement element;
        for (;;) {
            // The input ended, or broke, before any "scene" element was found.
            if (!NextElement(element))
                return finish(false);
            // Comments and instructions, such as an XML declaration, may stand before the scene;
            // anything else there throws.
            if (element.type == XMLElement::TYPE_COMMENT || element.type == XMLElement::TYPE_INSTRUCTION)
                continue;
            if (element.type != XMLElement::TYPE_START)
                ThrowSceneError("Nieoczekiwana sekcja '%s'", ElementName(element).c_str());
            if (element.value != L"scene")
                ThrowSceneError("Oczekiwałem sekcji 'scene'a dostałem '%s'", ElementName(element).c_str());
            break;
        }
        // Cleared first, so that a scene without the attribute does not keep the name from an
        // earlier load.
        mName.clear();
        Lume::GetAttrWString(element, L"name", mName);
        ReadSections();
        mLoaded = true;
        return finish(true);
    } catch (const xSceneException& error) {
        // Comes before the message below, so the log names the syntax error first and then what
        // the loader made of it. Both need the parser, which finish lets go.
        ReportSyntaxError();
        Lume::LogFormat("Błąd parsowania sceny '%s' w linii %03d : '%s'", mParserFileName.c_str(),
                        mParser->GetCurrentLineNum(), error.what());
        mRoot = Clip::Create("_root", self);
        // The same phase ReadSections ends with, so an aborted load does not leave the scene in
        // the one where includes are followed.
        mParsePhase = 3;
        return finish(false);
    } catch (...) {
        ReportSyntaxError();
        Lume::LogFormat("Nieznany błąd parsowania sceny '%s' w linii %03d", mParserFileName.c_str(),
                        mParser->GetCurrentLineNum());
        mLibrary = Clip::Create("_libray", self);
        mParsePhase = 3;
        return finish(false);
    }
}

// Sections may come in any order, but imports in the root look up clips in mLibrary, so a library
// section has to stand before the root that uses it. Variables and properties may appear more than
// once.
void Scene::ReadSections()
{
    bool libraryRead = false;
    bool rootRead = false;
    XMLElement element;
    while (NextElement(element)) {
        if (element.type == XMLElement::TYPE_COMMENT)
            continue;
        if (element.type == XMLElement::TYPE_END)
            break;
        if (element.type != XMLElement::TYPE_START)
            ThrowSceneError("Nieoczekiwana sekcja '%s' ", ElementName(element).c_str());
        // A second library or root section fails these tests, drops to the last branch and throws.
        if (element.value == L"library" && !libraryRead) {
            libraryRead = true;
            // The phase is set before the elements are read because ReadInclude asks for it; an
            // include met in the root section is ignored.
            mParsePhase = 1;
            mLibrary = Clip::Create("_libray", GetSharedThis());
            ReadElements(mLibrary);
        } else if (element.value == L"root" && !rootRead) {
            rootRead = true;
            mParsePhase = 0;
            mRoot = Clip::Create("_root", GetSharedThis());
            ReadElements(mRoot);
        } else if (element.value == L"variables") {
            mParsePhase = 2;
            ReadVariables();
        } else if (element.value == L"properties") {
            // The contents of this section are skipped unread. If the skipping fails, the loop
            // ends as it does at a syntax error.
            if (!mParser->SkipToEndTag(element) || mParser->HasFailed()) {
                ReportSyntaxError();
                break;
            }
        } else {
            ThrowSceneError("Nieoczekiwana sekcja '%s' ", ElementName(element).c_str());
        }
    }
    // A file that breaks off before its root section also gets here, so its load fails instead of
    // giving an empty scene.
    if (!rootRead)
        ThrowSceneError("Brak sekcji 'root' w scenie !");
    mParsePhase = 3;
}

void Scene::ReadVariables()
{
    XMLElement element;
    while (NextElement(element)) {
        if (element.type == XMLElement::TYPE_COMMENT)
            continue;
        if (element.type == XMLElement::TYPE_END)
            return;
        if (element.type != XMLElement::TYPE_START)
            ThrowSceneError("Nieoczekiwana sekcja '%s' ", ElementName(element).c_str());
        if (element.value != L"var" && element.value != L"struct")
            ThrowSceneError("Nieoczekiwany obiekt '%s' ", ElementName(element).c_str());
        ReadVariable(element);
        // ReadVariable may have returned early over a missing or repeated name; the end tag is due
        // in every case.
        ExpectEndTag();
    }
}

void Scene::ReadVariable(const XMLElement& element)
{
    std::string name;
    if (!Lume::GetAttrString(element, L"name", name, "")) {
        Lume::LogFormat("Brak nazwy zmiennej");
        return;
    }
    // The first definition wins. A repeated name is logged and its new value dropped, without
    // ending the load.
    if (FindVariable(name.c_str()) != nullptr) {
        Lume::LogFormat("Zmienna '%s' jest już zdefiniowana !", name.c_str());
        return;
    }
    sVar variable;
    if (element.value == L"var") {
        std::wstring value;
        Lume::GetAttrWString(element, L"value", value);
        variable.mValue = Lume::LocalizeText(value);
    } else {
        variable.mSubVars = std::make_shared<std::vector<sNamedSubVar>>();
        // Every attribute becomes a sub-variable, the name included. A struct with name "lamp" and
        // width "40" gets two of them, "name" and "width".
        for (const auto& [subName, subValue] : element.attributes)
            variable.mSubVars->push_back({Lume::WStringToString(subName), Lume::LocalizeText(subValue)});
    }
    DefineVariable(name, variable);
}

void Scene::ExpectEndTag()
{
    XMLElement element;
    // The end of the input counts as a missing tag too. The name of the end tag is not compared
    // here.
    if (!NextElement(element) || element.type != XMLElement::TYPE_END)
        ThrowSceneError("Brak zamkniecia elementu");
}

// Reads the children of parent up to its end tag, which it consumes. Clips and the three modifiers
// come back here with their own clip as the new parent, so nesting in the file is recursion here.
void Scene::ReadElements(const std::shared_ptr<ClipBase>& parent)
{
    // After a syntax error there is nothing more to read, and the callers go on with what they
    // have.
    if (mParser->HasFailed())
        return;
    const DepthGuard depth(mElementDepth);
    // Bounds the recursion, so that deeply nested data ends in an exception and not in a stack
    // overflow. A depth equal to the limit is still read. Included libraries go on counting from
    // the level of their include.
    if (mElementDepth > kMaxElementDepth)
        ThrowSceneError("Zbyt głębokie zagnieżdżenie elementów");

    XMLElement element;
    while (NextElement(element)) {
        if (element.type == XMLElement::TYPE_END)
            return;
        if (element.type != XMLElement::TYPE_START)
            continue;
        const std::wstring& tag = element.value;
        // Tag names are matched exactly, case included: "image" in small letters is an unknown
        // element.
        if (tag == L"include")
            ReadInclude(element);
        else if (tag == L"clip")
            ReadClip(element, parent);
        else if (tag == L"waver")
            BuildWaverElement(element, parent, *this);
        else if (tag == L"rotator")
            BuildRotatorElement(element, parent, *this);
        else if (tag == L"scaler")
            BuildScalerElement(element, parent, *this);
        else if (tag == L"text")
            BuildTextElement(element, parent, *this);
        else if (tag == L"Image" || tag == L"ImageEx")
            BuildImageElement(element, parent, *this);
        else if (tag == L"HoItem")
            BuildHoItemElement(element, parent, *this);
        else if (tag == L"item")
            BuildItemElement(element, parent, *this);
        else if (tag == L"InfFader")
            BuildInfFaderElement(element, parent, *this);
        else if (tag == L"BezierPath")
            BuildBezierPathElement(element, parent, *this);
        else if (tag == L"int" || tag == L"float" || tag == L"bool" || tag == L"string")
            ReadClipVariable(element, parent);
        else if (tag == L"Fader")
            BuildFaderElement(element, parent, *this);
        else if (tag == L"particle")
            BuildParticleElement(element, parent, *this);
        else if (tag == L"import")
            ReadImport(element, parent);
        else
            // Its children join this list and its end tag closes it, as data
            // written for that reading may rely on.
            Lume::LogFormat("Nieznany element '%s' w pliku '%s' w linii %03d", ElementName(element).c_str(),
                            mParserFileName.c_str(), mParser->GetCurrentLineNum());
    }
}

void Scene::ReadInclude(const XMLElement& element)
{
    // Being ignored is no error: the load goes on, and the end tag is read below as usual.
    if (mParsePhase != 1) {
        Lume::LogFormat("'include' poza sekcją 'library' - ignoruję");
    } else {
        std::string name;
        Lume::GetAttrString(element, L"name", name, "");
        if (!LoadLibrary(Lume::NormalizePath(name)))
            Lume::LogFormat("Bład przy includowaniu %s ", name.c_str());
    }
    // Read from the including file again, since ReadLibrary puts its parser back on every way out.
    ExpectEndTag();
}

// Reads the clip with everything inside it and only then adds it to the parent. ReadElements takes
// the clip's end tag, so no ExpectEndTag follows.
void Scene::ReadClip(const XMLElement& element, const std::shared_ptr<ClipBase>& parent)
{
    TransformParams params;
    ReadTransformParams(element, params);
    const std::shared_ptr<Clip> clip = Clip::Create(params.name, GetSharedThis());
    ApplyTransformParams(*clip->GetTransform(), params);
    clip->SetDrawCenter(params.drawCenter, params.centerColor);
    clip->SetVisible(params.visible);
    {
        // With a parent path "_root.room" and a clip "door", items inside the door are given the
        // path "_root.room.door", although the door is not in the tree yet.
        const ClipReadGuard reading(*clip, ScenePathWhenRead(parent) + "." + clip->GetName());
        ReadElements(clip);
    }
    // Set once the children are in, so that they take it on.
    clip->SetColor(params.color);
    // The parent takes a copy, so adding the clip before its children were read would leave an
    // empty one in the tree.
    if (!parent->AddChildCopy(clip))
        Lume::LogFormat("Nie mogę dodać klipu %s do %s", clip->GetName().c_str(), parent->GetName().c_str());
}

// Makes a clip whose content is a single typed value. Of the transform attributes only the name
// and the visibility are used.
void Scene::ReadClipVariable(const XMLElement& element, const std::shared_ptr<ClipBase>& parent)
{
    TransformParams params;
    ReadTransformParams(element, params);
    const std::shared_ptr<Clip> clip = Clip::Create(params.name, GetSharedThis());

    // The type of the local value picks the TClipVar constructor, so each branch needs a variable
    // of exactly its own type. A missing number gives 0 and a missing bool gives false.
    std::shared_ptr<TClipVar> variable;
    if (element.value == L"int") {
        int value = 0;
        Lume::GetAttrInt(element, L"value", value, 0);
        variable = std::make_shared<TClipVar>(value);
    } else if (element.value == L"float") {
        float value = 0.0f;
        Lume::GetAttrFloat(element, L"value", value, 0.0f);
        variable = std::make_shared<TClipVar>(value);
    } else if (element.value == L"bool") {
        bool value = false;
        Lume::GetAttrBool(element, L"value", value, false);
        variable = std::make_shared<TClipVar>(value);
    } else {
        // The string is kept as written, without the LocalizeText that ReadVariable applies to its
        // values.
        std::wstring value;
        Lume::GetAttrWString(element, L"value", value);
        variable = std::make_shared<TClipVar>(value);
    }
    clip->SetVisible(params.visible);
    clip->SetContent(variable);
    if (!parent->AddChildCopy(clip))
        Lume::LogFormat("Nie mogę dodać zmiennej %s do %s", clip->GetName().c_str(), parent->GetName().c_str());
    ExpectEndTag();
}

void Scene::ReadImport(const XMLElement& element, const std::shared_ptr<ClipBase>& parent)
{
    TransformParams params;
    ReadTransformParams(element, params);
    // The prefix is the name mLibrary is created with and has to keep the same spelling. An import
    // without an id, or with one that is not found, adds nothing.
    const std::shared_ptr<ClipBase> source = params.id.empty() ? nullptr : FindObject("_libray." + params.id);
    if (source) {
        // Works on a clone, so the library clip keeps its own name and transform and can be
        // imported again.
        const std::shared_ptr<ClipBase> copy = source->CloneClip();
        copy->SetName(params.name);
        copy->SetDrawCenter(params.drawCenter, params.centerColor);
        copy->SetVisible(params.visible);
        // On top of the library clip's own transform; its colour stays.
        ApplyTransformParams(*copy->GetTransform(), params);
        if (!parent->AddChildCopy(copy))
            Lume::LogFormat("Nie mogę dodać klipu %s do %s", copy->GetName().c_str(), parent->GetName().c_str());
    }
    // Due whether or not the clip was found.
    ExpectEndTag();
}

bool Scene::LoadLibrary(const std::string& path)
{
    return ReadLibrary(path, nullptr);
}

// Reads one library into mLibrary, from text or from the file at path, with a parser of its own.
// It works by setting aside the parser state of the including file and putting it back at the end.
bool Scene::ReadLibrary(const std::string& path, const std::string* text)
{
    const std::string key = OpenFileKey(path);
    // Only files open at this moment are listed. A library that includes itself, directly or
    // through another, is refused, but one included twice in a row is read twice.
    if (std::find(mOpenFiles.begin(), mOpenFiles.end(), key) != mOpenFiles.end()) {
        Lume::LogFormat("Cykliczne includowanie pliku '%s' - ignoruję", path.c_str());
        return false;
    }
    // Tested before the count goes up, so exactly kMaxLibraryDepth libraries can be open inside
    // one another.
    if (mLibraryDepth >= kMaxLibraryDepth) {
        Lume::LogFormat("Zbyt głębokie includowanie pliku '%s' - ignoruję", path.c_str());
        return false;
    }

    // The including file's parser goes on after the include element whatever
    // happens here.
    const std::shared_ptr<Lume::XMLParser> including = std::move(mParser);
    const std::string includingName = mParserFileName;
    const bool includingReported = mSyntaxErrorReported;
    mOpenFiles.push_back(key);
    ++mLibraryDepth;
    mParser = std::make_shared<Lume::XMLParser>();
    mParserFileName = path;
    // Each file has its own flag, so an error in the library does not hide a later one in the
    // including file.
    mSyntaxErrorReported = false;

    bool read = false;
    // No exception leaves this function once the library's parser is in place, so a broken library
    // does not end the load of the file that includes it. Clips added to mLibrary before the error
    // stay there.
    try {
        if (text != nullptr)
            mParser->SetSourceText(*text);
        else if (!mParser->OpenFile(path))
            OpenFailed(path);
        read = !mParser->HasFailed() && ReadLibraryElement();
        // Has to run while mParser and mParserFileName still belong to the library, or the message
        // would name the wrong file.
        ReportSyntaxError();
    } catch (const xSceneException& error) {
        ReportSyntaxError();
        Lume::LogFormat("Błąd parsowania biblioteki '%s' w linii %03d : '%s'", mParserFileName.c_str(),
                        mParser->GetCurrentLineNum(), error.what());
    } catch (...) {
        ReportSyntaxError();
        Lume::LogFormat("Nieznany błąd parsowania biblioteki '%s' w linii %03d", mParserFileName.c_str(),
                        mParser->GetCurrentLineNum());
    }

    // Lets go of the library's parser and resumes the including one just after its include start
    // tag.
    mParser = including;
    mParserFileName = includingName;
    mSyntaxErrorReported = includingReported;
    mOpenFiles.pop_back();
    --mLibraryDepth;
    return read;
}

// Reads the first "library" element and stops; whatever follows it in the file is not looked at.
// Gives false when the input ends or fails before such an element.
bool Scene::ReadLibraryElement()
{
    XMLElement element;
    while (NextElement(element)) {
        if (element.type == XMLElement::TYPE_COMMENT || element.type == XMLElement::TYPE_INSTRUCTION)
            continue;
        if (element.type != XMLElement::TYPE_START)
            ThrowSceneError("Nieoczekiwana sekcja '%s'", ElementName(element).c_str());
        if (element.value != L"library")
            ThrowSceneError("Oczekiwałem sekcji 'library'a dostałem '%s'", ElementName(element).c_str());
        // Goes into the one library of the scene, so clips of all included files share its top
        // level, where a name can be taken only once.
        ReadElements(mLibrary);
        return true;
    }
    return false;
}

void Scene::OpenFailed(const std::string& fileName)
{
    // The parser's own complaint is no syntax error.
    mSyntaxErrorReported = true;
    ThrowSceneError("Nie mogę otworzyć pliku %s", fileName.c_str());
}

bool Scene::NextElement(XMLElement& element)
{
    // After a syntax error the parser would read on from where it stopped;
    // for the loader the input ends there.
    if (mParser->HasFailed())
        return false;
    // An element delivered together with an error is not used.
    if (mParser->NextElement(element) && !mParser->HasFailed())
        return true;
    ReportSyntaxError();
    return false;
}

// Logs the current parser's error at most once per file, so it can be called on every way out
// without repeating itself.
void Scene::ReportSyntaxError()
{
    if (!mParser || !mParser->HasFailed() || mSyntaxErrorReported)
        return;
    mSyntaxErrorReported = true;
    // Only a status of Ok is changed, so a worse result already noted is kept.
    if (mLoadStatus == LoadStatus::Ok)
        mLoadStatus = LoadStatus::SyntaxError;
    Lume::LogFormat("Błąd składni XML '%s' w linii %03d : '%s'", mParserFileName.c_str(),
                    mParser->GetCurrentLineNum(), Lume::WStringToString(mParser->GetErrorText()).c_str());
}

std::string ScenePathWhenRead(const std::shared_ptr<ClipBase>& parent)
{
    // Clips are told apart by address, not by name, so clips of the same name at different levels
    // are not mixed up. The search begins with the innermost, usually the parent asked for.
    for (auto reading = tClipsBeingRead.rbegin(); reading != tClipsBeingRead.rend(); ++reading)
        if (reading->first == parent.get())
            return reading->second;
    // For a parent not on the list, such as the root or the library, the path it has now is the
    // answer.
    return parent->GetPath();
}
