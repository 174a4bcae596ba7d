/*
 * Adapts objects outside the scene tree to the matrix a node pushes. When a TTransformTree
 * changes, it calls SetTransform on its updatable; the particle classes forward the matrix to
 * their system, and the widget classes recentre their widget through PlaceWidget. The two
 * controllers can also draw, using the place the last SetTransform left behind, so that call has
 * to come before a useful Draw. The held pointer is tested before use, since a default-built
 * object holds nothing.
 */
#include "scene/Updatables.h"

#include "common/Log.h"
#include "graphics/Graphics.h"
#include "registry/BinaryArchive.h"
#include "scene/ParticleSystem.h"
#include "scene/SavedReferences.h"
#include "widgets/Widget.h"

#include <boost/serialization/base_object.hpp>

#include <cstdint>

// The export lets an object be saved and loaded through a base pointer, such as the mUpdatable of
// TTransformTree. It belongs after the archive include, so that Boost can build the pointer code
// for those archives.
BOOST_CLASS_EXPORT_IMPLEMENT(Lume::TParticleUpdatable)
BOOST_CLASS_EXPORT_IMPLEMENT(Lume::TParticleControler)
BOOST_CLASS_EXPORT_IMPLEMENT(Lume::TWidgetUpdatable)
BOOST_CLASS_EXPORT_IMPLEMENT(Lume::TWidgetControler)

