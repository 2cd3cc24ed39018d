// The private window messages: controls notify their parent, menus their
// owner, the canvas and the main window each other. The numbers are fixed.
#pragma once

namespace ui {

enum : int {
    // A standard control's command to its parent: wParam = (notification << 16) | id.
    WM_COMMAND = 0x0111,
    WM_BTN_CLICK = 1025,
    WM_BTN_DBLCLICK = 1026,
    WM_BTN_DRAG = 1027,
    WM_BTN_OVER = 1028,
    WM_BTN_RELEASE = 1029,
    WM_SCROLL_CHANGED = 1030,
    WM_SELECTOR_CHANGED = 1032,
    WM_LIBRARY_SHAPE = 1033,
    WM_MENU_ITEM = 1035,
    WM_MENU_SLIDER = 1036,
    WM_SELECTION_CHANGED = 1037,
    WM_REFRESH = 1038,
    WM_CANVAS_PRESSED = 1039,
    WM_MENU_CLOSED = 1041,
    WM_COLOR_CHANGED = 1043,
    WM_STYLE_DIALOG = 1044,
    WM_EDIT_COMMAND = 1046,
    WM_SAVE_STYLE = 1047,
    WM_FILE_COMMAND = 1048,
    WM_BTN_RIGHT = 1049,
    WM_AFTER_STYLE = 1050,
};

// Control identifiers.
enum : int {
    IDC_SCROLL_SLIDER = 1001,
    IDC_SCROLL_BTN1 = 1002,
    IDC_SCROLL_BTN2 = 1003,
    IDC_COMBO_EDIT = 1004,
    IDC_MVIEW = 1009,
    IDC_COMBO = 1010,
    IDC_MENUITM0 = 1252,
};

}  // namespace ui
