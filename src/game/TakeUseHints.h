// The hint list of a take-and-use screen: hints bound to a sub-scene and to
// a condition over the other hints' progress, counted down by picks, clicks
// and uses, and shown by marking their target with a particle effect. Also
// the conditions and their builders.
//
// A hint's done bit lives in its owner's 4096-entry table, so that later
// hints can require it; ids outside the table are clamped to its last entry.
#pragma once

#include "game/TakeUseGamesBase.h"
#include "registry/BinaryArchive.h"
#include "registry/BoundCalls.h"

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/export.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/weak_ptr.hpp>

#include <cstdint>
#include <memory>
#include <string>

// Counts the conditions being read inside one another, so that a saved chain
// too deep fails its load before it can overflow the stack (the checks after
// the read are TakeUseGamesBase::CheckLoadedHints').
class HintConditionReadDepth {
public:
    static constexpr int kMaxReadDepth = 64;
    // Throws SavedStateError past kMaxReadDepth nested reads.
    explicit HintConditionReadDepth(bool loading);
    ~HintConditionReadDepth();
    HintConditionReadDepth(const HintConditionReadDepth&) = delete;
    HintConditionReadDepth& operator=(const HintConditionReadDepth&) = delete;

private:
    bool mCounted;
};

// A precondition of a hint over the owner's done table.
class TakeUseGamesBase::HintCondition {
public:
    virtual ~HintCondition() = default;
    // doneTable has kHintDoneSize entries.
    virtual bool Evaluate(const std::uint8_t* doneTable) const = 0;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive&, const unsigned int)
    {
    }
};

// The hint with that id is done. An id outside the table is never done (ids
// also come from saved files, so nothing outside the table is read).
class TakeUseGamesBase::RequiredHint : public HintCondition {
public:
    RequiredHint() = default;
    explicit RequiredHint(int hintId) : miHintId(hintId) {}
    bool Evaluate(const std::uint8_t* doneTable) const override;
    int GetHintId() const { return miHintId; }

private:
    std::int32_t miHintId = -1;
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar& boost::serialization::base_object<HintCondition>(*this);
        ar& miHintId;
    }
};

// Not the condition; an empty condition counts as met, so its negation is not.
class TakeUseGamesBase::HintNeg : public HintCondition {
public:
    HintNeg() = default;
    explicit HintNeg(std::shared_ptr<HintCondition> condition) : mCondition(std::move(condition)) {}
    bool Evaluate(const std::uint8_t* doneTable) const override;
    const std::shared_ptr<HintCondition>& GetCondition() const { return mCondition; }

private:
    std::shared_ptr<HintCondition> mCondition;
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar& boost::serialization::base_object<HintCondition>(*this);
        const HintConditionReadDepth depth(Archive::is_loading::value);
        ar& mCondition;
    }
};

// Both, the second evaluated only when the first holds.
class TakeUseGamesBase::And : public HintCondition {
public:
    And() = default;
    And(std::shared_ptr<HintCondition> first, std::shared_ptr<HintCondition> second)
        : mFirst(std::move(first)), mSecond(std::move(second))
    {
    }
    bool Evaluate(const std::uint8_t* doneTable) const override;
    const std::shared_ptr<HintCondition>& GetFirst() const { return mFirst; }
    const std::shared_ptr<HintCondition>& GetSecond() const { return mSecond; }

private:
    std::shared_ptr<HintCondition> mFirst;
    std::shared_ptr<HintCondition> mSecond;
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar& boost::serialization::base_object<HintCondition>(*this);
        const HintConditionReadDepth depth(Archive::is_loading::value);
        ar& mFirst;
        ar& mSecond;
    }
};

// Either, the second evaluated only when the first fails.
class TakeUseGamesBase::Or : public HintCondition {
public:
    Or() = default;
    Or(std::shared_ptr<HintCondition> first, std::shared_ptr<HintCondition> second)
        : mFirst(std::move(first)), mSecond(std::move(second))
    {
    }
    bool Evaluate(const std::uint8_t* doneTable) const override;
    const std::shared_ptr<HintCondition>& GetFirst() const { return mFirst; }
    const std::shared_ptr<HintCondition>& GetSecond() const { return mSecond; }

private:
    std::shared_ptr<HintCondition> mFirst;
    std::shared_ptr<HintCondition> mSecond;
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar& boost::serialization::base_object<HintCondition>(*this);
        const HintConditionReadDepth depth(Archive::is_loading::value);
        ar& mFirst;
        ar& mSecond;
    }
};

