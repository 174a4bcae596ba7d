// Parsed values of the descriptor language: a single token as written, or a list of
// values that may nest.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Lume {

class DataElement {
public:
    explicit DataElement(bool isList) : mIsList(isList) {}
    virtual ~DataElement() = default;
    virtual std::unique_ptr<DataElement> Duplicate() const = 0;

    const bool mIsList;

protected:
    DataElement(const DataElement&) = default;
};

class SingleDataElement : public DataElement {
public:
    SingleDataElement() : DataElement(false) {}
    explicit SingleDataElement(std::wstring value) : DataElement(false), mValue(std::move(value)) {}
    SingleDataElement(const SingleDataElement&) = default;
    std::unique_ptr<DataElement> Duplicate() const override;

    // The token as written, quote characters included.
    std::wstring mValue;
};

class ListDataElement : public DataElement {
public:
    ListDataElement() : DataElement(true) {}
    ListDataElement(const ListDataElement& other);
    ListDataElement& operator=(const ListDataElement& other);
    std::unique_ptr<DataElement> Duplicate() const override;

    std::vector<std::unique_ptr<DataElement>> mElements;
};

} // namespace Lume
