/*
 * Turns the attributes of a content element into a clip and hands that clip to its parent. A
 * builder that makes a clip with content reads a params record, creates the clip, makes the
 * content from the record, sets the clip up and ends in AddToParent. The three modifier elements
 * may hold children, so Scene::ReadElements takes their end tag; the other elements have an outer
 * function that calls ExpectEndTag however early the inner one returned. The two item elements
 * leave a placeholder clip here and pass the rest to the scene's owner. The state kept between
 * calls is gHoListNameSet.
 */
#include "clips/SceneElements.h"

#include "app/AppGlobals.h"
#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "common/StringUtils.h"
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "clips/SceneAttributes.h"
#include "clips/SceneDefinitions.h"
#include "clips/SceneOwner.h"
#include "graphics/Font.h"
#include "graphics/Image.h"
#include "resources/ResourceManager.h"
#include "resources/XMLParser.h"
#include "scene/BezierPath.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "scene/ImageRenderables.h"
#include "scene/ParticleSystem.h"
#include "scene/SavedReferences.h"
#include "scene/SceneText.h"
#include "scene/TextRenderables.h"
#include "scene/TransModifiers.h"
#include "scene/Updatables.h"

#include <array>
#include <cstdint>

namespace {

// A wrap width above this would ask for a text image wider than any screen.
constexpr int kMaxWordWrap = 8192;

// Set by the first HoItem naming a hidden-object list, for the whole run.
bool gHoListNameSet = false;

std::shared_ptr<Clip> CreateElementClip(const TransformParams& params, Scene& scene)
{
    // The clip gets its scene as a shared pointer, so the scene has to be held by one while its
    // elements are built.
    return Clip::Create(params.name, scene.GetSharedThis());
}

// The parent keeps a deep copy; a refusal (a sibling of that name exists) is
// logged with the clip's and the parent's names.
void AddToParent(const std::shared_ptr<ClipBase>& parent, const std::shared_ptr<Clip>& clip, const char* refusal)
{
    // AddChildCopy copies the clip as it stands, so everything has to be set on it before this
    // call. A later change to clip would not show in the tree.
    if (!parent->AddChildCopy(clip))
        Lume::LogFormat(refusal, clip->GetName().c_str(), parent->GetName().c_str());
}

// Gives null for an empty id, without a resource manager, or when the manager's entry holds no
// image. The pointer is borrowed and the callers do not free it.
Lume::Image* FindImage(const std::string& id)
{
    Lume::ResourceManager* resources = Lume::GetReferenceResources();
    // The empty id is sorted out here, so an element without a path does not reach the manager at
    // all.
    if (id.empty() || resources == nullptr)
        return nullptr;
    return resources->GetImage(id).GetImage();
}

Lume::Font* FindFont(const std::string& id)
{
    // Unlike FindImage, this passes an empty id on to the manager. Null means there is no manager
    // or it gave no font, and BuildText treats both alike.
    Lume::ResourceManager* resources = Lume::GetReferenceResources();
    return resources != nullptr ? resources->GetFont(id) : nullptr;
}

// The image of an image or fader element, or null after logging its absence.
Lume::Image* ElementImage(const ImageParams& params)
{
    Lume::Image* image = FindImage(params.path);
    // Logged here once for the image and both faders, so those builders just return on null.
    if (image == nullptr)
        Lume::LogFormat("nie mogę pobrać zasobu '%s'", params.path.c_str());
    return image;
}

// Packed ARGB with its alpha byte as it is (0 is transparent).
Lume::Color UnpackColor(int packedARGB)
{
    // Unsigned, so that the shift brings in zeros. For 0x80FF0000 the alpha is 0x80, that is 128;
    // shifting the negative int instead would give -128.
    const auto packed = static_cast<std::uint32_t>(packedARGB);
    return Lume::Color(packed, static_cast<std::int32_t>(packed >> 24));
}

// Transform, then the half-cell move of the image's anchor.
void PlaceImageClip(Clip& clip, const ImageParams& params, const Lume::Image& image)
{
    // The offset is worked out from the loaded image, which is why the builders fetch the image
    // first and give up without one.
    ApplyTransformParams(clip, params);
    clip.Translate(ImageAnchorOffset(params, image));
}

// The common part of the three modifier elements: the clip with its children,
// coloured, carrying the modifier.
void BuildModifierClip(const TransformParams& params, std::shared_ptr<TTransModifer> modifier,
                       const std::shared_ptr<ClipBase>& parent, Scene& scene, const char* refusal)
{
    const std::shared_ptr<Clip> clip = CreateElementClip(params, scene);
    ApplyTransformParams(*clip, params);
    // Reads the children up to and including the modifier's own end tag, so no ExpectEndTag may
    // follow in the callers. It can throw, and then the clip is dropped without having joined the
    // parent.
    scene.ReadElements(clip);
    // Comes after the children are in, so that they take the colour on, as in Scene::ReadClip.
    clip->SetColor(params.color);
    clip->SetModifier(std::move(modifier));
    clip->SetDrawCenter(params.drawCenter, params.centerColor);
    clip->SetVisible(params.visible);
    AddToParent(parent, clip, refusal);
}

// The placeholder clip that a game object then occupies.
void AddPlaceholderClip(const TransformParams& params, const std::shared_ptr<ClipBase>& parent, Scene& scene)
{
    // The clip goes into the parent before the item builders look for an owner. It is therefore
    // there when the owner creates its object, and it stays when there is no owner or the creation
    // fails.
    const std::shared_ptr<Clip> clip = CreateElementClip(params, scene);
    ApplyTransformParams(*clip, params);
    clip->SetDrawCenter(params.drawCenter, params.centerColor);
    clip->SetVisible(params.visible);
    AddToParent(parent, clip, "Nie mogę dodać klipu %s do %s");
}

// Gives null, after logging it, both for a scene without an owner and for an owner whose AsTakeUse
// yields nothing. The callers return on null without a message of their own.
TakeUseSceneOwner* TakeUseOwner(const Scene& scene)
{
    SceneOwner* owner = scene.GetOwner();
    TakeUseSceneOwner* takeUse = owner != nullptr ? owner->AsTakeUse() : nullptr;
    if (takeUse == nullptr)
        Lume::LogFormat("nie mogę stworzyć itema - brak wskaznika na GameBase");
    return takeUse;
}

// Without an application object the text is empty, so a caller cannot tell that case from an empty
// string.
std::wstring AppString(const std::string& id)
{
    return Lume::gApplication != nullptr ? Lume::gApplication->GetString(id) : std::wstring();
}

// Without an application object the default is the answer, so BuildHoItem still gets a name to
// show.
std::wstring AppStringDefault(const std::string& id, const std::wstring& defaultValue)
{
    return Lume::gApplication != nullptr ? Lume::gApplication->GetStringDefault(id, defaultValue) : defaultValue;
}

} // namespace

