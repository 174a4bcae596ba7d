// Tweakable values: a constant written M(40) in a source file can be edited there
// and re-read by the running program (ReparseModVals) without a rebuild.
// M1(...) to M9(...) are the same. Builds without LUME_DEVELOPER_TOOLS compile
// M(x) as plain x. Include this header after any library header that uses M as
// a name of its own.
#pragma once

#if LUME_DEVELOPER_TOOLS

#include <atomic>
#include <string>

namespace Lume {

// What the last reparse found for one site.
struct ModValRecord {
    bool valid = false;
    int intValue = 0;
    double doubleValue = 0.0;
    std::string stringValue;
};

// One M(...) in the source: its file, its ordinal (increasing in source order
// within the file) and its line. It joins its file's site list when first read.
struct ModValSite {
    ModValSite(const char* sourceFile, int siteOrdinal, int sourceLine)
        : file(sourceFile), ordinal(siteOrdinal), line(sourceLine)
    {
    }

    const char* file;
    int ordinal;
    int line;
    // Set once the site is in its file's list.
    std::atomic<bool> bound{false};
    ModValRecord record;
};

int ModValInt(ModValSite& site, int defaultValue);
double ModValDouble(ModValSite& site, double defaultValue);
float ModValFloat(ModValSite& site, float defaultValue);
const char* ModValString(ModValSite& site, const char* defaultValue);

inline int ModVal(ModValSite& site, int value) { return ModValInt(site, value); }
inline double ModVal(ModValSite& site, double value) { return ModValDouble(site, value); }
inline float ModVal(ModValSite& site, float value) { return ModValFloat(site, value); }
inline const char* ModVal(ModValSite& site, const char* value) { return ModValString(site, value); }

} // namespace Lume

#define LUME_MODVAL(value)                                                                                      \
    (::Lume::ModVal(                                                                                            \
        []() -> ::Lume::ModValSite& {                                                                           \
            static ::Lume::ModValSite site{__FILE__, __COUNTER__, __LINE__};                                   \
            return site;                                                                                        \
        }(),                                                                                                    \
        value))

#else

#define LUME_MODVAL(value) (value)

#endif

#define M(value) LUME_MODVAL(value)
#define M1(value) LUME_MODVAL(value)
#define M2(value) LUME_MODVAL(value)
#define M3(value) LUME_MODVAL(value)
#define M4(value) LUME_MODVAL(value)
#define M5(value) LUME_MODVAL(value)
#define M6(value) LUME_MODVAL(value)
#define M7(value) LUME_MODVAL(value)
#define M8(value) LUME_MODVAL(value)
#define M9(value) LUME_MODVAL(value)
