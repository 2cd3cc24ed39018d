// Placeholder bodies until the renderer lands.
#include "effects/FiEmboss.h"

void FiEmboss::Update(const Matrix4& V) {}
void FiEmboss::Clip(IRect& rclip, const IRect& ebox, const IRect& visible) {}
void FiEmboss::Render(SImage& layer, IPoint origin, const AlphaMask& ai, IPoint aiPos, float op) const {}
int FiEmboss::ExportCr(SImage& si, const NdOutline& wol, float op) const { return 0; }
