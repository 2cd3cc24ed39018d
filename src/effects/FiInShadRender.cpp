// Placeholder bodies until the renderer lands.
#include "effects/FiInShad.h"

void FiInShad::Update(const Matrix4& V) {}
void FiInShad::Clip(IRect& rclip, const IRect& ebox, const IRect& visible) {}
void FiInShad::Render(SImage& layer, IPoint origin, const AlphaMask& ai, IPoint aiPos, float op) const {}
int FiInShad::ExportCr(SImage& si, const NdOutline& wol, float op) const { return 0; }
