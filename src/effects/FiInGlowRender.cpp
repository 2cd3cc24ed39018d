// Placeholder bodies until the renderer lands.
#include "effects/FiInGlow.h"

void FiInGlow::Update(const Matrix4& V) {}
void FiInGlow::Clip(IRect& rclip, const IRect& ebox, const IRect& visible) {}
void FiInGlow::Render(SImage& layer, IPoint origin, const AlphaMask& ai, IPoint aiPos, float op) const {}
int FiInGlow::ExportCr(SImage& si, const NdOutline& wol, float op) const { return 0; }
