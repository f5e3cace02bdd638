#include "ui/toolkit/KivIcons.h"

#define KIV_ICON(pathData)                                                                        \
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\">" \
    "<path fill-rule=\"evenodd\" d=\"" pathData "\"/></svg>"

namespace KivIcons
{
// A sheet with its top right corner folded over.
const char* file() { return KIV_ICON ("M5 2H14L20 8V22H5Z M13.2 3.6V8.8H18.4Z"); }

// A floppy disk: cut corner, shutter and label.
const char* save() { return KIV_ICON ("M3 3H17L21 7V21H3Z M6 5H15V9.5H6Z M7 13H17V19H7Z"); }

// An arrow head pointing left on a band that bends down to the right.
const char* undo() { return KIV_ICON ("M3 10L9 4V8H14C18 8 21 11 21 15V20H18V15C18 13 16.5 11.5 14 11.5H9V16Z"); }

const char* redo() { return KIV_ICON ("M21 10L15 4V8H10C6 8 3 11 3 15V20H6V15C6 13 7.5 11.5 10 11.5H15V16Z"); }

const char* star()
{
    return KIV_ICON ("M12 2.3L14.53 9.32L21.99 9.56L16.09 14.13L18.17 21.29L12 17.1L5.83 21.29L7.91 14.13L2.01 9.56L9.47 9.32Z");
}

// A magnifying glass: ring and handle.
const char* search()
{
    return KIV_ICON ("M10 3A7 7 0 1 0 10 17A7 7 0 1 0 10 3Z M10 5.2A4.8 4.8 0 1 1 10 14.8A4.8 4.8 0 1 1 10 5.2Z"
                     " M14.6 13.2L21 19.6L19.6 21L13.2 14.6Z");
}

// Two sheets, the front one with a folded corner.
const char* copy() { return KIV_ICON ("M3 6H5.5V19.5H15V22H3Z M8 2H15L20 7V18H8Z M14.2 3.6V7.8H18.4Z"); }

// A bin with its lid.
const char* remove() { return KIV_ICON ("M5 4H9L10 2.8H14L15 4H19V6.2H5Z M6 7.5H18L17 21.5H7Z"); }
} // namespace KivIcons

#undef KIV_ICON
