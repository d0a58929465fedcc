#pragma once

#include <qv_gui/popups/ButtonPopup.h>

/** The question asked when the program is closed with unsaved work, dressed as every other
    popup of the product. The window acts on the answer. [message thread] */
class UnsavedChangesPopup : public qv_gui::ButtonPopup
{
public:
    /** The buttons' indices, in the order they are added. */
    enum Answer
    {
        cancel = 0,
        dontSave = 1,
        save = 2
    };
    UnsavedChangesPopup();
};