void ResetHoListNameFlag()
{
    // Clears just the flag. A scene that already has the variable keeps it until the next HoItem
    // with a list sets it on its own scene.
    gHoListNameSet = false;
}

// The numbers of the record go to the modifier unchanged. The clip, its children, its colour and
// its end tag are left to BuildModifierClip.
void BuildWaverElement(const Lume::XMLElement& element, const std::shared_ptr<ClipBase>& parent, Scene& scene)
{
    WaverParams params;
    ReadWaverParams(element, params);
    auto waver = std::make_shared<TWaver>();
    waver->mfSpeedX = params.speedX;
    waver->mfSpeedY = params.speedY;
    waver->mfAmplitudeX = params.amplitudeX;
    waver->mfAmplitudeY = params.amplitudeY;
    waver->mfDampingX = params.dampingX;
    waver->mfDampingY = params.dampingY;
    waver->mfRotationDamping = params.rotationDamping;
    waver->mfRotationSpeed = params.rotationSpeed;
    waver->mfRotationAmplitude = params.rotationAmplitude;
    waver->mbEnabled = params.enabled;
    // The local pointer is given up here, so whatever belongs to the waver itself has to be set
    // above this call.
    BuildModifierClip(params, std::move(waver), parent, scene, "Nie mogę dodać wavera %s do %s");
}

