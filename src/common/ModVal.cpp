/*
 * Keeps a registry of the tweakable sites that have been read, grouped by source file, and
 * refreshes their values from the edited text. A getter binds its site on first use, then returns
 * the value in the site's record, or the caller's default while that record is not valid.
 * ReparseModVals goes through the registered files, and ParseFile matches the expressions the
 * scanner finds to sites by line and order. Failures and warnings leave through ShowMessage.
 */
#include "common/ModVal.h"

#if LUME_DEVELOPER_TOOLS

#include "common/FileUtils.h"
#include "common/Format.h"
#include "common/ModValParser.h"
#include "common/ModValReparse.h"
#include "platform/Folders.h"
#include "platform/Log.h"
#include "platform/Threads.h"

#include <cstdint>
#include <fstream>
#include <map>
#include <utility>

namespace Lume {

namespace {

struct ModValFile {
    bool used = false;
    // Ordinal → site; the site knows its line.
    std::map<int, ModValSite*> sites;
};

// Sites may first be read on the loading thread, so the file map has a lock.
struct ModValRegistry {
    // Held by Bind, the reparse, the handler setter and the reset. ParseFile and ShowMessage do
    // not take it themselves; they run with it already held by ReparseModVals.
    CriticalSection lock;
    std::map<std::string, ModValFile> files;
    // Newest modification time seen so far; a file counts as changed only when its own time is
    // greater.
    int64_t lastChangeTime = 0;
    bool sitesFound = false;
    ModValMessageHandler messageHandler;
};

ModValRegistry& Registry()
{
    // Built on the first call, so a site read during another file's static initialization still
    // finds a complete registry.
    static ModValRegistry registry;
    return registry;
}

void Bind(ModValSite& site)
{
    ModValRegistry& registry = Registry();
    ScopedLock lock(registry.lock);
    // Tested again under the lock: two threads can both see the site unbound in BoundRecord, and
    // the second one must find the work done.
    if (site.bound)
        return;
    ModValFile& file = registry.files[site.file];
    file.used = true;
    // A plain pointer is kept, so the site must outlive this entry; the sites made by the macro
    // are function-local statics.
    file.sites[site.ordinal] = &site;
    site.bound = true;
}

const ModValRecord& BoundRecord(ModValSite& site)
{
    if (!site.bound)
        Bind(site);
    return site.record;
}

void ShowMessage(const std::string& text, const std::string& caption)
{
    const ModValMessageHandler& handler = Registry().messageHandler;
    if (handler)
        handler(text, caption);
    else
        Platform::LogLine(caption + " " + text);
}

// Walks one source file, giving each site the value written at it. False after
// the first error, which has been shown.
bool ParseFile(const std::string& path, const ModValFile& file)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        ShowMessage("ERROR: Unable to open " + path + " for reparsing.", "MODVAL ERROR!");
        return false;
    }
    auto nextSite = file.sites.begin();
    SourceScanner scanner;
    std::string line;
    int lineNumber = 0;
    while (std::getline(stream, line)) {
        ++lineNumber;
        // The stream is binary, so a CRLF file leaves '\r' at the end, which would hide a trailing
        // backslash from the scanner.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const SourceScanner::LineResult result = scanner.ScanLine(line, [&](size_t valueStart) {
            while (nextSite != file.sites.end() && nextSite->second->line < lineNumber)
                ++nextSite;
            // No bound site is waiting on this line, so the expression is passed over without
            // parsing its value.
            if (nextSite == file.sites.end() || nextSite->second->line != lineNumber)
                return true;
            // Parsed into a local first, so a value that cannot be read leaves the site's previous
            // record untouched.
            ModValRecord parsed;
            if (!ParseModValText(line.c_str() + valueStart, parsed))
                return false;
            ModValSite& site = *nextSite->second;
            ++nextSite;
            site.record = std::move(parsed);
            // Set after the move, because ParseModValText resets the whole record and leaves valid
            // false.
            site.record.valid = true;
            return true;
        });
        if (result == SourceScanner::LineResult::ValueError) {
            ShowMessage(FormatString("ERROR in %s on line %d.  Parsing Error.", path.c_str(), lineNumber),
                        "MODVAL ERROR");
            return false;
        }
        if (result == SourceScanner::LineResult::QuoteError) {
            ShowMessage(FormatString("ERROR in %s on line %d: Error parsing quotes", path.c_str(), lineNumber),
                        "MODVAL ERROR");
            return false;
        }
    }
    // A file must end in plain code. The other states get this far when, for example, the last
    // line is a comment ending in a backslash.
    const char* openAtEnd = nullptr;
    switch (scanner.GetState()) {
    case SourceScanner::State::Code:
        break;
    case SourceScanner::State::String:
        openAtEnd = "quotes";
        break;
    case SourceScanner::State::LineComment:
        openAtEnd = "c++ comment";
        break;
    case SourceScanner::State::BlockComment:
        openAtEnd = "c comment";
        break;
    }
    if (openAtEnd) {
        ShowMessage(FormatString("ERROR in %s on line %d: Error parsing %s", path.c_str(), lineNumber, openAtEnd),
                    "MODVAL ERROR");
        return false;
    }
    return true;
}

} // namespace

