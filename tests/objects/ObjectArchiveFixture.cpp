/*
 * Builds a set of linked game objects, writes them to an archive and finds them again after a
 * load. An Environment must be alive first, since it installs the resource manager and particle
 * host through global setters and supplies the images the items are made with. A Fixture given
 * that environment creates the objects; one without it stays empty, ready for Load. Save and Load
 * handle five top-level pointers in the same order, and Load then reaches the remaining objects
 * through the container, the slot and the inventory. GoldenBytes runs the building and saving half
 * in one call.
 */
#include "ObjectArchiveFixture.h"

#include "graphics/MemoryImage.h"
#include "objects/ActiveObject.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ItemContainer.h"
#include "objects/ItemSlot.h"
#include "objects/ItemsUseAnimations.h"
#include "objects/ObjectsContainer.h"
#include "registry/Binders.h"
#include "registry/BoundCalls.h"
#include "registry/SavedState.h"
#include "registry/StoredPointers.h"
#include "resources/ResourceManager.h"
#include "scene/ParticleHost.h"
#include "scene/ParticleSystem.h"
#include "scene/SavedReferences.h"

#include <boost/serialization/export.hpp>
#include <boost/serialization/shared_ptr.hpp>

#include <map>

// The string is the class's name in archives, so changing it makes archives written earlier
// unreadable for this class.
BOOST_CLASS_EXPORT_GUID(ObjectArchiveGolden::ClickCounter, "ObjectArchiveGolden::ClickCounter")

