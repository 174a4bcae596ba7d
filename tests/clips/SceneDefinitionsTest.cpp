/*
 * Checks how a scene turns a struct variable into a typed definition of an object, item slot,
 * button or item. A test defines a variable from key and value pairs, calls the matching getter
 * with a set of defaults, and looks at the output: keys the getter knows replace defaults, and
 * fields without a key take the default. The getter's result tells whether the name led to a
 * variable with sub-variables.
 */
#include "ClipsTestSupport.h"
#include "clips/Scene.h"

#include <gtest/gtest.h>

namespace {

using ClipsTest::Plain;
using ClipsTest::Struct;

SceneObjectDefinition ObjectDefaults()
{
    // Marked values, so a result of 32, -1 or OVER can be told from one read out of a variable.
    SceneObjectDefinition defaults;
    defaults.width = 32;
    defaults.height = 32;
    defaults.hintTime = -1;
    defaults.hint = L"default hint";
    defaults.clickSound = "SND_COMMON_CLICK";
    defaults.overImage = "OVER";
    defaults.glimmering = true;
    return defaults;
}

// Google Test builds a fresh fixture for every test, so variables defined in one test don't reach
// the next.
class SceneDefinitionsTest : public ::testing::Test {
protected:
    std::shared_ptr<Scene> mScene = Scene::Create();
};

TEST_F(SceneDefinitionsTest, ObjectDefinitionReadsTheKeysItHasOverTheDefaults)
{
    mScene->DefineVariable("size", Struct({{"Height", L"20"}, {"Width", L"10"}, {"name", L"size"}}));
    // The doubled backslash leaves a backslash and an n in the value, which the getter turns into
    // a line break. Keys match by case: Hint is taken and hint is not. Glimmering yes shows no
    // more than that the default true survives.
    mScene->DefineVariable("full", Struct({{"HintTime", L"0x10"},
                                           {"Glimmering", L"yes"},
                                           {"Hint", L"a\\nb"},
                                           {"hint", L"lower case"},
                                           {"Context", L"ctx"},
                                           {"HitImage", L"HIT"},
                                           {"OnImage", L"ON"},
                                           {"ClickSound", L"SND_X"}}));
    mScene->DefineVariable("plain", Plain(L"1"));
    const SceneObjectDefinition defaults = ObjectDefaults();

    SceneObjectDefinition out;
    EXPECT_TRUE(mScene->GetObjectDefinition("size", out, defaults));
    EXPECT_EQ(out.width, 10);
    EXPECT_EQ(out.height, 20);
    EXPECT_EQ(out.hintTime, -1);
    EXPECT_EQ(out.hint, L"default hint");
    EXPECT_EQ(out.clickSound, "SND_COMMON_CLICK");
    EXPECT_EQ(out.overImage, "OVER");
    EXPECT_TRUE(out.glimmering);

    // The output is filled again without being cleared: the width of 10 from the first call must
    // give way to the default 32.
    EXPECT_TRUE(mScene->GetObjectDefinition("full", out, defaults));
    EXPECT_EQ(out.hintTime, 16);
    EXPECT_TRUE(out.glimmering);
    EXPECT_EQ(out.hint, L"a\nb");
    EXPECT_EQ(out.context, L"ctx");
    EXPECT_EQ(out.hitImage, "HIT");
    EXPECT_EQ(out.onImage, "ON");
    EXPECT_EQ(out.overImage, "OVER");
    EXPECT_EQ(out.clickSound, "SND_X");
    EXPECT_EQ(out.width, 32);

    for (const char* name : {"plain", "missing"}) {
        SCOPED_TRACE(name);
        // 99 is planted to show that a failed lookup still copies the defaults into the output.
        out.width = 99;
        EXPECT_FALSE(mScene->GetObjectDefinition(name, out, defaults));
        EXPECT_EQ(out.width, 32);
        EXPECT_EQ(out.hint, L"default hint");
    }
}

TEST_F(SceneDefinitionsTest, SlotDefinitionLeavesImagesAndClickSoundAlone)
{
    // ItemShiftX of -.5 isn't taken and the default 1.0 stays, while 2.5 is read. The image and
    // sound keys are present but have no effect on a slot.
    mScene->DefineVariable("slot", Struct({{"ClickSound", L"SND_X"},
                                           {"ItemShiftX", L"-.5"},
                                           {"ItemShiftY", L"2.5"},
                                           {"OnImage", L"ON"},
                                           {"OverImage", L"OVER2"},
                                           {"SnapItem", L"0"},
                                           {"Width", L"7"}}));
    SceneItemSlotDefinition defaults;
    defaults.width = 32;
    defaults.hintTime = 6;
    defaults.snapItem = true;
    defaults.itemShiftX = 1.0f;
    defaults.clickSound = "SND_COMMON_CLICK";
    SceneItemSlotDefinition out;
    EXPECT_TRUE(mScene->GetItemSlotDefinition("slot", out, defaults));
    EXPECT_EQ(out.width, 7);
    EXPECT_EQ(out.hintTime, 6);
    EXPECT_FALSE(out.snapItem);
    EXPECT_EQ(out.itemShiftX, 1.0f);
    EXPECT_EQ(out.itemShiftY, 2.5f);
    EXPECT_EQ(out.overImage, "");
    EXPECT_EQ(out.onImage, "");
    EXPECT_EQ(out.clickSound, "SND_COMMON_CLICK");
}

TEST_F(SceneDefinitionsTest, ButtonDefinitionReadsItsSevenKeys)
{
    mScene->DefineVariable("button", Struct({{"Context", L"c"},
                                             {"ID", L"0x20"},
                                             {"Image", L"IMG"},
                                             {"OnImage", L"ON"},
                                             {"OverImage", L"OVER"},
                                             {"Text", L"t\\nu"},
                                             {"UseMask", L"true"}}));
    SceneButtonDefinition out;
    // ID accepts hexadecimal: 0x20 is 2 * 16 = 32.
    EXPECT_TRUE(mScene->GetButtonDefinition("button", out, SceneButtonDefinition()));
    EXPECT_EQ(out.image, "IMG");
    EXPECT_EQ(out.overImage, "OVER");
    EXPECT_EQ(out.onImage, "ON");
    EXPECT_EQ(out.text, L"t\nu");
    EXPECT_EQ(out.context, L"c");
    EXPECT_TRUE(out.useMask);
    EXPECT_EQ(out.id, 32);
}

TEST_F(SceneDefinitionsTest, ItemDefinitionNeverReadsTheNamesAndTakesOneRecordForBoth)
{
    mScene->DefineVariable("item", Struct({{"DropSound", L"DROP"},
                                           {"Glimmering", L"0"},
                                           {"Hint", L"h\\nh"},
                                           {"Icon", L"ICON"},
                                           {"Lay", L"LAY"},
                                           {"name", L"item"},
                                           {"Tex", L"TEX"}}));
    ItemCreateParams params;
    params.name = "Key";
    params.secondName = "KeyType";
    params.gatherSound = "SND_COMMON_ITEM_COLLECT";
    params.glimmering = true;
    // The same record is both output and defaults, so the getter may not clear the output before
    // it has read the defaults: secondName and gatherSound, which have no key in the variable,
    // would be lost.
    EXPECT_TRUE(mScene->GetItemDefinition("item", params, params));
    // The variable's name key holds item, yet the record keeps Key.
    EXPECT_EQ(params.name, "Key");
    EXPECT_EQ(params.secondName, "KeyType");
    EXPECT_EQ(params.gatherSound, "SND_COMMON_ITEM_COLLECT");
    EXPECT_EQ(params.dropSound, "DROP");
    EXPECT_EQ(params.pickSound, "");
    EXPECT_EQ(params.icon, "ICON");
    EXPECT_EQ(params.layerImage, "LAY");
    EXPECT_EQ(params.itemImage, "TEX");
    EXPECT_EQ(params.hint, L"h\nh");
    EXPECT_FALSE(params.glimmering);
}

} // namespace
