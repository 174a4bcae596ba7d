#include "clips/Scene.h"

// Not built yet: nothing loads.
bool Scene::Load(const std::string&) { return false; }
bool Scene::LoadText(const std::string&, const std::string&) { return false; }
bool Scene::LoadLibraryText(const std::string&, const std::string&) { return false; }
void Scene::ReadSections() {}
void Scene::ReadVariables() {}
void Scene::ReadElements(const std::shared_ptr<ClipBase>&) {}
void Scene::ExpectEndTag() {}
bool Scene::LoadLibrary(const std::string&) { return false; }
