/*
 * Both methods reach the pattern by casting the weakly held owner to TLocationF. An owner that is
 * gone or of another class leaves Update with count 1 and not done, and makes Show return false.
 */
#include "locations/PatternHint.h"

#include "locations/TLocationF.h"

#include "clips/Scene.h"
#include "game/TakeUseGamesBase.h"

BOOST_CLASS_EXPORT_IMPLEMENT(PatternHint)

PatternHint::PatternHint(const std::shared_ptr<TakeUseGamesBase>& owner, TakeUseGamesBase::sSubGame* sub,
                         int id, int pattern)
    : cHintBase(kKind, owner, id, 1, sub), miPattern(pattern)
{
}

bool PatternHint::Update()
{
    if (!IsConditionMet()) {
        miCount = 1;
        SetDone(false);
        return false;
    }
    const auto owner = std::dynamic_pointer_cast<TLocationF>(GetOwner());
    miCount = (owner && owner->miPattern == miPattern) ? 0 : 1;
    SetDone(miCount < 1);
    return true;
}

bool PatternHint::Show()
{
    if (IsDone() || !IsConditionMet() || !IsInCurrentScene())
        return false;
    const auto owner = std::dynamic_pointer_cast<TLocationF>(GetOwner());
    if (!owner)
        return false;
    const std::int32_t current = owner->miPattern;
    for (std::size_t mask = 0; mask < owner->mMaskHookPos.size(); ++mask) {
        // Hook indexes 0, 1 and 2 give bits 4, 2 and 1. With a current pattern of 5 and a wanted
        // 3, bit 4 already differs, so hook 0 gets the particle.
        const std::int32_t bit = 1 << (2 - mask);
        if ((current & bit) != (miPattern & bit)) {
            const Lume::LumeVector2& at = owner->mMaskHookPos[mask];
            owner->SpawnHintParticleAt(at.x, at.y);
            break;
        }
    }
    return true;
}