// Works as BuildWaverElement does. BuildModifierClip sees params only as TransformParams, so the
// rotator's own fields must be copied here.
void BuildRotatorElement(const Lume::XMLElement& element, const std::shared_ptr<ClipBase>& parent, Scene& scene)
{
    RotatorParams params;
    ReadRotatorParams(element, params);
    auto rotator = std::make_shared<TRotator>();
    rotator->mfDamping = params.damping;
    rotator->mfSpeed = params.speed;
    rotator->mfMinSpeed = params.minSpeed;
    rotator->mbEnabled = params.enabled;
    BuildModifierClip(params, std::move(rotator), parent, scene, "Nie mogę dodać rotatora %s do %s");
}

// Works as BuildWaverElement does, with speed, amplitude and damping given separately for the two
// axes.
void BuildScalerElement(const Lume::XMLElement& element, const std::shared_ptr<ClipBase>& parent, Scene& scene)
{
    ScalerParams params;
    ReadScalerParams(element, params);
    auto scaler = std::make_shared<TScaler>();
    scaler->mfSpeedX = params.speedX;
    scaler->mfSpeedY = params.speedY;
    scaler->mfAmplitudeX = params.amplitudeX;
    scaler->mfAmplitudeY = params.amplitudeY;
    scaler->mfDampingX = params.dampingX;
    scaler->mfDampingY = params.dampingY;
    scaler->mbEnabled = params.enabled;
    BuildModifierClip(params, std::move(scaler), parent, scene, "Nie mogę dodać scalera %s do %s");
}