std::shared_ptr<TakeUseGamesBase::HintCondition> MakeRequiredHint(int hintId);
std::shared_ptr<TakeUseGamesBase::HintCondition>
MakeHintNeg(std::shared_ptr<TakeUseGamesBase::HintCondition> c);
std::shared_ptr<TakeUseGamesBase::HintCondition>
MakeAnd(std::shared_ptr<TakeUseGamesBase::HintCondition> first,
        std::shared_ptr<TakeUseGamesBase::HintCondition> second);
// And(condition, RequiredHint(hintId)).
std::shared_ptr<TakeUseGamesBase::HintCondition>
MakeAndRequired(std::shared_ptr<TakeUseGamesBase::HintCondition> condition, int hintId);
std::shared_ptr<TakeUseGamesBase::HintCondition>
MakeOr(std::shared_ptr<TakeUseGamesBase::HintCondition> first,
       std::shared_ptr<TakeUseGamesBase::HintCondition> second);
// Or(condition, RequiredHint(hintId)).
std::shared_ptr<TakeUseGamesBase::HintCondition>
MakeOrRequired(std::shared_ptr<TakeUseGamesBase::HintCondition> condition, int hintId);

// An entry of the hint list. A derived location may add kinds of its own.
class TakeUseGamesBase::cHintBase {
public:
    static constexpr int kKindPick = 0;
    static constexpr int kKindClickOrUse = 1;
    static constexpr int kKindLocation = 3;
    static constexpr int kKindNone = 4;
    static constexpr int kMaxId = int(kHintDoneSize) - 1;

    // For loading: id -1, kind 4, no owner.
    cHintBase();
    // An id outside 0 .. 4095 is logged and becomes 4095. The scene is the
    // sub-game's, when one is given.
    cHintBase(int kind, const std::shared_ptr<TakeUseGamesBase>& owner, int id, int count, sSubGame* sub);
    virtual ~cHintBase();

    // The events; each answers whether this hint counted it.
    virtual bool OnPick(const char* name);
    virtual bool OnClick(const char* name);
    virtual bool OnUse(const char* itemName, const char* targetName);
    // Count n; done when n <= 0.
    virtual void SetCount(int n);
    // Marks the hint's target; false when this hint cannot show itself now.
    virtual bool Show() = 0;

    void SetCondition(std::shared_ptr<HintCondition> condition) { mCondition = std::move(condition); }
    // True without a condition.
    bool IsConditionMet() const;
    // The hint's scene (null when none or gone) is the owner's current one;
    // false without an owner.
    bool IsInCurrentScene() const;
    // The flag and the owner's table entry.
    void SetDone(bool done);

    int GetId() const { return miId; }
    int GetCount() const { return miCount; }
    int GetKind() const { return miKind; }
    bool IsDone() const { return mbDone; }
    std::shared_ptr<Scene> GetScene() const { return mScene.lock(); }
    std::shared_ptr<TakeUseGamesBase> GetOwner() const { return mOwner.lock(); }
    const std::shared_ptr<HintCondition>& GetCondition() const { return mCondition; }

protected:
    // Not done, condition met and in the current scene.
    bool IsOpen() const;
    // One event counted: the count lowered, done below 1.
    void CountDown();

    std::int32_t miId = -1;
    std::int32_t miCount = 0;
    std::weak_ptr<Scene> mScene;
    std::shared_ptr<HintCondition> mCondition;
    std::weak_ptr<TakeUseGamesBase> mOwner;
    bool mbDone = false;
    std::int32_t miKind = kKindNone;
private:
    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, const unsigned int) const
    {
        ar << miId << miCount << mScene << mCondition << mOwner << mbDone << miKind;
    }
    // An id outside the table is clamped as the constructor does.
    template <class Archive>
    void load(Archive& ar, const unsigned int)
    {
        ar >> miId >> miCount;
        Lume::LoadWeakPtr(ar, mScene);
        ar >> mCondition;
        Lume::LoadStoredWPtr(ar, mOwner);
        ar >> mbDone >> miKind;
        ClampLoadedId();
    }
    BOOST_SERIALIZATION_SPLIT_MEMBER()
    void ClampLoadedId();
};

