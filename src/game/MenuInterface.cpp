/*
 * Holds the process-wide pointer to the bar factory and registers the bar's base class for
 * serialization through base pointers.
 */
#include "game/MenuInterface.h"

#include "registry/BinaryArchive.h"
#include "registry/XmlArchive.h"

#include <boost/archive/xml_oarchive.hpp>

BOOST_CLASS_EXPORT_IMPLEMENT(TMenuIntereface)

namespace {

TMenuSpawner* gMenuSpawner = nullptr;

} // namespace

void SetMenuSpawner(TMenuSpawner* spawner)
{
    gMenuSpawner = spawner;
}

TMenuSpawner* GetMenuSpawner()
{
    return gMenuSpawner;
}
