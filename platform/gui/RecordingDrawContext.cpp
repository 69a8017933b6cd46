#include "platform/gui/RecordingDrawContext.h"

namespace VSTGUI {

void RecordingDrawContext::strokeLine(CPoint from, CPoint to) {
    ops.push_back({kLine, from, to, CRect(), "", frameColor, lineStyle, fontStyle});
}

void RecordingDrawContext::strokeRect(const CRect& r) {
    ops.push_back({kRectOutline, CPoint(), CPoint(), r, "", frameColor, lineStyle, fontStyle});
}

void RecordingDrawContext::paintRect(const CRect& r) {
    ops.push_back({kRectFill, CPoint(), CPoint(), r, "", fillColor, lineStyle, fontStyle});
}

void RecordingDrawContext::paintText(const char* text, const CRect& r) {
    ops.push_back({kText, CPoint(), CPoint(), r, text, fontColor, lineStyle, fontStyle});
}

} // namespace VSTGUI
