#pragma once
// The content scale of the desktop the editor opens on, for when no host
// asked for one. Apart from CScaling, which is arithmetic only: this asks the
// X server, and the drawing surface links no window system.

namespace VSTGUI {

// QV_SCALE, then the X server's Xft.dpi (96 dpi is 1), else 1, each snapped
// as CScaling::snap does. Unusable values fall through to the next source.
double scaleFromEnvironment();

} // namespace VSTGUI
