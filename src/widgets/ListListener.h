// What a list widget tells its owner, under the id the owner gave it.
#pragma once

namespace Lume {

class ListListener {
public:
    virtual ~ListListener() = default;

    // A mouse button went down on a row; clicks is the click count.
    virtual void ListItemClicked(int id, int row, int clicks) { (void)id, (void)row, (void)clicks; }
    // The list left the widget manager.
    virtual void ListRemoved(int id) { (void)id; }
    // The row under the mouse changed; -1 is none.
    virtual void ListHighlightChanged(int id, int oldRow, int newRow)
    {
        (void)id, (void)oldRow, (void)newRow;
    }
};

} // namespace Lume
