/*
 * Holds the installed host; callers must check for null.
 */
#include "profiles/ProfileHost.h"

namespace {
ProfileHost* gProfileHost = nullptr;
}

void SetProfileHost(ProfileHost* host)
{
    gProfileHost = host;
}

ProfileHost* GetProfileHost()
{
    return gProfileHost;
}