namespace Lume {

namespace {

// Centres the widget on the matrix's translation, then hands it the matrix.
void PlaceWidget(Widget& widget, const LumeTransform2D& m)
{
    const LumeVector2 position = m.GetTranslation();
    // Move takes the top left corner: a 100 x 40 widget on translation (300, 200) goes to (250,
    // 180).
    widget.Move(position.x - float(widget.mWidth) * 0.5f, position.y - float(widget.mHeight) * 0.5f);
    widget.SetTransform(m);
}

} // namespace

TParticleUpdatable::TParticleUpdatable(std::shared_ptr<Pfx::pfxParticleSystem> system, bool moveParticles)
    : mParticleSystem(std::move(system)), mbMoveParticles(moveParticles)
{
}

TParticleUpdatable::~TParticleUpdatable() = default;

std::shared_ptr<TClipContent> TParticleUpdatable::Clone() const
{
    // Code that clones a node's content has to accept a null result here.
    return nullptr;
}

// The flag is passed negated: mbMoveParticles true reaches the system as false.
void TParticleUpdatable::SetTransform(const LumeTransform2D& m)
{
    // A loaded updatable holds no system until its owner gives it one.
    if (mParticleSystem)
        mParticleSystem->SetTransform(m, !mbMoveParticles);
}

template <class Archive>
void TParticleUpdatable::serialize(Archive& ar, const unsigned int)
{
    // The base part is all that is stored, so mbMoveParticles comes back as its default, true,
    // whatever it was when saved.
    ar& boost::serialization::base_object<TUpdatable>(*this);
}

TParticleControler::TParticleControler(std::shared_ptr<Pfx::pfxParticleSystem> system, bool moveParticles)
    : mParticleSystem(std::move(system)), mbMoveParticles(moveParticles)
{
}

TParticleControler::~TParticleControler() = default;

std::shared_ptr<TClipContent> TParticleControler::Clone() const
{
    // An empty controller clones to another empty controller, not to null.
    std::shared_ptr<Pfx::pfxParticleSystem> copy;
    if (mParticleSystem) {
        copy = std::make_shared<Pfx::pfxParticleSystem>(*mParticleSystem, true);
        // The copy is in no manager: this controller steps it.
        copy->SetManaged(false);
    }
    return std::make_shared<TParticleControler>(std::move(copy), mbMoveParticles);
}

void TParticleControler::ShowDebugInfo()
{
    LogFormat("TParticleControler::ShowDebugInfo");
    LogFormat("mParticleSystem [0x%02X] = %d", unsigned(PointerShift(&mParticleSystem)), mParticleSystem ? 1 : 0);
    LogFormat("mbMoveParticles [0x%02X] = %d", unsigned(PointerShift(&mbMoveParticles)), mbMoveParticles ? 1 : 0);
}

void TParticleControler::Draw(Graphics* g, const LumeTransform2D&)
{
    if (mParticleSystem)
        mParticleSystem->Render(g);
}

void TParticleControler::SetColor(const Color& color)
{
    if (mParticleSystem)
        mParticleSystem->SetParentTintBytes(color[0], color[1], color[2], color[3]);
}

void TParticleControler::Update(float dt)
{
    // A system the particle manager holds is stepped there; a second step here
    // would run it at twice its speed.
    if (mParticleSystem && !mParticleSystem->IsManaged())
        mParticleSystem->Update(dt);
}

void TParticleControler::SetTransform(const LumeTransform2D& m)
{
    if (mParticleSystem)
        mParticleSystem->SetTransform(m, !mbMoveParticles);
}

template <class Archive>
void TParticleControler::serialize(Archive& ar, const unsigned int)
{
    ar& boost::serialization::base_object<TUpdatable>(*this);
    // The choice is made at compile time, so each archive type is compiled with its own helper
    // alone. Both branches stand between the base part and the flag, which keeps the reading order
    // equal to the writing order.
    if constexpr (Archive::is_saving::value)
        SaveParticleRef(ar, mParticleSystem);
    else
        LoadParticleRef(ar, mParticleSystem);
    ar& mbMoveParticles;
}

TWidgetUpdatable::TWidgetUpdatable(std::shared_ptr<Widget> widget) : mWidget(std::move(widget)) {}

TWidgetUpdatable::~TWidgetUpdatable() = default;

std::shared_ptr<TClipContent> TWidgetUpdatable::Clone() const
{
    // Original and clone move the same widget, so whichever gets SetTransform last decides where
    // it stands.
    return std::make_shared<TWidgetUpdatable>(mWidget);
}

void TWidgetUpdatable::SetTransform(const LumeTransform2D& m)
{
    if (mWidget)
        PlaceWidget(*mWidget, m);
}

template <class Archive>
void TWidgetUpdatable::serialize(Archive& ar, const unsigned int)
{
    ar& boost::serialization::base_object<TUpdatable>(*this);
}

TWidgetControler::TWidgetControler(std::shared_ptr<Widget> widget) : mWidget(std::move(widget)) {}

TWidgetControler::~TWidgetControler() = default;

std::shared_ptr<TClipContent> TWidgetControler::Clone() const
{
    return nullptr;
}

void TWidgetControler::Draw(Graphics* g, const LumeTransform2D&)
{
    if (!mbVisible || !mWidget)
        return;
    const float x = mWidget->mX;
    const float y = mWidget->mY;
    // The shift cancels the current translation: with the context at (30, 10) and the widget at
    // (200, 100) it is (170, 90), which ends at (200, 100).
    if (mbAbsolute) {
        const float tx = g->mTransX;
        const float ty = g->mTransY;
        g->TranslateF(x - tx, y - ty);
        mWidget->Draw(g);
        // Writing the saved values back restores them exactly, with no rounding left over from
        // adding and subtracting.
        g->mTransX = tx;
        g->mTransY = ty;
    } else {
        // Here the position adds to the current translation: the same numbers draw the widget at
        // (230, 110).
        g->TranslateF(x, y);
        mWidget->Draw(g);
        g->TranslateF(-x, -y);
    }
}

void TWidgetControler::SetTransform(const LumeTransform2D& m)
{
    if (mWidget)
        PlaceWidget(*mWidget, m);
}

template <class Archive>
void TWidgetControler::serialize(Archive& ar, const unsigned int)
{
    ar& boost::serialization::base_object<TUpdatable>(*this);
}

// The template bodies live in this source file, so both archive directions are instantiated here
// for other files to link against.
template void TParticleUpdatable::serialize(BinaryOArchive&, const unsigned int);
template void TParticleUpdatable::serialize(BinaryIArchive&, const unsigned int);
template void TParticleControler::serialize(BinaryOArchive&, const unsigned int);
template void TParticleControler::serialize(BinaryIArchive&, const unsigned int);
template void TWidgetUpdatable::serialize(BinaryOArchive&, const unsigned int);
template void TWidgetUpdatable::serialize(BinaryIArchive&, const unsigned int);
template void TWidgetControler::serialize(BinaryOArchive&, const unsigned int);
template void TWidgetControler::serialize(BinaryIArchive&, const unsigned int);

} // namespace Lume
