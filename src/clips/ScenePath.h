// Splitting a dotted object path into its components, on a private copy:
// every "." ends a component, a final "." adds none, and two dots in a row
// give an empty component. Paths of more than kMaxComponents components are
// refused.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

class PathComponents {
public:
    static constexpr int kMaxComponents = 100;

    explicit PathComponents(const std::string& path);
    PathComponents(const PathComponents&) = delete;
    PathComponents& operator=(const PathComponents&) = delete;

    // False when the path had more components than the table holds.
    bool IsValid() const { return mValid; }
    int GetCount() const { return mCount; }
    const char* const* GetComponents() const { return mComponents; }

private:
    static constexpr std::size_t kInlineBytes = 256;

    char mInline[kInlineBytes];
    std::unique_ptr<char[]> mHeap;
    const char* mComponents[kMaxComponents];
    int mCount = 0;
    bool mValid = true;
};
