#pragma once
// CX11PopupMenu: the modal popup of a COptionMenu on X11. Override-redirect
// windows with the entries drawn in the editor's font, a highlight under the
// pointer, submenus opening beside their entry; a click on an entry chooses
// it, a click outside or Escape dismisses. The pointer and keyboard grabs
// are released on every way out.
#include "platform/gui/Geometry.h"


namespace VSTGUI {

class COptionMenu;
class CX11Window;

class CX11PopupMenu {
public:
    // where: window pixels of the owner window. Returns false when dismissed.
    static bool run(CX11Window& owner, COptionMenu* menu, CPoint where, COptionMenu*& chosenMenu, int32_t& chosenIndex);
};

} // namespace VSTGUI
