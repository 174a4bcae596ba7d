/*
 * Lets an item pass when its object name or type name equals the stored string.
 */
#include "objects/ItemContainer.h"

#include "objects/Item.h"

bool ItemNameCondition::Check(const std::shared_ptr<Item>& item) const
{
    return item && item->GetName() == msValue;
}

bool ItemTypeCondition::Check(const std::shared_ptr<Item>& item) const
{
    return item && item->msType == msValue;
}
