// UiText: a text object that draws interface labels (buttons, lists, rulers,
// menus) with the scene's own text machinery, always with identity view
// matrices and anchored to a rectangle by its alignment.
#pragma once

#include <cstdint>
#include <string>

#include "scene/NdText.h"

class UiText : public NdText {
public:
    // The interface scale of the display (1.0, or the logical DPI / 100 above
    // 100 DPI); the application sets it at startup.
    static inline float interfaceScale = 1.0f;

    // The face every label is drawn with.
    static std::string LabelFaceName();

    // A label of face height (a + 16) x s' units, where s' is 1 for a negative
    // s, s itself for 0 < s < the interface scale and the interface scale
    // otherwise; solid black.
    UiText(const std::string& label, float s, float a);

    // Solid fill of colour 0xRRGGBB with that opacity.
    void Color(float op, uint32_t rgb);
    // A small drop shadow in the fill colour.
    void Shadow(float op);

    using NdText::Render;
    // Draws the label into img, anchored in rc by `alignment` (NDT_LEFT,
    // NDT_RIGHT or centred; NDT_TOP, NDT_BOTTOM or centred on the face box).
    // 0 on success.
    int Render(SImage& img, const IRect& rc, int32_t alignment);
};