namespace {

// Adds no clip at all when the font is missing, the text is empty or the wrap width is too large.
// The empty text is the one case that is not logged.
void BuildText(const Lume::XMLElement& element, const std::shared_ptr<ClipBase>& parent, Scene& scene)
{
    TextParams params;
    ReadTextParams(element, params);
    Lume::Font* font = FindFont(params.font);
    if (font == nullptr) {
        Lume::LogFormat("Nie mogę załadować czcionki '%s' dla %s", params.font.c_str(), params.name.c_str());
        return;
    }
    // Looks at the text as written in the file, before LocalizeText. A text that only becomes
    // empty there still gets its clip.
    if (params.text.empty())
        return;
    // A width of exactly 8192 still passes. Zero and negative widths pass too and mean no
    // wrapping, as the test before SetWrapWidth shows.
    if (params.wordWrap > kMaxWordWrap) {
        Lume::LogFormat("Zbyt duża szerokość tekstu %d dla %s - pomijam tekst", params.wordWrap, params.name.c_str());
        return;
    }

    const std::shared_ptr<Clip> clip = CreateElementClip(params, scene);
    ApplyTransformParams(*clip, params);
    auto text = std::make_shared<Lume::TRenderableString>(Lume::LocalizeText(params.text), font, false);
    const Lume::Color color = UnpackColor(params.color);
    text->SetColor(color.mRed, color.mGreen, color.mBlue, color.mAlpha, false);
    if (params.wordWrap > 0)
        text->SetWrapWidth(params.wordWrap, false);
    // Left becomes -1, Right becomes 1, and any other alignment becomes 0.
    text->SetJustification(params.align == AnchorH::Left ? -1 : params.align == AnchorH::Right ? 1 : 0, false);
    // Unlike images, a text also takes "center" here, and anything else keeps
    // the offset the text measured for itself.
    std::wstring valign;
    Lume::GetAttrWString(element, L"valign", valign);
    // The match is exact, so "Top" counts as an unknown value. With a height of 40, "top" gives an
    // offset of -20 and "bottom" one of 20.
    if (valign == L"top")
        text->miYOffset = -(text->miHeight / 2);
    else if (valign == L"bottom")
        text->miYOffset = text->miHeight / 2;
    else if (valign == L"center")
        text->miYOffset = 0;
    // Called once, when colour, wrap width, justification and offset are all in place, and before
    // the clip is copied into the parent.
    text->Render();

    clip->SetContent(std::move(text));
    clip->SetDrawCenter(params.drawCenter, params.centerColor);
    clip->SetVisible(params.visible);
    AddToParent(parent, clip, "Nie mogę dodać tekstu %s do %s");
}

// Picks one of three kinds of content: the animated one for ImageEx, the cell one for an Image
// with cell or row set, and the plain one otherwise. Without an image no clip is added.
void BuildImage(const Lume::XMLElement& element, const std::shared_ptr<ClipBase>& parent, Scene& scene)
{
    ImageParams params;
    ReadImageParams(element, params);
    const std::shared_ptr<Clip> clip = CreateElementClip(params, scene);
    Lume::Image* image = ElementImage(params);
    if (image == nullptr)
        return;

    if (element.value == L"ImageEx") {
        auto content = std::make_shared<Lume::TImageExRenderable>(image);
        // Visibility goes to the content here; the clip's own flag stays as it was created.
        content->SetVisible(params.visible);
        content->SetUseBaseColor(params.colorGiven);
        content->SetReversed(params.reversedAnim);
        if (params.additive)
            content->SetDrawMode(1);
        // Set even when the element gives no colour, because SetUseBaseColor above has already
        // told the content whether to use it.
        content->SetBaseColor(UnpackColor(params.color));
        content->PlayAnim(static_cast<int16_t>(params.startFrame));
        content->SetScrollSpeed(params.uPan, params.vPan);
        content->SetFiltering(params.filtering);
        // Comes after PlayAnim, so a paused image is first put to its start frame and then held.
        if (params.paused)
            content->PauseAnim();
        clip->SetContent(std::move(content));
    } else if (params.cell || params.row) {
        clip->SetContent(std::make_shared<Lume::TImageCellRenderable>(image, params.cell, false));
    } else {
        clip->SetContent(std::make_shared<Lume::TImageRenderable>(image, true));
    }
    PlaceImageClip(*clip, params, *image);
    clip->SetDrawCenter(params.drawCenter, params.centerColor);
    AddToParent(parent, clip, "Nie mogę dodać obrazka %s do %s");
}

// Here visible and paused become the fader's enabled and finished states, and the clip's own
// visible flag is left alone. BuildFader sets that flag instead.
void BuildInfFader(const Lume::XMLElement& element, const std::shared_ptr<ClipBase>& parent, Scene& scene)
{
    FaderParams params;
    ReadFaderParams(element, params);
    const std::shared_ptr<Clip> clip = CreateElementClip(params, scene);
    Lume::Image* image = ElementImage(params);
    if (image == nullptr)
        return;

    auto fader = std::make_shared<Lume::TFaderInf>(image);
    fader->SetRiseTime(params.fadeInTime);
    fader->SetFallTime(params.fadeOutTime);
    fader->SetHoldMinTime(params.waitTimeLow);
    fader->SetHoldMaxTime(params.waitTimeHigh);
    fader->SetMinAlpha(params.minFade);
    fader->SetMaxAlpha(params.maxFade);
    fader->SetRising(params.fadeInFirst);
    fader->SetLoop(params.looping);
    fader->SetAdditive(params.additive);
    fader->SetRepeatCount(params.cycles);
    // Set in every case, whereas BuildFader leaves the fader's own base colour when the element
    // gives none.
    fader->SetBaseColor(UnpackColor(params.color));
    fader->SetTime(params.beginTime);
    fader->SetEnabled(params.visible);
    fader->SetFinished(params.paused);
    fader->SetFiltering(params.filtering);

    PlaceImageClip(*clip, params, *image);
    clip->SetContent(std::move(fader));
    clip->SetDrawCenter(params.drawCenter, params.centerColor);
    AddToParent(parent, clip, "Nie mogę dodać obrazka %s do %s");
}

void BuildFader(const Lume::XMLElement& element, const std::shared_ptr<ClipBase>& parent, Scene& scene)
{
    FaderParams params;
    ReadFaderParams(element, params);
    const std::shared_ptr<Clip> clip = CreateElementClip(params, scene);
    Lume::Image* image = ElementImage(params);
    if (image == nullptr)
        return;

    auto fader = std::make_shared<Lume::TFader>(image);
    fader->SetMinAlpha(params.minFade);
    fader->SetMaxAlpha(params.maxFade);
    // visible alone decides the alpha asked for, 1 or 0. With minFade 0.2 and a hidden element the
    // call is still SetAlpha(0.0f).
    fader->SetAlpha(params.visible ? 1.0f : 0.0f);
    if (params.colorGiven)
        fader->SetBaseColor(UnpackColor(params.color));

    PlaceImageClip(*clip, params, *image);
    clip->SetContent(std::move(fader));
    clip->SetDrawCenter(params.drawCenter, params.centerColor);
    clip->SetVisible(params.visible);
    AddToParent(parent, clip, "Nie mogę dodać obrazka %s do %s");
}

void BuildBezierPath(const Lume::XMLElement& element, const std::shared_ptr<ClipBase>& parent, Scene& scene)
{
    PathParams params;
    ReadPathParams(element, params);
    const std::shared_ptr<Clip> clip = CreateElementClip(params, scene);
    auto path = std::make_shared<cBezierPath>();
    // The points go in as they stand in the record, so their order there is the order of the
    // curve.
    for (const Lume::LumeVector2& point : params.points)
        path->AddPoint(point);
    path->SetDuration(params.time);
    // The color field holds no colour for a path: its number is handed on as the mode.
    path->SetMode(params.color);

    ApplyTransformParams(*clip, params);
    clip->SetContent(std::move(path));
    clip->SetVisible(params.visible);
    AddToParent(parent, clip, "Nie mogę dodać krzywej %s do %s");
}

// Leaves a placeholder, fills an ItemCreateParams record and has the owner create the item under
// the parent's path. Without a fitting owner only the placeholder remains.
void BuildHoItem(const Lume::XMLElement& element, const std::shared_ptr<ClipBase>& parent, Scene& scene)
{
    ItemParams params;
    ReadItemParams(element, params);
    AddPlaceholderClip(params, parent, scene);
    TakeUseSceneOwner* owner = TakeUseOwner(scene);
    if (owner == nullptr)
        return;

    // The name id doubles as the fallback text. With the id "lamp" and no application object the
    // item is shown as "lamp".
    const std::wstring displayName = AppStringDefault(params.invNameId, Lume::WidenString(params.invNameId));
    ItemCreateParams item;
    item.name = params.name;
    item.secondName = Lume::WStringToString(displayName);
    item.layerImage = params.path;
    // Without a separate unhidden image the layer image serves as the icon too, and the line below
    // makes itemImage the same as the icon in both cases.
    item.icon = params.unhiddenImage.empty() ? params.path : params.unhiddenImage;
    item.itemImage = item.icon;
    item.gatherSound = params.pickUpSound;
    item.hint = AppString(params.hintId);
    item.glimmering = params.glimmering;

    // If the first item names list "A" and a later one "B", the variable stays "A", though the
    // owner still gets "B" for the later item. An item that found no owner has returned above and
    // does not use up the flag.
    if (!params.hoList.empty() && !gHoListNameSet) {
        gHoListNameSet = true;
        sVar listName;
        listName.mValue = Lume::WidenString(params.hoList);
        scene.SetVariable("HO_LIST_NAME", listName);
    }

    // The parent may still be in the middle of being read and not yet be in the tree, so its own
    // GetPath would not do here.
    const std::string parentPath = ScenePathWhenRead(parent);
    if (!owner->CreateHOItem(item, parentPath, params.hoList, displayName))
        Lume::LogFormat("Nie mogę stworzyć itema %s o scieżce %s", params.name.c_str(), parentPath.c_str());
}

void BuildItem(const Lume::XMLElement& element, const std::shared_ptr<ClipBase>& parent, Scene& scene)
{
    ObjectParams params;
    ReadObjectParams(element, params);
    AddPlaceholderClip(params, parent, scene);
    TakeUseSceneOwner* owner = TakeUseOwner(scene);
    if (owner == nullptr)
        return;

    const std::string parentPath = ScenePathWhenRead(parent);
    // The owner gets the three strings by position, so the order name, type, def must stay.
    const std::array<std::string, 3> names = {params.name, params.type, params.def};
    // The attribute says that mask collision is to be left out, while the owner is told whether to
    // have it; hence the negation.
    if (!owner->CreateSceneItem(names, parentPath, params.enabled, !params.noMaskCollision))
        Lume::LogFormat("Nie mogę stworzyć itema %s o scieżce %s", params.name.c_str(), parentPath.c_str());
}

void BuildParticle(const Lume::XMLElement& element, const std::shared_ptr<ClipBase>& parent, Scene& scene)
{
    // Any owner will do here, not just one that AsTakeUse accepts. It is checked before the
    // attributes are read, because the owner is what creates the system.
    SceneOwner* owner = scene.GetOwner();
    if (owner == nullptr) {
        Lume::LogFormat("nie mogę stworzyć cząsteczki - brak wskaxnika na GameBase");
        return;
    }
    ParticleParams params;
    ReadParticleParams(element, params);
    const std::shared_ptr<Clip> clip = CreateElementClip(params, scene);
    const std::shared_ptr<Pfx::pfxParticleSystem> system =
        owner->CreateParticleSystem(params.path, params.transX, params.transY);
    if (!system) {
        Lume::LogFormat("nie mogę stworzyć cząsteczki '%s'", params.path.c_str());
        return;
    }

    auto controller = std::make_shared<Lume::TParticleControler>(system, false);
    // Moving the pointer below empties only the local variable. The controller lives on in the
    // clip, so this reference can still be used for mbMoveParticles.
    Lume::TParticleControler& placed = *controller;
    clip->SetContent(std::move(controller));
    clip->SetDrawCenter(params.drawCenter, params.centerColor);
    clip->SetVisible(params.visible);
    placed.mbMoveParticles = params.moveParticles;
    // The controller shares this system, so settings made after SetContent reach the one the clip
    // shows.
    system->SetPaused(params.paused);
    system->SetInfinite(params.infinite);
    const Lume::Color tint = UnpackColor(params.color);
    system->SetTintBytes(tint.mRed, tint.mGreen, tint.mBlue, tint.mAlpha);
    // An exact comparison is fine because 1.0 has an exact float value. At 1 the system keeps the
    // scale it was created with; otherwise its single factor is taken from scaleX.
    if (params.scaleX != 1.0f)
        system->SetScale(params.scaleX);
    system->SetOptional(params.optional);
    // Left until last here, but it must still come before AddToParent, which copies the clip.
    ApplyTransformParams(*clip, params);
    AddToParent(parent, clip, "Nie mogę dodać obrazka %s do %s");
}

} // namespace

