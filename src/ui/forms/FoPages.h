// The pages of the style dialog, one property form each. Page numbers:
// 1 General, 2 Shape Fill, 3 Drop Shadow, 4 Outer Glow, 5 Inner Shadow,
// 6 Inner Glow, 7 Emboss, 8 Stroke, 9 Gloss, 10 Reflection, 11 Text.
#pragma once

#include "ui/forms/PnForm.h"

namespace ui {

// Forward declaration; FoEmboss only holds a pointer to its graph.
class Graph;

class FoGeneral : public PnForm {
    Q_OBJECT
public:
    // Passes page number 1 and the page title to PnForm.
    FoGeneral(NdScene& scene, QObject* notify) : PnForm(scene, 1, "General", notify) {}

protected:
    void Build() override;
};

class FoText : public PnForm {
    Q_OBJECT
public:
    FoText(NdScene& scene, QObject* notify) : PnForm(scene, 11, "Text", notify) {}

protected:
    void Build() override;
    void Depend() override;
};

// A plain PnForm: Shape Fill has no enable box, and its lines depend on the fill type.
class FoGradient : public PnForm {
    Q_OBJECT
public:
    FoGradient(NdScene& scene, QObject* notify) : PnForm(scene, 2, "Shape Fill", notify) {}

protected:
    void Build() override;
    void Depend() override;
};

// The pages whose first control is the block's enable box, which switches
// all the others.
class FoEnabled : public PnForm {
    Q_OBJECT
public:
    using PnForm::PnForm;

protected:
    // Enables or disables every control except the one whose field is "enable", following that
    // box's value.
    void Depend() override;
};

class FoOutShad : public FoEnabled {
    Q_OBJECT
public:
    FoOutShad(NdScene& scene, QObject* notify) : FoEnabled(scene, 3, "Drop Shadow", notify) {}

protected:
    void Build() override;
};

class FoOutGlow : public FoEnabled {
    Q_OBJECT
public:
    FoOutGlow(NdScene& scene, QObject* notify) : FoEnabled(scene, 4, "Outer Glow", notify) {}

protected:
    void Build() override;
};

class FoInShad : public FoEnabled {
    Q_OBJECT
public:
    FoInShad(NdScene& scene, QObject* notify) : FoEnabled(scene, 5, "Inner Shadow", notify) {}

protected:
    void Build() override;
};

class FoInGlow : public FoEnabled {
    Q_OBJECT
public:
    FoInGlow(NdScene& scene, QObject* notify) : FoEnabled(scene, 6, "Inner Glow", notify) {}

protected:
    void Build() override;
};

class FoEmboss : public FoEnabled {
    Q_OBJECT
public:
    FoEmboss(NdScene& scene, QObject* notify) : FoEnabled(scene, 7, "Emboss", notify) {}
    // Null until Build has created the graph.
    Graph* ContourGraph() const { return graph_; }

protected:
    void Build() override;
    void Depend() override;

private:
    // Only set in Build; Depend checks it for null before use.
    Graph* graph_ = nullptr;
};

// Derives from PnForm directly, because its colour and gradient lines also depend on the fill
// type, not only on the enable box.
class FoStroke : public PnForm {
    Q_OBJECT
public:
    FoStroke(NdScene& scene, QObject* notify) : PnForm(scene, 8, "Stroke", notify) {}

protected:
    void Build() override;
    void Depend() override;
};

class FoGlitter : public FoEnabled {
    Q_OBJECT
public:
    FoGlitter(NdScene& scene, QObject* notify) : FoEnabled(scene, 9, "Gloss", notify) {}
    // Public so the form can route control changes here; the preset combo is handled here and all
    // other controls are passed on.
    void OnControlChanged(FcCtrl& control, const StyleValue& value) override;

protected:
    void Build() override;
    void Depend() override;
};

class FoReflect : public FoEnabled {
    Q_OBJECT
public:
    FoReflect(NdScene& scene, QObject* notify) : FoEnabled(scene, 10, "Reflection", notify) {}

protected:
    void Build() override;
};

}  // namespace ui