// Counts picks of the item; shows the first such item not yet in the inventory.
class TakeUseGamesBase::cPickHint : public cHintBase {
public:
    cPickHint() = default;
    cPickHint(const std::shared_ptr<TakeUseGamesBase>& owner, int id, sSubGame* sub,
              const std::string& objectName, int count);
    bool OnPick(const char* name) override;
    bool Show() override;
    const std::string& GetObjectName() const { return msObjectName; }

private:
    std::string msObjectName;
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar& boost::serialization::base_object<cHintBase>(*this);
        ar& msObjectName;
    }
};

// Counts clicks of the object; shows it.
class TakeUseGamesBase::cClickHint : public cHintBase {
public:
    cClickHint() = default;
    cClickHint(const std::shared_ptr<TakeUseGamesBase>& owner, int id, sSubGame* sub,
               const std::string& objectName, int count);
    bool OnClick(const char* name) override;
    bool Show() override;
    const std::string& GetObjectName() const { return msObjectName; }

private:
    std::string msObjectName;
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar& boost::serialization::base_object<cHintBase>(*this);
        ar& msObjectName;
    }
};

// Counts uses of the item on the target; shows both, the item only while
// it is in the inventory or in the hand.
class TakeUseGamesBase::cUseHint : public cHintBase {
public:
    cUseHint() = default;
    cUseHint(const std::shared_ptr<TakeUseGamesBase>& owner, int id, sSubGame* sub,
             const std::string& itemName, const std::string& targetName, int count);
    bool OnUse(const char* itemName, const char* targetName) override;
    bool Show() override;
    const std::string& GetItemName() const { return msItemName; }
    const std::string& GetTargetName() const { return msTargetName; }

private:
    std::string msItemName;
    std::string msTargetName;
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar& boost::serialization::base_object<cHintBase>(*this);
        ar& msItemName;
        ar& msTargetName;
    }
};

// Points at the way (msPointerName) into another sub-scene while a hint of
// that sub-scene is open. Without a sub-scene of its own it applies in every one.
class TakeUseGamesBase::cLocationHint : public cHintBase {
public:
    // Every location hint is made with this id (so it is logged and becomes
    // 4095) and this count.
    static constexpr int kLocationHintId = -100;
    static constexpr int kLocationHintCount = 99999;

    cLocationHint() = default;
    cLocationHint(const std::shared_ptr<TakeUseGamesBase>& owner, sSubGame* where,
                  const std::string& pointerName, sSubGame* target);
    bool Show() override;
    const std::string& GetPointerName() const { return msPointerName; }
    std::shared_ptr<Scene> GetTargetScene() const { return mTargetScene.lock(); }

private:
    std::string msPointerName;
    std::weak_ptr<Scene> mTargetScene;
    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, const unsigned int) const
    {
        ar << boost::serialization::base_object<cHintBase>(*this);
        ar << msPointerName << mTargetScene;
    }
    template <class Archive>
    void load(Archive& ar, const unsigned int)
    {
        ar >> boost::serialization::base_object<cHintBase>(*this);
        ar >> msPointerName;
        Lume::LoadWeakPtr(ar, mTargetScene);
    }
    BOOST_SERIALIZATION_SPLIT_MEMBER()
};

BOOST_CLASS_EXPORT_KEY2(TakeUseGamesBase::cPickHint, "TakeUseGamesBase::cPickHint")
BOOST_CLASS_EXPORT_KEY2(TakeUseGamesBase::cClickHint, "TakeUseGamesBase::cClickHint")
BOOST_CLASS_EXPORT_KEY2(TakeUseGamesBase::cUseHint, "TakeUseGamesBase::cUseHint")
BOOST_CLASS_EXPORT_KEY2(TakeUseGamesBase::cLocationHint, "TakeUseGamesBase::cLocationHint")
BOOST_CLASS_EXPORT_KEY2(TakeUseGamesBase::RequiredHint, "RequiredHint")
BOOST_CLASS_EXPORT_KEY2(TakeUseGamesBase::HintNeg, "HintNeg")
BOOST_CLASS_EXPORT_KEY2(TakeUseGamesBase::And, "And")
BOOST_CLASS_EXPORT_KEY2(TakeUseGamesBase::Or, "Or")
