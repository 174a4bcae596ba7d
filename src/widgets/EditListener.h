// What an edit widget tells and asks its owner, under the id the owner gave
// it. With every default in place, every key, character and text is allowed.
#pragma once

#include <string>

namespace Lume {

class EditListener {
public:
    virtual ~EditListener() = default;

    // Enter was typed; the current text.
    virtual void EditWidgetText(int id, const std::wstring& text) { (void)id, (void)text; }
    virtual bool AllowKey(int id, int key)
    {
        (void)id, (void)key;
        return true;
    }
    virtual bool AllowChar(int id, char16_t character)
    {
        (void)id, (void)character;
        return true;
    }
    // False makes the edit widget undo the edit.
    virtual bool AllowText(int id, const std::wstring& text)
    {
        (void)id, (void)text;
        return true;
    }
};

} // namespace Lume
