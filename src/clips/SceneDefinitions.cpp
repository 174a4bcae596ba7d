/*
 * Builds typed definition records for objects, item slots, buttons and items out of the scene's
 * struct variables. The four methods share one path: fill the output from the defaults, look the
 * struct up with FindStruct, then let the sub-variable getters overwrite single fields. The output
 * is therefore usable even when the result is false, and the scene itself is not changed.
 */
#include "clips/Scene.h"

// Each reader copies the defaults, then reads the struct's keys in a fixed
// order, each over the matching default.

bool Scene::GetObjectDefinition(const char* name, SceneObjectDefinition& out,
                                const SceneObjectDefinition& defaults) const
{
    // A copy, because a caller may pass the same record as out and defaults. The fallback values
    // then stay fixed while the fields of out are being written.
    const SceneObjectDefinition base = defaults;
    out = base;
    const sVar* variable = FindStruct(name);
    // Reached with out already holding the defaults, so a missing or plain variable still leaves a
    // complete record.
    if (variable == nullptr)
        return false;
    variable->GetSubWString("Hint", out.hint, base.hint);
    variable->GetSubWString("Context", out.context, base.context);
    variable->GetSubInt("HintTime", out.hintTime, base.hintTime);
    variable->GetSubInt("Height", out.height, base.height);
    variable->GetSubInt("Width", out.width, base.width);
    variable->GetSubString("HitImage", out.hitImage, base.hitImage);
    variable->GetSubString("OverImage", out.overImage, base.overImage);
    variable->GetSubString("OnImage", out.onImage, base.onImage);
    variable->GetSubBool("Glimmering", out.glimmering, base.glimmering);
    variable->GetSubString("ClickSound", out.clickSound, base.clickSound);
    // True says that the struct exists, not that it had any of these keys. With defaults of 32 x
    // 32, a struct holding only Width 64 gives 64 x 32 and true.
    return true;
}

// Shares most keys with the object definition, but OverImage, OnImage and ClickSound are not read
// here, so setting them in a slot's struct has no effect on the result.
bool Scene::GetItemSlotDefinition(const char* name, SceneItemSlotDefinition& out,
                                  const SceneItemSlotDefinition& defaults) const
{
    const SceneItemSlotDefinition base = defaults;
    out = base;
    const sVar* variable = FindStruct(name);
    if (variable == nullptr)
        return false;
    variable->GetSubWString("Hint", out.hint, base.hint);
    variable->GetSubWString("Context", out.context, base.context);
    variable->GetSubInt("HintTime", out.hintTime, base.hintTime);
    variable->GetSubInt("Height", out.height, base.height);
    variable->GetSubInt("Width", out.width, base.width);
    variable->GetSubString("HitImage", out.hitImage, base.hitImage);
    variable->GetSubBool("Glimmering", out.glimmering, base.glimmering);
    variable->GetSubBool("SnapItem", out.snapItem, base.snapItem);
    // The shifts are read as floats, unlike Height and Width, so fractions can be given.
    variable->GetSubFloat("ItemShiftX", out.itemShiftX, base.itemShiftX);
    variable->GetSubFloat("ItemShiftY", out.itemShiftY, base.itemShiftY);
    return true;
}

bool Scene::GetButtonDefinition(const char* name, SceneButtonDefinition& out,
                                const SceneButtonDefinition& defaults) const
{
    const SceneButtonDefinition base = defaults;
    out = base;
    const sVar* variable = FindStruct(name);
    if (variable == nullptr)
        return false;
    variable->GetSubString("Image", out.image, base.image);
    variable->GetSubString("OverImage", out.overImage, base.overImage);
    variable->GetSubString("OnImage", out.onImage, base.onImage);
    variable->GetSubBool("UseMask", out.useMask, base.useMask);
    // Text and Context go through the wide getter, while the image names use the narrow one; the
    // getter has to match the field's string type.
    variable->GetSubWString("Text", out.text, base.text);
    variable->GetSubInt("ID", out.id, base.id);
    variable->GetSubWString("Context", out.context, base.context);
    return true;
}

bool Scene::GetItemDefinition(const char* name, ItemCreateParams& out, const ItemCreateParams& defaults) const
{
    const ItemCreateParams base = defaults;
    out = base;
    const sVar* variable = FindStruct(name);
    if (variable == nullptr)
        return false;
    variable->GetSubString("DropSound", out.dropSound, base.dropSound);
    variable->GetSubString("PickSound", out.pickSound, base.pickSound);
    variable->GetSubString("GatherSound", out.gatherSound, base.gatherSound);
    variable->GetSubString("Icon", out.icon, base.icon);
    // The keys "Lay" and "Tex" differ from the fields they fill, layerImage and itemImage. Scene
    // data depends on the key spelling, so renaming a field must leave the key alone.
    variable->GetSubString("Lay", out.layerImage, base.layerImage);
    variable->GetSubString("Tex", out.itemImage, base.itemImage);
    variable->GetSubWString("Context", out.context, base.context);
    variable->GetSubWString("Hint", out.hint, base.hint);
    variable->GetSubBool("Glimmering", out.glimmering, base.glimmering);
    return true;
}
