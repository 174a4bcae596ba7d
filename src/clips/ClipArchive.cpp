// How clips and scenes are saved. Contents go through the content-pointer
// writer and come back through the stored-pointer loader, so that the state
// loader can redirect them to the live contents.
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "clips/SceneOwner.h"
#include "registry/BinaryArchive.h"
#include "registry/BoundCalls.h"
#include "scene/Fader.h"
#include "scene/SavedReferences.h"
#include "scene/TransModifiers.h"
#include "scene/ValueSerialization.h"

#include <boost/serialization/map.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>
#include <boost/serialization/weak_ptr.hpp>

BOOST_CLASS_EXPORT_IMPLEMENT(Clip)

template <class Archive>
void Clip::save(Archive& ar, const unsigned int) const
{
    ar << boost::serialization::base_object<ClipBase>(*this);
    ar << mName;
    Lume::SaveContentPtr(ar, mContent);
    ar << mModifier;
    ar << mFader;
    ar << mInheritedColor;
    ar << mOwnColor;
    ar << mParent;
    ar << mScene;
    ar << mSelf;
    ar << mChildren;
    ar << mVisible;
    ar << mDrawCenter;
    ar << mCenterColor;
}

template <class Archive>
void Clip::load(Archive& ar, const unsigned int)
{
    ar >> boost::serialization::base_object<ClipBase>(*this);
    ar >> mName;
    Lume::LoadStoredSPtr(ar, mContent);
    ar >> mModifier;
    Lume::LoadWeakPtr(ar, mFader);
    ar >> mInheritedColor;
    ar >> mOwnColor;
    Lume::LoadWeakPtr(ar, mParent);
    Lume::LoadWeakPtr(ar, mScene);
    Lume::LoadWeakPtr(ar, mSelf);
    ar >> mChildren;
    // Every child must hang here and only here: a missing child, or one shared
    // with another list (which a saved tree never holds), is dropped, so that
    // traversals stay a walk over a tree.
    std::erase_if(mChildren, [this](const std::shared_ptr<ClipBase>& child) {
        return !child || child->GetParent().get() != this;
    });
    ar >> mVisible;
    ar >> mDrawCenter;
    ar >> mCenterColor;
}

template <class Archive>
void Clip::serialize(Archive& ar, const unsigned int version)
{
    boost::serialization::split_member(ar, *this, version);
}

template void Clip::serialize(Lume::BinaryOArchive&, const unsigned int);
template void Clip::serialize(Lume::BinaryIArchive&, const unsigned int);

template <class Archive>
void Scene::save(Archive& ar, const unsigned int) const
{
    ar << mRoot;
    ar << mLibrary;
    ar << mName;
    ar << mSelf;
    ar << mVariables;
    ar << mParsePhase;
    ar << mLoaded;
}

template <class Archive>
void Scene::load(Archive& ar, const unsigned int)
{
    ar >> mRoot;
    ar >> mLibrary;
    ar >> mName;
    Lume::LoadWeakPtr(ar, mSelf);
    ar >> mVariables;
    mOwner = SceneOwner::GetCurrent();
    ar >> mParsePhase;
    ar >> mLoaded;
}

template <class Archive>
void Scene::serialize(Archive& ar, const unsigned int version)
{
    boost::serialization::split_member(ar, *this, version);
}

template void Scene::serialize(Lume::BinaryOArchive&, const unsigned int);
template void Scene::serialize(Lume::BinaryIArchive&, const unsigned int);
