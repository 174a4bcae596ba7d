/*
 * Deep-copies value trees: copying a list calls Duplicate on each member, and a nested list's
 * Duplicate comes back to the same copying code.
 */
#include "resources/DataElement.h"

namespace Lume {

std::unique_ptr<DataElement> SingleDataElement::Duplicate() const
{
    return std::make_unique<SingleDataElement>(*this);
}

ListDataElement::ListDataElement(const ListDataElement& other) : DataElement(true)
{
    *this = other;
}

ListDataElement& ListDataElement::operator=(const ListDataElement& other)
{
    if (this == &other)
        return *this;
    // The copies are complete before the old members go, so a failure leaves the list unchanged.
    std::vector<std::unique_ptr<DataElement>> copies;
    copies.reserve(other.mElements.size());
    for (const auto& element : other.mElements)
        copies.push_back(element->Duplicate());
    mElements = std::move(copies);
    return *this;
}

std::unique_ptr<DataElement> ListDataElement::Duplicate() const
{
    return std::make_unique<ListDataElement>(*this);
}

} // namespace Lume
