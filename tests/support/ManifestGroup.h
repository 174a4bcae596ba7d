// A test's own resources: a manifest text parsed and its group loaded.
#pragma once

#include "resources/ResourceManager.h"

#include <string>

#include <gtest/gtest.h>

namespace Lume::Testing {

// Parses manifest as fileName into resources and loads group from it; a failure
// names the step and carries the manager's error text.
inline ::testing::AssertionResult LoadManifestGroup(ResourceManager& resources, const std::string& manifest,
                                                    const std::string& fileName, const std::string& group)
{
    if (!resources.ParseResourcesText(manifest, fileName))
        return ::testing::AssertionFailure() << "parsing " << fileName << ": " << resources.GetErrorText();
    if (!resources.LoadResources(group))
        return ::testing::AssertionFailure() << "loading " << group << ": " << resources.GetErrorText();
    return ::testing::AssertionSuccess();
}

} // namespace Lume::Testing
