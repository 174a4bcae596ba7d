/*
 * Maps page names to the functions that render them. The list of names and the lookup read the
 * same table, so a new page needs just one entry there.
 */
#include "Pages.h"

#include "pages/ButtonsPage.h"
#include "pages/ControlsPage.h"
#include "pages/DialogsPage.h"
#include "pages/DrawingPage.h"
#include "pages/FontsPage.h"
#include "pages/TransformsPage.h"
#include "pages/TreePage.h"
#include "pages/WidgetsPage.h"

namespace Lume::Showcase {

namespace {

struct Page {
    const char* name;
    std::unique_ptr<MemoryImage> (*render)();
};

// PageNames returns the names in this order.
const Page kPages[] = {
    {"drawing", RenderDrawingPage},
    {"fonts", RenderFontsPage},
    {"transforms", RenderTransformsPage},
    {"tree", RenderTreePage},
    {"widgets", RenderWidgetsPage},
    {"buttons", RenderButtonsPage},
    {"controls", RenderControlsPage},
    {"dialogs", RenderDialogsPage},
};

} // namespace

std::vector<std::string> PageNames()
{
    std::vector<std::string> names;
    for (const Page& page : kPages)
        names.emplace_back(page.name);
    return names;
}

std::unique_ptr<MemoryImage> RenderPage(const std::string& name)
{
    // The match is exact, including case, and only the matching page is rendered; the caller owns
    // the picture.
    for (const Page& page : kPages)
        if (name == page.name)
            return page.render();
    return nullptr;
}

} // namespace Lume::Showcase
