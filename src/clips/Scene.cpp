/*
 * Creates and empties scenes, looks up their variables by name and throws formatted scene errors.
 * Create leaves a weak self pointer in the scene, which Clear keeps along with the name.
 */
#include "clips/Scene.h"

#include "clips/ClipBase.h"

#include <cstdarg>
#include <cstdio>

Scene::xSceneException::xSceneException(const std::string& message) : mMessage(message.substr(0, kMaxMessage)) {}

Scene::~Scene()
{
    Clear();
}

std::shared_ptr<Scene> Scene::Create()
{
    auto scene = std::make_shared<Scene>();
    scene->mSelf = scene;
    return scene;
}

void Scene::Clear()
{
    mRoot.reset();
    mLibrary.reset();
    mVariables.clear();
    mLoaded = false;
}

bool Scene::DefineVariable(const std::string& name, const sVar& value)
{
    // The first definition stays: a taken name returns false and leaves the old value.
    return mVariables.emplace(name, value).second;
}

const sVar* Scene::FindVariable(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    const auto found = mVariables.find(name);
    return found == mVariables.end() ? nullptr : &found->second;
}

const sVar* Scene::FindStruct(const char* name) const
{
    const sVar* variable = FindVariable(name);
    return variable != nullptr && variable->IsStruct() ? variable : nullptr;
}

void ThrowSceneError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list measure;
    // The measuring pass uses up its argument list, so the writing pass needs a second one.
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string message;
    if (length > 0) {
        message.resize(static_cast<std::size_t>(length));
        // For a message of 3 characters the size passed is 4, and the terminator lands on the
        // string's own.
        std::vsnprintf(message.data(), message.size() + 1, format, args);
    }
    va_end(args);
    throw Scene::xSceneException(message);
}
