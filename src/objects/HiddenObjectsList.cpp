#include "objects/HiddenObjectsList.h"

#include "registry/BinaryArchive.h"

#include <boost/serialization/base_object.hpp>

BOOST_CLASS_EXPORT_IMPLEMENT(HiddenObjectsList)

void HiddenObjectsList::Update()
{
}

void HiddenObjectsList::OnMouseUp()
{
}

template <class Archive>
void HiddenObjectsList::serialize(Archive& ar, const unsigned int)
{
    ar& boost::serialization::base_object<Lume::TRenderable>(*this);
}

template void HiddenObjectsList::serialize(Lume::BinaryOArchive&, const unsigned int);
template void HiddenObjectsList::serialize(Lume::BinaryIArchive&, const unsigned int);
