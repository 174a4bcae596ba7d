// The object test harness itself: the screen is the current owner of objects
// once it runs, and nothing else is.
#include "objects/TestObjectScreen.h"

#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "scene/ParticleHost.h"

#include <gtest/gtest.h>

namespace Lume::Testing {
namespace {

TEST_F(ObjectScreenTest, TheRunningObjectScreenIsTheCurrentOwnerAndItsSceneHasTheObjectClips)
{
    EXPECT_EQ(GameObjectOwner::GetCurrent(), nullptr);
    const std::shared_ptr<TestObjectScreen> screen = PushObjectScreen();
    EXPECT_EQ(GameObjectOwner::GetCurrent(), static_cast<GameObjectOwner*>(screen.get()));
    for (const char* path : {"_root.Obj", "_root.Other", "_root.Shelf.Box"}) {
        const std::shared_ptr<ClipBase> clip = mScene->FindObject(path);
        ASSERT_NE(clip, nullptr) << path;
        EXPECT_EQ(clip->GetContent(), nullptr) << path;
    }
    EXPECT_NE(mScene->FindObject("_root.Taken")->GetContent(), nullptr);
}

TEST_F(GameScreenTest, AGameScreenThatOwnsNoObjectsIsNoCurrentOwner)
{
    PushTestScreen();
    mApp.Step(2);
    EXPECT_NE(GetParticleHost(), nullptr);
    EXPECT_EQ(GameObjectOwner::GetCurrent(), nullptr);
}

} // namespace
} // namespace Lume::Testing