namespace ObjectArchiveGolden {

using namespace Lume;

void ClickCounter::mClicked(ActiveObject& object)
{
    ++clicks;
    lastIndex = object.GetIndex();
}

template <class Archive>
void ClickCounter::serialize(Archive& ar, const unsigned int)
{
    // Only clicks is archived: a counter created by loading has lastIndex at -1, whatever the
    // saved one held.
    ar& clicks;
}

namespace {

// Registers the member under a fixed name, which lets a handler bound to it be written to an
// archive and found again on load.
nsFunctionInfo::cFunctionInfo<void (ClickCounter::*)(ActiveObject&)>
    gArchiveClickInfo("ObjectArchiveGolden::ClickCounter::mClicked", &ClickCounter::mClicked);

// Systems made from nothing but their id, as a game screen would from the resource.
class ArchiveParticleHost : public ParticleHost {
public:
    // Unlike CreateParticleSystem, this returns a system that is already managed and started. Both
    // ignore the position.
    std::shared_ptr<Pfx::pfxParticleSystem> SpawnParticles(const std::string& id, float, float, bool) override
    {
        auto system = Make(id);
        system->SetManaged(true);
        system->Start();
        return system;
    }
    std::shared_ptr<Pfx::pfxParticleSystem> CreateParticleSystem(const std::string& id, float, float) override
    {
        return Make(id);
    }

private:
    static std::shared_ptr<Pfx::pfxParticleSystem> Make(const std::string& id)
    {
        auto system = std::make_shared<Pfx::pfxParticleSystem>(true);
        system->mName = id;
        return system;
    }
};

std::shared_ptr<Pfx::pfxParticleSystem> ArchiveParticle()
{
    auto system = std::make_shared<Pfx::pfxParticleSystem>(true);
    system->mName = kParticleId;
    return system;
}

} // namespace

struct Environment::State {
    ResourceManager resources{nullptr};
    ArchiveParticleHost host;
    // Plain pointers for lookup by id; the map itself deletes nothing.
    std::map<std::string, Image*> images;
};

Environment::Environment() : mState(std::make_unique<State>())
{
    const char* ids[] = {kLayerImageId, kIconImageId, kItemImageId, kMaskImageId};
    std::string manifest = "<ResourceManifest>\n<Resources id=\"G\">\n";
    for (const char* id : ids)
        manifest += std::string("<Image id=\"") + id + "\" path=\"!program\"/>\n";
    manifest += "</Resources>\n</ResourceManifest>\n";
    // The ids are declared here first, and the loop below then puts a memory image behind each
    // one.
    mState->resources.ParseResourcesText(manifest, "objects.xml");
    // Each image gets its own size, 8, 12, 16 and 20 pixels square in the order of ids, so a
    // mix-up between two of them shows in their dimensions.
    int size = 8;
    for (const char* id : ids) {
        auto* image = new MemoryImage;
        image->Create(size, size);
        image->mFilePath = id;
        mState->resources.ReplaceImage(id, image);
        mState->images[id] = image;
        size += 4;
    }
    SetReferenceResources(&mState->resources);
    SetParticleHost(&mState->host);
}

Environment::~Environment()
{
    // Both globals are cleared while mState still exists, as members are destroyed after this
    // body. They are set to null, not to an earlier value, so two environments must not overlap:
    // the end of one would uninstall the other.
    SetParticleHost(nullptr);
    SetReferenceResources(nullptr);
}

Image* Environment::GetImage(const char* id) const
{
    const auto found = mState->images.find(id);
    return found != mState->images.end() ? found->second : nullptr;
}

Fixture::Fixture(const Environment* environment, std::shared_ptr<ClickCounter> liveCounter)
{
    if (environment == nullptr)
        return;
    counter = liveCounter ? std::move(liveCounter) : std::make_shared<ClickCounter>();
    const auto makeItem = [&](const char* name) {
        auto item = Item::Create(name, "_root", nullptr, environment->GetImage(kLayerImageId),
                                 environment->GetImage(kIconImageId), environment->GetImage(kItemImageId),
                                 "SND_ARCHIVE_PICK", "SND_ARCHIVE_DROP");
        item->msGatherSound = "SND_ARCHIVE_GATHER";
        return item;
    };

    inventory = Inventory::Create();
    inventory->SetTransform(MakeTranslationTransform(kBarX, kBarY));
    for (int i = 0; i < 2; ++i) {
        stones.push_back(makeItem("Stone"));
        // AddItem gets a copy of the pointer, so whatever it does to its argument, stones keeps
        // its own. The stick, shell and key are handed over in the same way.
        std::shared_ptr<Item> given = stones.back();
        inventory->AddItem(given);
    }
    stick = makeItem("Stick");
    stick->msType = "wood";
    stick->mfScale = 1.5f;
    stick->mfScale2 = 0.5f;
    stick->mColor = Color(10, 20, 30, 40);
    stick->SetHitMask(0, environment->GetImage(kMaskImageId));
    // Masks at 0 and 3 leave the indexes between them unset here, so the archive has to keep each
    // mask's index and not just their sequence.
    stick->SetHitMask(3, environment->GetImage(kMaskImageId));
    stick->mExtraParticle = ArchiveParticle();
    stick->SetUseAnimation(BindFree(&ItemsUseAnimations::mHammerAnim));
    {
        std::shared_ptr<Item> given = stick;
        inventory->AddItem(given);
    }
    // 300 px left of place 2, on its line, moved three frames.
    shell = makeItem("Shell");
    const LumeVector2 place2 = inventory->PlaceCentre(2);
    shell->MoveTo(place2.x - 300.0f, place2.y);
    {
        std::shared_ptr<Item> given = shell;
        inventory->PutItem(given);
    }
    // The shell must still be in flight afterwards, because Load looks for it among the incoming
    // items. Enough extra frames to land it would break that.
    for (int frame = 0; frame < 3; ++frame)
        inventory->UpdateIncomingItems();

    nameCondition = std::make_shared<ItemNameCondition>("Key");
    typeCondition = std::make_shared<ItemTypeCondition>("tool");
    slot = ItemSlot::Create("Keyhole", "_root", nullptr);
    slot->mAcceptCondition = nameCondition;
    slot->mSuccessCondition = typeCondition;
    slot->mItemShift = LumeVector2(3.0f, -2.0f);
    slot->mbSnapItem = true;
    key = makeItem("Key");
    // Name and type are set before PutItem, so the key already meets both conditions when the slot
    // receives it: "Key" for accepting, "tool" for success.
    key->msType = "tool";
    {
        std::shared_ptr<Item> given = key;
        slot->PutItem(given);
    }

    lever = ActiveObject::Create("Lever", "_root", nullptr);
    lever->msClickSound = "SND_ARCHIVE_LEVER";
    lever->mbShowMessage = false;
    lever->mOnClick = BindMember(&ClickCounter::mClicked, counter);
    lever->mOnMouseEnter = BindMember(&Inventory::mSetActive, inventory, true);

    feather = makeItem("Feather");
    feather->MoveTo(40.0f, 50.0f);
    container = std::make_shared<ObjectsContainer>();
    container->AddObject(lever);
    container->AddObject(slot);
    container->AddObject(feather);
}

Fixture::~Fixture() = default;

// The order is the archive's format: Load must read the same five pointers in the same sequence.
void Fixture::Save(BinaryOArchive& ar) const
{
    ar << container;
    ar << inventory;
    ar << nameCondition;
    ar << typeCondition;
    ar << counter;
}

void Fixture::Load(BinaryIArchive& ar)
{
    ar >> container;
    ar >> inventory;
    ar >> nameCondition;
    ar >> typeCondition;
    ar >> counter;
    stones.clear();
    if (container) {
        // Objects are told apart by type, not by position, and the first cast that fits decides.
        // With two objects of one kind, the later one is kept.
        for (const std::shared_ptr<BaseObject>& object : container->GetObjects()) {
            if (auto found = std::dynamic_pointer_cast<ItemSlot>(object))
                slot = found;
            else if (auto active = std::dynamic_pointer_cast<ActiveObject>(object))
                lever = active;
            else if (auto item = std::dynamic_pointer_cast<Item>(object))
                feather = item;
        }
    }
    if (slot)
        key = slot->mHeldItem;
    if (inventory) {
        stones = inventory->GetGroup(0).mItems;
        // front() on an empty list is undefined, so the stick and the shell are taken only when
        // there is something to take; otherwise the members stay as they were.
        if (!inventory->GetGroup(1).mItems.empty())
            stick = inventory->GetGroup(1).mItems.front();
        if (!inventory->GetIncoming().empty())
            shell = inventory->GetIncoming().front().mItem;
    }
}

void Fixture::ResolveHandlers(const std::shared_ptr<ClickCounter>& live) const
{
    // The loaded counter's address identifies the references to redirect, so without a loaded
    // counter there is nothing to do.
    if (counter)
        ResolveSharedFixups(counter.get(), live);
}

std::vector<std::uint8_t> GoldenBytes(const Environment& environment)
{
    std::vector<std::uint8_t> bytes;
    // The fixture is destroyed on return, which frees its object-table entries before the caller
    // can read the bytes back.
    const Fixture fixture(&environment);
    if (!SaveToBytes(bytes, "objects golden", [&](BinaryOArchive& ar) { fixture.Save(ar); }))
        bytes.clear();
    return bytes;
}

} // namespace ObjectArchiveGolden