int ModValInt(ModValSite& site, int defaultValue)
{
    const ModValRecord& record = BoundRecord(site);
    return record.valid ? record.intValue : defaultValue;
}

double ModValDouble(ModValSite& site, double defaultValue)
{
    const ModValRecord& record = BoundRecord(site);
    return record.valid ? record.doubleValue : defaultValue;
}

float ModValFloat(ModValSite& site, float defaultValue)
{
    return float(ModValDouble(site, defaultValue));
}

const char* ModValString(ModValSite& site, const char* defaultValue)
{
    const ModValRecord& record = BoundRecord(site);
    // The pointer leads into the record's own string, so it must not be kept across a reparse,
    // which replaces that record.
    return record.valid ? record.stringValue.c_str() : defaultValue;
}

bool ReparseModVals()
{
    ModValRegistry& registry = Registry();
    ScopedLock lock(registry.lock);
    if (!registry.sitesFound) {
        // Sites register themselves when first read; what is left of the search
        // is the starting point for change detection: the program's own build.
        registry.sitesFound = true;
        registry.lastChangeTime = GetFileModTime(Platform::ExecutablePath());
    }
    bool changed = false;
    std::string parsedList;
    for (const auto& [path, file] : registry.files) {
        if (!file.used)
            continue;
        const int64_t modified = GetFileModTime(path);
        // With the executable at time 100 and sources at 90 and 120, the second source sets
        // changed and moves the mark to 120; a repeat without another save then ends in the
        // warning.
        if (modified > registry.lastChangeTime) {
            registry.lastChangeTime = modified;
            changed = true;
        }
        if (!parsedList.empty())
            parsedList += "\r\n  ";
        parsedList += path;
        // Parsing does not depend on the time test, which only decides the result. An error stops
        // here, and sites refreshed before it keep their new values.
        if (!ParseFile(path, file))
            return false;
    }
    if (!changed) {
        ShowMessage("WARNING: No file changes detected.  Files parsed: \r\n  " +
                        (parsedList.empty() ? std::string("none") : parsedList),
                    "MODVAL WARNING!");
        return false;
    }
    return true;
}

void SetModValMessageHandler(ModValMessageHandler handler)
{
    ModValRegistry& registry = Registry();
    ScopedLock lock(registry.lock);
    registry.messageHandler = std::move(handler);
}

void ResetModValsForTesting()
{
    ModValRegistry& registry = Registry();
    ScopedLock lock(registry.lock);
    // The message handler and the values already stored in site records are left as they are.
    registry.files.clear();
    registry.lastChangeTime = 0;
    registry.sitesFound = false;
}

} // namespace Lume

#endif
