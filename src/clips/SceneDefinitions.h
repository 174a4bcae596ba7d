// The records that describe interactive objects of a scene (clickable
// objects, item slots, buttons, items). Scene::Get...Definition fill them from
// a struct variable of the same name, member by member over given defaults.
#pragma once

#include <string>

struct SceneObjectDefinition {
    int width = 0;
    int height = 0;
    int hintTime = 0;
    std::wstring hint;
    std::wstring context;
    std::string clickSound;
    std::string hitImage;
    std::string overImage;
    std::string onImage;
    bool glimmering = false;
};

struct SceneItemSlotDefinition : SceneObjectDefinition {
    float itemShiftX = 0.0f;
    float itemShiftY = 0.0f;
    bool snapItem = false;
};

struct SceneButtonDefinition {
    std::string image;
    std::string overImage;
    std::string onImage;
    std::wstring text;
    std::wstring context;
    bool useMask = false;
    int id = 0;
};

// The two names are set by whoever creates the item; the readers never touch them.
struct ItemCreateParams {
    std::string name;
    std::string secondName;
    std::string layerImage;
    std::string icon;
    std::string itemImage;
    std::string pickSound;
    std::string dropSound;
    std::string gatherSound;
    std::wstring context;
    std::wstring hint;
    bool glimmering = false;
};
