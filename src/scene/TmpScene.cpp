/*
 * Recomputes the template's width-to-height ratio from its export rectangle taken at scale 1.
 */
#include "scene/TmpScene.h"

void TmpScene::ComputeRatio()
{
    Invalidate();
    const IRect r = GetExportRect(1);
    ratio = r.Height() > 0 && r.Width() > 0 ? static_cast<float>(r.Width()) / static_cast<float>(r.Height()) : 1.0f;
}
