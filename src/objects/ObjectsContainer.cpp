/*
 * Holds the shared pointers of the scene's objects in one vector, whose order is also the draw
 * order, and passes hiding and drawing on to each. AddObject turns away empty pointers, which lets
 * the loops and the search dereference without a check.
 */
#include "objects/ObjectsContainer.h"

#include "objects/BaseObject.h"
#include "objects/Item.h"

#include <algorithm>

void ObjectsContainer::SetHidden(bool hidden)
{
    for (const std::shared_ptr<BaseObject>& object : mObjects)
        object->SetHidden(hidden);
}

bool ObjectsContainer::AddObject(std::shared_ptr<BaseObject> object)
{
    if (!object)
        return false;
    mObjects.push_back(std::move(object));
    return true;
}

void ObjectsContainer::DrawAll(Lume::Graphics* g)
{
    for (const std::shared_ptr<BaseObject>& object : mObjects)
        object->DrawOwned(g);
}

std::shared_ptr<BaseObject> ObjectsContainer::TakeObject(int objectIndex)
{
    const auto found = std::find_if(mObjects.begin(), mObjects.end(), [&](const std::shared_ptr<BaseObject>& object) {
        return object->GetIndex() == objectIndex && object->IsActive();
    });
    if (found == mObjects.end())
        return nullptr;
    // Copied before the erase, which destroys the element that found refers to.
    std::shared_ptr<BaseObject> taken = *found;
    mObjects.erase(found);
    return taken;
}

std::shared_ptr<Item> ObjectsContainer::TakeItem(int objectIndex)
{
    std::shared_ptr<BaseObject> taken = TakeObject(objectIndex);
    if (auto item = std::dynamic_pointer_cast<Item>(taken))
        return item;
    // The failed cast leaves taken untouched. When nothing was taken, AddObject ignores the empty
    // pointer.
    AddObject(std::move(taken));
    return nullptr;
}
