#pragma once

class QLabel;
class QWidget;
class TRectangle;
class TTabControl;

// A window that takes parts of its look from the user's settings: the main window its tabs' pictures and
// background, a list window its header. A part a window does not have is null.
class LookedWindow {
public:
    struct Header {
        QLabel *logo = nullptr;
        TRectangle *background = nullptr;
        QWidget *panel = nullptr;
        QLabel *caption = nullptr;
    };

    virtual TTabControl *lookTabs() { return nullptr; }
    virtual QLabel *lookBackground() { return nullptr; }
    virtual Header lookHeader() { return {}; }

protected:
    ~LookedWindow() = default;
};
