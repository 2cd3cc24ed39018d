// TmpScene: a template of the template library, a scene holder with the
// marker stored beside it and the width-to-height ratio of its export area.
#pragma once

#include "scene/NdSceneHolder.h"

class TmpScene : public NdSceneHolder {
public:
    int32_t marker = 1;
    float ratio = 1;

    TmpScene() = default;

    // Invalidates, updates at scale 1 and stores the export area's width /
    // height (1 for an empty area).
    void ComputeRatio();
};