// Every element below must be followed by its end tag, whether or not
// something was built.
void BuildTextElement(const Lume::XMLElement& element, const std::shared_ptr<ClipBase>& parent, Scene& scene)
{
    BuildText(element, parent, scene);
    // Left unread, this end tag would be taken by the enclosing ReadElements for the end of the
    // parent, and the parent's remaining children would land one level too high.
    scene.ExpectEndTag();
}

void BuildImageElement(const Lume::XMLElement& element, const std::shared_ptr<ClipBase>& parent, Scene& scene)
{
    BuildImage(element, parent, scene);
    // ExpectEndTag throws on anything but an end tag, so a child element or a comment inside the
    // image ends the reading of the whole file.
    scene.ExpectEndTag();
}

void BuildHoItemElement(const Lume::XMLElement& element, const std::shared_ptr<ClipBase>& parent, Scene& scene)
{
    BuildHoItem(element, parent, scene);
    // Still reached when the owner is missing or refuses the item, since BuildHoItem only logs
    // those cases.
    scene.ExpectEndTag();
}

void BuildItemElement(const Lume::XMLElement& element, const std::shared_ptr<ClipBase>& parent, Scene& scene)
{
    BuildItem(element, parent, scene);
    scene.ExpectEndTag();
}

void BuildInfFaderElement(const Lume::XMLElement& element, const std::shared_ptr<ClipBase>& parent, Scene& scene)
{
    BuildInfFader(element, parent, scene);
    scene.ExpectEndTag();
}

void BuildFaderElement(const Lume::XMLElement& element, const std::shared_ptr<ClipBase>& parent, Scene& scene)
{
    BuildFader(element, parent, scene);
    scene.ExpectEndTag();
}

void BuildBezierPathElement(const Lume::XMLElement& element, const std::shared_ptr<ClipBase>& parent,
                            Scene& scene)
{
    BuildBezierPath(element, parent, scene);
    scene.ExpectEndTag();
}

void BuildParticleElement(const Lume::XMLElement& element, const std::shared_ptr<ClipBase>& parent, Scene& scene)
{
    BuildParticle(element, parent, scene);
    // Also reached when BuildParticle returned before reading any attribute; the parser stands
    // just after the start tag either way.
    scene.ExpectEndTag();
}
