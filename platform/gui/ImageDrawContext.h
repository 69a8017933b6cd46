#pragma once
// CImageDrawContext: draws into a cairo image surface (24-bit RGB) with the
// pixel semantics of CDrawContext. Lines are set pixel by pixel (exact, not
// anti-aliased, the end point excluded so that joined lines meet without
// overlap); rectangles are pixel-aligned fills; text uses the Arial-metric
// sans through fontconfig ("Arial", which resolves to Liberation Sans when
// Arial is not installed), 12 px, anti-aliased. Everything is drawn in copy
// mode, the only mode the editor uses. Both backends draw here.
// Coordinates are window pixels of the design space; the surface has the
// device size of the scaling, and every primitive maps to it: fills and
// outlines cover their pixels' device pixels, lines are drawn at device
// resolution with a pen of pen() pixels, text at the scaled font size.
#include "platform/gui/DrawContext.h"
#include "platform/gui/Scaling.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace VSTGUI {

class CImageDrawContext : public CDrawContext {
public:
    CImageDrawContext(int32_t width, int32_t height, const CScaling& scaling = CScaling());
    ~CImageDrawContext() override;
    CImageDrawContext(const CImageDrawContext&) = delete;
    CImageDrawContext& operator=(const CImageDrawContext&) = delete;

    // The surface's size and pixels, in device pixels.
    int32_t getWidth() const { return width; }
    int32_t getHeight() const { return height; }
    // Colour of a pixel (alpha 255); black outside the surface.
    CColor getPixel(int32_t x, int32_t y);
    bool writePNG(const char* path);
    // Advance width of text in the current font, whole design pixels.
    int32_t getStringWidth(const char* text);
    // A new surface of the same design size at another scale, white.
    void setScaling(const CScaling& newScaling);
    const CScaling& getScaling() const { return scaling; }
    cairo_surface_t* getSurface() const { return surface; }

protected:
    void strokeLine(CPoint from, CPoint to) override;
    void strokeRect(const CRect& r) override;
    void paintRect(const CRect& r) override;
    void paintText(const char* text, const CRect& r) override;
    void applyClip() override;

private:
    void createSurface();
    void selectFont();
    void fillDevice(const CRect& r, const CColor& colour);
    CRect drawable() const; // surface within the clip
    void plot(const CRect& limit, int32_t x, int32_t y, uint32_t rgb);
    void strokeSpan(CPoint from, CPoint to, bool inclusive);

    int32_t designWidth, designHeight;
    CScaling scaling;
    int32_t width = 0, height = 0; // device pixels
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
};

} // namespace VSTGUI
